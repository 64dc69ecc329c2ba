/*
 * Assembles a small level in code and gives tests the handles to drive it. The constructor builds
 * and wires the objects, closes construction, creates the constants in test mode and runs one
 * frame, so a test body starts on a level that is already running. Park and Queue take objects
 * from the world's pool and hand them to a slot or to the game controller, and boarding then
 * proceeds as frames pass. RunUntil and Advance supply those frames, at a fixed step.
 */
#pragma once
// A hand-built level scene for the level-play scenarios: the controller and
// its managers, seven bus-stop slots (VIP, Free x4, Video x2), three queue
// positions, a display with the texts and prop buttons the controller
// writes, and the panels it opens. Vehicles are parked and passengers
// queued by hand; the first frame runs the controller's start (level 1).

#include <string>
#include <vector>

#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "run/SpotParking.h"
#include "run/VisitorController.h"
#include "economy/Constant.h"
#include "screens/GameOverManager.h"
#include "screens/TipsManager.h"
#include "level/VehicleGroupManager.h"
#include "level/VisitorSpawnManager.h"
#include "platform/audio/Audio.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scene/World.h"
#include "platform/storage/ResourceStore.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "screens/EmojiManager.h"
#include "screens/GameUIManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"
#include "vehicles/CarController.h"
#include "vehicles/HelicopterManager.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb::playtest {

constexpr float kFrame = 1.0f / 60.0f;

class LevelFixture {
 public:
  static constexpr int kQueuePositions = 3;
  // The values index slots->spotParkings directly, so their order must match kinds[] in the
  // constructor: Free1 is 1 and Video2 is 6.
  enum Slot { Vip = 0, Free1, Free2, Free3, Free4, Video1, Video2 };

  LevelFixture() {
    world.audio().SetClipFolder(resources.root() / "Audio");
    // The fields assigned from here to EndConstruction are all in place before the first frame
    // runs at the end of the constructor.
    world.BeginConstruction();
    points = world.CreateObject("Points")->AddComponent<PointManager>();
    points->visitorSpawnPoint = &world.CreateObject("Spawn")->transform();
    points->visitorSpawnPoint->SetPosition({0, 0, -10});
    // Index 0 is the head of the line. The positions run along x at z -5: 0, 1 and 2.
    for (int i = 0; i < kQueuePositions; ++i) {
      Transform& point = world.CreateObject("Queue" + std::to_string(i))->transform();
      point.SetPosition({static_cast<float>(i), 0, -5});
      points->lineUpPositions.push_back(&point);
    }

    slots = world.CreateObject("BusStop")->AddComponent<BusStopStotManager>();
    const SpotParkingType kinds[] = {SpotParkingType::VIP,  SpotParkingType::Free,  SpotParkingType::Free,
                                     SpotParkingType::Free, SpotParkingType::Free,  SpotParkingType::Video,
                                     SpotParkingType::Video};
    // Slots stand 3 units apart on x, so Vip is at 0, Free1 at 3 and Video2 at 18.
    for (int i = 0; i < 7; ++i) {
      GameObject* object = world.CreateObject("Slot" + std::to_string(i), &slots->transform());
      object->transform().SetPosition({static_cast<float>(i) * 3, 0, 0});
      auto* slot = object->AddComponent<SpotParking>();
      slot->spotParkingType = kinds[i];
      // The VIP and video slots start locked, which is why parking in the four free slots is
      // enough to fill the lot.
      slot->isUnlocked = kinds[i] == SpotParkingType::Free;
      if (kinds[i] == SpotParkingType::Video) {
        slot->spotLockSprite = world.CreateObject("Lock", &object->transform());
        slot->spotSprite = world.CreateObject("Marking", &object->transform());
        slot->spotVideoSprite = world.CreateObject("VideoIcon", &object->transform())->AddComponent<SpriteRenderer>();
      }
      slots->spotParkings.push_back(slot);
    }

    tips = world.CreateObject("Tips")->AddComponent<TipsManager>();
    tips->waittingUsePropRevivePanel = Panel("LastChance");
    // The countdown text sits on the panel object itself, not on a child.
    tips->waittingUsePropReviveCountDownText = tips->waittingUsePropRevivePanel->AddComponent<Text>();
    tips->spotParkingRevivePanel = Panel("SlotRevive");
    tips->visitorRevivePanel = Panel("VisitorRevive");
    tips->vipPanel = Panel("VipChoice");
    tips->restartPanel = Panel("Restart");

    hud = world.CreateObject("Hud")->AddComponent<GameUIManager>();
    hud->gameCurrentLevelText = world.CreateObject("LevelText", &hud->transform())->AddComponent<Text>();
    hud->surplusVisitorText = world.CreateObject("Surplus", &hud->transform())->AddComponent<TextLabel>();
    for (PropButton* prop : {&hud->visitorRefreshPanel, &hud->vehicleRefreshPanel, &hud->vipParckingPanel})
      prop->propButton = world.CreateObject("Prop", &hud->transform())->AddComponent<Button>();

    end = world.CreateObject("GameOver")->AddComponent<GameOverManager>();
    end->winPanel = Panel("Win");
    end->losePanel = Panel("Lose");

    GameObject* managers = world.CreateObject("Managers");
    managers->AddComponent<VehicleGroupManager>();
    managers->AddComponent<VisitorSpawnManager>();
    managers->AddComponent<EmojiManager>();
    managers->AddComponent<UndergroundParkingManager>();
    helicopters = managers->AddComponent<HelicopterManager>();
    audio = managers->AddComponent<AudioManager>();
    popups = managers->AddComponent<PopupTextManager>();

    game = world.CreateObject("GameManager")->AddComponent<GameManager>();
    world.EndConstruction();
    // Must come after the objects exist and before the first tick, so that the controller's start
    // already runs with test-mode constants.
    Constant::Create(world, {.isTest = true});

    // A bare passenger with no agent, animator or body. Tests that need walking or rendering
    // register their own template.
    visitorTemplate = world.templates().Add({"Visitor", [](GameObject& root) { root.AddComponent<VisitorController>(); }});
    world.Tick(kFrame);
  }

