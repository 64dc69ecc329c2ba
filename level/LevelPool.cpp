/*
 * Deals level names at random out of currentPool, which starts as a copy of allLevels, loses one
 * name per draw and is refilled when it has nothing left that may be drawn.
 */
#include "level/LevelPool.h"

#include <algorithm>
#include <utility>

#include "platform/log/Log.h"
#include "platform/random/Random.h"

namespace curb {

LevelPool::LevelPool(std::vector<std::string> levels) : allLevels(std::move(levels)), currentPool(allLevels) {}

void LevelPool::ResetPool() { currentPool = allLevels; }

std::string LevelPool::GetRandomLevel(Random& random, const std::vector<std::string>& recent) {
  if (currentPool.empty()) {
    Log::Info("关卡池已空，正在刷新关卡池...");
    ResetPool();
  }
  if (currentPool.empty()) {
    Log::Error("关卡池中没有任何关卡");
    return {};
  }
  auto has = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // One level of the pool always stays open, so a small pool still draws.
  std::vector<std::string> avoid;
  // Walks from the newest name back: with three levels A, B, C and recent {A, B, C}, C and B are
  // avoided, then 2 + 1 < 3 fails and A stays open.
  for (auto it = recent.rbegin(); it != recent.rend() && avoid.size() + 1 < allLevels.size(); ++it)
    if (has(allLevels, *it) && !has(avoid, *it)) avoid.push_back(*it);
  auto open = [&] {
    std::vector<int> at;
    for (int i = 0; i < static_cast<int>(currentPool.size()); ++i)
      if (!has(avoid, currentPool[i])) at.push_back(i);
    return at;
  };
  std::vector<int> candidates = open();
  if (candidates.empty()) {
    // What this cycle has left was played lately: a new cycle starts.
    Log::Info("关卡池余下的关卡刚刚玩过，正在刷新关卡池...");
    ResetPool();
    candidates = open();
  }
  const int at = candidates[random.Range(0, static_cast<int>(candidates.size()))];
  // Moved out before the erase, which shifts the later names down so that this position then holds
  // another level.
  std::string level = std::move(currentPool[at]);
  currentPool.erase(currentPool.begin() + at);
  return level;
}

}  // namespace curb
