/*
 * Deals level names at random without repeats: a draw moves one name out of the current pool,
 * which is refilled from the full list once it runs out.
 */
#include "level/LevelPool.h"

#include <utility>

#include "platform/log/Log.h"
#include "platform/random/Random.h"

namespace curb {

LevelPool::LevelPool(std::vector<std::string> levels) : allLevels(std::move(levels)), currentPool(allLevels) {}

void LevelPool::ResetPool() { currentPool = allLevels; }

std::string LevelPool::GetRandomLevel(Random& random) {
  if (currentPool.empty()) {
    Log::Info("关卡池已空，正在刷新关卡池...");
    ResetPool();
  }
  if (currentPool.empty()) {
    Log::Error("关卡池中没有任何关卡");
    return {};
  }
  // With 3 names left the index is 0 to 2.
  const int at = random.Range(0, static_cast<int>(currentPool.size()));
  std::string level = std::move(currentPool[at]);
  currentPool.erase(currentPool.begin() + at);
  return level;
}

}  // namespace curb
