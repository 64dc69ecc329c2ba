// The game's logic on one core, headless: a frame of a full level, a level's
// setup, the physics queries a tap makes, and one profile write.
//
//   build/default/curbside_bench --benchmark_filter='LogicFrame|LevelSetup|Physics|StoreWrite'

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchScene.h"
#include "core/LevelName.h"
#include "run/GameManager.h"
#include "economy/PlayerPrefsManager.h"
#include "level/VehicleGroupManager.h"
#include "platform/navigation/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "vehicles/CarController.h"

namespace curb::bench {
namespace {

// The level scene is built once; every benchmark stages its own lot on it.
LevelStage& Stage() { return SharedStage(); }

constexpr int kPassengers = 25;
constexpr int kHelicopters = 3;
// A helicopter's first leg lasts 2.5 s: the lot is staged again before it ends,
// so every measured frame has all three in the air.
constexpr int kFramesPerStaging = 140;

// One logic frame: input, updates, routines, tweens, the crowd, physics sync.
// Passengers walk into line and helicopters fly while the vehicles stand.
void BM_LogicFrame(benchmark::State& state) {
  LevelStage& stage = Stage();
  if (!stage.ok()) {
    state.SkipWithError(stage.error().c_str());
    return;
  }
  const int vehicles = static_cast<int>(state.range(0));
  int frame = 0;
  int flying = 0, queued = 0, stepped = 0;
  for (auto _ : state) {
    if (frame % kFramesPerStaging == 0) {
      state.PauseTiming();
      stage.Stage(vehicles, kPassengers, kHelicopters);
      stage.session().Tick();  // the staged objects start
      state.ResumeTiming();
    }
    stage.session().Tick();
    if (++frame % kFramesPerStaging == kFramesPerStaging / 2) {
      flying = stage.helicoptersInFlight();
      queued = stage.queued();
      stepped = stage.session().world().navigation().steppedAgentCount();
    }
  }
  state.counters["vehicles"] = stage.vehicles();
  state.counters["queued"] = queued;
  state.counters["helicopters"] = flying;
  // Agents the crowd steps half-way through a staging; those standing in line are not.
  state.counters["stepped"] = stepped;
  stage.Clear();
}
BENCHMARK(BM_LogicFrame)->Arg(30)->Arg(60)->Arg(120)->Arg(240)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Level setup of the largest shipped layout: load, cut, disguise, colour, count,
// seat budget and the passenger plan. Level 30 keeps every vehicle after the cut.
void BM_LevelSetup(benchmark::State& state) {
  LevelStage& stage = Stage();
  if (!stage.ok()) {
    state.SkipWithError(stage.error().c_str());
    return;
  }
  GameManager& game = stage.game();
  stage.Clear();
  game.SetCurrentLevel(30);
  for (auto _ : state) {
    game.currentLevelName = LevelName(LevelName::kHardCommon, 10).ToString();
    game.RestartInit();
    // A frame follows every setup in play; it also clears the tweens the setup killed.
    state.PauseTiming();
    stage.session().Tick();
    state.ResumeTiming();
  }
  state.counters["vehicles"] = game.vehicleGroupManager ? game.vehicleGroupManager->totalCarNum : 0;
  state.SetLabel(game.currentLevelName);
  stage.Clear();
}
BENCHMARK(BM_LevelSetup)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// What a tap asks of the physics world with 120 vehicles in the lot: the ray
// ahead of a vehicle, and the overlap that tells whether it reached the road.
// The lot staged with 120 idle vehicles and one frame run; null (the
// benchmark skipped) when the scene could not be staged.
LevelStage* FullLot(benchmark::State& state) {
  LevelStage& stage = Stage();
  if (!stage.ok()) {
    state.SkipWithError(stage.error().c_str());
    return nullptr;
  }
  stage.Stage(120, 0, 0);
  stage.session().world().Tick(Session::kFrameSeconds);
  return &stage;
}

void BM_PhysicsRaycast(benchmark::State& state) {
  LevelStage* stage = FullLot(state);
  if (!stage) return;
  World& world = stage->session().world();
  const auto cars = world.FindObjectsOfType<CarController>();
  size_t next = 0;
  int hits = 0;
  for (auto _ : state) {
    const Transform& car = cars[next++ % cars.size()]->transform();
    RaycastHit hit;
    hits += world.physics().Raycast(car.position() + Vector3(0, 0.5f, 0), car.forward(), hit, 100.0f);
  }
  benchmark::DoNotOptimize(hits);
  stage->Clear();
}
BENCHMARK(BM_PhysicsRaycast)->Unit(benchmark::kMicrosecond);

void BM_PhysicsOverlap(benchmark::State& state) {
  LevelStage* stage = FullLot(state);
  if (!stage) return;
  World& world = stage->session().world();
  const auto cars = world.FindObjectsOfType<CarController>();
  size_t next = 0;
  size_t found = 0;
  for (auto _ : state) {
    const Transform& car = cars[next++ % cars.size()]->transform();
    found += world.physics().OverlapSphere(car.position(), CarController::kRoadRadius).size();
  }
  benchmark::DoNotOptimize(found);
  stage->Clear();
}
BENCHMARK(BM_PhysicsOverlap)->Unit(benchmark::kMicrosecond);

// One profile value written through to the SQLite store (WAL, synchronous FULL).
void BM_StoreWrite(benchmark::State& state) {
  LevelStage& stage = Stage();
  PlayerPrefsManager* prefs = PlayerPrefsManager::instance;
  if (!stage.ok() || !prefs) {
    state.SkipWithError("no profile");
    return;
  }
  int money = prefs->money();
  for (auto _ : state) prefs->SetMoney(++money);
}
BENCHMARK(BM_StoreWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace curb::bench
