#pragma once
// What the browser test reads from the game: "probe: {...}" lines on stdout,
// one whenever the scene, level, coins, tutorial flags, vehicles in the lot,
// the end of the level, the pause or the settings panel change, and one for
// each vehicle the built-in bot would tap, with its screen position in
// drawable pixels (the test taps there) and, where one is found, a near miss
// beside it that the tap slop gives to it.

#include <memory>
#include <optional>
#include <string>

namespace curb {

class Bot;
class CarController;
class World;

class PlayProbe {
 public:
  PlayProbe();
  ~PlayProbe();
  void Look(World& world);

 private:
  void Point(World& world, CarController& car);
  std::unique_ptr<Bot> bot_;
  std::string last_;
};

}  // namespace curb
