#pragma once
// A shuffle bag of level names: within one cycle no level comes twice, and
// every level comes once before any comes again. A draw also keeps clear of
// the levels the play met lately, as far as the pool has others.

#include <string>
#include <vector>

namespace curb {

class Random;

class LevelPool {
 public:
  LevelPool() = default;
  explicit LevelPool(std::vector<std::string> levels);

  std::vector<std::string> allLevels;
  std::vector<std::string> currentPool;  // not drawn yet in this cycle

  void ResetPool();
  // A name taken out of currentPool, refilled first when it is empty.
  // Empty (with an error) when the category has no levels at all. None of
  // `recent` (oldest first) is drawn while others remain: of a pool of n
  // levels, the newest n - 1 of them are kept clear of.
  std::string GetRandomLevel(Random& random, const std::vector<std::string>& recent = {});
  bool empty() const { return allLevels.empty(); }
};

}  // namespace curb
