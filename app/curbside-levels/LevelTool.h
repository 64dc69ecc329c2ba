#pragma once
// The level designer's tool: generates the shipped level set from a seed and
// validates every level under a resources folder.
//
// Geometry comes from the Game scene (resources/Scenes/Game.json): the lot is
// the rectangle inside the four road colliders, the vehicle and garage
// footprints are the templates' box colliders, seats are the templates' seat
// anchors, and the number of vehicle groups is the scene's group count.
//
// Solvability rule of the generator: every lot vehicle, when placed, has a
// clear straight drive at its heading out of the lot past everything placed
// before it; later vehicles may block earlier ones. Tapping the vehicles in
// reverse placement order therefore always clears the lot. Garages are placed
// first and keep their exit and its drive clear of every vehicle's footprint;
// their queued vehicles wait deep below the garage, out of the camera's reach.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/curbside-levels/PlayAt.h"
#include "app/curbside/BotPlay.h"
#include "platform/math/Math.h"

namespace curb {

class ResourceStore;

namespace levels {

// A footprint on the ground plane (x, z): centre, unit heading, half sizes.
struct Footprint {
  Vector2 centre{0};
  Vector2 forward{0, 1};
  float halfLength = 0;
  float halfWidth = 0;
};

bool Overlaps(const Footprint& a, const Footprint& b, float gap = 0);
// The area a vehicle sweeps when it drives `distance` straight ahead.
Footprint Sweep(const Footprint& footprint, float distance);
// How far `mover` drives straight ahead before it touches `other` (0 when it
// already does); nullopt when it passes within `reach`.
std::optional<float> ContactDistance(const Footprint& mover, const Footprint& other, float reach, float gap = 0);

struct VehicleKind {
  float length = 0;  // along the heading
  float width = 0;
  int seats = 0;
};

struct LotGeometry {
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;  // inside the roads
  VehicleKind kinds[3];                          // by CarType: bus, van, car
  Vector2 garageSize{0};                         // garage collider, local x by z
  float garageExit = 0;                          // local x of the garage's exit point
  int groupCount = 0;                            // vehicle groups in the scene
  Vector3 camera{0};                             // the main camera, and how far it sees:
  float cameraReach = 0;                         // the player's taps reach no further

  // Far enough to drive out of the lot from anywhere inside it.
  float Diagonal() const;
  // Where the `place`th vehicle queued in a garage at `garage` waits: deep
  // below it, beyond the camera's reach, so no tap can find it.
  Vector3 QueueSpot(Vector3 garage, int place) const;
  // Out of the camera's sight and the player's taps.
  bool OutOfReach(Vector3 position) const;
  bool Contains(const Footprint& footprint, float margin = 0) const;
  // A vehicle whose centre stands this near the roads turns onto them from where it is.
  bool BesideRoad(Vector2 centre) const;
};

// Reads the lot from the Game scene; nullopt with a line in `problems` when the scene lacks a part.
std::optional<LotGeometry> ReadLotGeometry(ResourceStore& resources, std::vector<std::string>& problems);

// Footprints of one pose: a vehicle of `carType` at `position` turned by `rotation`.
Footprint VehicleFootprint(const LotGeometry& lot, int carType, Vector3 position, Quaternion rotation);
// The ground a garage keeps to itself: its body, the drive-out and a bus standing at the exit.
Footprint GarageFootprint(const LotGeometry& lot, Vector3 position, Quaternion rotation);
// A bus standing at the garage's exit, facing out.
Footprint GarageExitFootprint(const LotGeometry& lot, Vector3 position, Quaternion rotation);

// One level's three files, as text, with their paths under a resources root.
struct LevelFiles {
  std::string name;  // "Simple_Common_3"
  std::string layoutPath, layoutText;
  std::string garagePath, garageText;
  std::string spawnPath, spawnText;
};

// Resource paths (without extension) of a level's files; empty for a name of fewer than three parts.
std::string LayoutPath(const std::string& levelName);
std::string GaragePath(const std::string& levelName);
std::string SpawnConfigPath(const std::string& levelName);

// The whole shipped set for `seed`: the same seed gives the same bytes. Each
// level is drawn in its tuned variant (TunedVariants).
std::vector<LevelFiles> GenerateLevels(uint64_t seed, const LotGeometry& lot);
// One level of the set in a variant of its own stream; nullopt for a name not in the set.
std::optional<LevelFiles> GenerateLevel(uint64_t seed, const LotGeometry& lot, const std::string& name, int variant);
// The variant each level is shipped in, found by `tune`; 0 for the rest.
std::map<std::string, int> TunedVariants();
// Writes each file as <root>/<path>.json, creating folders; false (with a log) on a write failure.
bool WriteLevels(const std::vector<LevelFiles>& levels, const std::filesystem::path& root);

struct ValidationReport {
  int levels = 0;
  int valid = 0;
  std::vector<std::string> problems;  // one line each, prefixed with the level name
};

// Checks every level found under Data/VehicleData/<category>/ of `resources`
// against `lot` (taken from the Game scene, possibly of another root).
ValidationReport ValidateLevels(ResourceStore& resources, const LotGeometry& lot);

struct LevelReport {
  std::string name;
  std::string skill;  // the bot's named skill; empty for the full-strength default
  int runs = 0;
  int wins = 0;
  int taps = 0;           // summed over the runs
  int passengers = 0;     // summed over the runs
  int64_t gameMilliseconds = 0;  // summed over the runs, each rounded to the millisecond
  int wrongLevel = 0;     // runs in which the game did not play the level asked for
};

// The levels found under Data/VehicleData/<category>/, categories in pool order.
std::vector<std::string> ShippedLevelNames(ResourceStore& resources);
// Plays each level `runs` times with the built-in bot at `skill`, without
// props, runs firstRun to firstRun + runs - 1 on seeds seed + run, in this
// process, one after another, each at `at` (default: whole); each run starts
// from a fresh profile, with the tutorial done unless `at` says otherwise.
std::vector<LevelReport> ReportLevels(const std::filesystem::path& resources, const std::vector<std::string>& names, int runs,
                                      uint64_t seed, const std::string& skill = {}, int firstRun = 0, const PlayAt& at = {});

// The folder this process keeps its temporary folders in, made on first use
// and removed at exit; nullopt with `error` when there is none to be had
// (TMPDIR missing, unwritable, behind a link loop ...).
std::optional<std::filesystem::path> ScratchFolder(std::string& error);
// A profile in a fresh temporary folder with the tutorial done, as the tools
// play every level (or a new player's, with the tutorial to do); the caller
// removes the folder. Empty (with an error logged) when no folder can be made.
std::filesystem::path FreshProfile(bool tutorialDone = true);
// The level-start hook that replaces a play's opening level with `name` at once.
LevelStartHook SwitchToLevel(const std::string& name);
// A tool's attempt: lost after 30 s of game time in which no passenger
// boards and the queue stays as it is (a tap that only bounces back changes nothing).
constexpr BotPlayLimits kToolLimits{.stallSeconds = 30, .attemptSeconds = 1200, .tapsCountAsChange = false};

// One report as a line of text for a parent process, and back.
std::string ReportLine(const LevelReport& report);
std::optional<LevelReport> ParseReportLine(const std::string& line);

// The command line: generate, validate, report, solve, map, tune, journey. Returns the process exit code.
int Run(const std::vector<std::string>& arguments);

}  // namespace levels
}  // namespace curb