  // Panels start hidden, so a test that later finds one active knows that the code under test
  // opened it.
  GameObject* Panel(const std::string& name) {
    GameObject* panel = world.CreateObject(name);
    panel->SetActive(false);
    return panel;
  }

  // A vehicle of `kind` with `seatCount` seats standing at (or, Moving, driving to) a slot.
  CarController* Park(Slot slot, VisitorType colour, CarType kind = CarType::Car, int seatCount = 4,
                      CarState state = CarState::PickVisitor) {
    // Each pairing of kind and seat count has its own template name, so asking for another seat
    // count cannot return a recipe with the wrong seats. Later calls with the same pairing reuse
    // the registered one.
    const std::string name = std::string(ToString(kind)) + std::to_string(seatCount);
    const Template* recipe = world.templates().Find(name);
    if (!recipe) {
      // seatCount is captured by value because the recipe is kept in the world and can run after
      // this call has returned.
      recipe = world.templates().Add({name, [seatCount](GameObject& root) {
                                        auto* car = root.AddComponent<CarController>();
                                        for (int i = 0; i < seatCount; ++i) {
                                          GameObject* seat = root.world().CreateObject("Seat", &root.transform());
                                          // Seats form a row in the vehicle's local space at
                                          // height 1: four seats get z 0, 1, 2 and 3. The order of
                                          // car->seats is the order of creation.
                                          seat->transform().SetLocalPosition({0, 1, static_cast<float>(i)});
                                          car->seats.push_back(&seat->transform());
                                        }
                                      }});
    }
    SpotParking* spot = slots->spotParkings[slot];
    auto* car = PoolMgr::Of(world).Get(*recipe, spot->transform().position())->GetComponent<CarController>();
    car->carType = kind;
    car->visitorType = colour;
    // The slot and the vehicle each record the other, so both calls are needed. The state is set
    // last, once the place is known; the default, PickVisitor, skips the drive and makes the
    // vehicle ready to board.
    spot->Park(*car);
    car->MoveTo(state == CarState::Moving ? CarPlace::Driving : CarPlace::AtSlot, spot);
    car->SetCarState(state);
    return car;
  }

  // A passenger of `colour` created and sent to the queue, as passenger generation does.
  VisitorController* Queue(VisitorType colour) {
    auto* visitor = PoolMgr::Of(world).Get(*visitorTemplate, points->visitorSpawnPoint->position(), Identity())
                        ->GetComponent<VisitorController>();
    // The colour is written straight to the field, without Initialize, and before AddVisitor so
    // that the controller receives a passenger whose colour is known.
    visitor->visitorType = colour;
    game->AddVisitor(visitor);
    return visitor;
  }

  bool RunUntil(const std::function<bool()>& done, float maxSeconds) { return world.RunUntil(done, maxSeconds, kFrame); }
  // Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number does not lose
  // one: 0.55 s gives 33 frames and 2 s gives 120.
  void Advance(float seconds) { world.RunFrames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }

  // Members are destroyed in reverse order, so the log, resources and localization outlive the
  // world. The localization takes a pointer to the resources and must stay below them.
  LogCapture log;
  ResourceStore resources{CURBSIDE_RESOURCES};
  ScopedLocalization localization{&resources, "zh"};
  World world;
  // These point at objects held by the world. They are filled in by the constructor and must not
  // be deleted here.
  PointManager* points = nullptr;
  BusStopStotManager* slots = nullptr;
  TipsManager* tips = nullptr;
  GameUIManager* hud = nullptr;
  GameOverManager* end = nullptr;
  HelicopterManager* helicopters = nullptr;
  AudioManager* audio = nullptr;
  PopupTextManager* popups = nullptr;
  GameManager* game = nullptr;
  const Template* visitorTemplate = nullptr;
};

}  // namespace curb::playtest
