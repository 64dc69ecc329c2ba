#pragma once
// Named screens of the game, reached the way play reaches them (a level
// started, a panel opened through its manager), for screenshots and for the
// layout checks. A stager is stepped once per frame before the world ticks
// and says when its screen stands: panels opened, animations settled.

#include <string>
#include <string_view>
#include <vector>

namespace curb {

class World;

struct ScreenInfo {
  const char* name;
  const char* what;  // one line for the script's index
};

// Every screen, in the order the screenshot script renders them.
const std::vector<ScreenInfo>& Screens();
bool IsScreen(std::string_view name);

class ScreenStager {
 public:
  ScreenStager(World& world, std::string name);

  // One frame's step; true once the screen stands (and on every later call).
  bool Step();
  // A screen that never comes (a missing manager, an unknown name) gives up.
  bool failed() const { return failed_; }
  const std::string& name() const { return name_; }

 private:
  World& world_;
  std::string name_;
  int frame_ = 0;     // frames since the level scene started
  int actedAt_ = -1;  // frame of the action, once taken
  bool levelSet_ = false;
  bool failed_ = false;
};

}  // namespace curb
