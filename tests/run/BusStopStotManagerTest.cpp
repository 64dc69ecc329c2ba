/*
 * Exercises the stop's parking slots in a simulated level: which slot is handed out next, when a
 * taken slot comes free, how a locked slot opens, and how the VIP choice and the VIP slot affect
 * play. Possession is recorded at both ends, as currentCar on the slot and currentSpotParking on
 * the vehicle, so the tests look at both. Time moves when a test calls Advance or RunUntil. The
 * last test skips the fixture and builds slots from scene JSON through the registered readers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "run/RunReaders.h"
#include "economy/PlayerPrefsManager.h"
#include "platform/json/Json.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/tween/TweenManager.h"
#include "tests/run/LevelFixture.h"

namespace curb {
namespace {

using playtest::kFrame;
using playtest::LevelFixture;

// gtest constructs this class anew for each TEST_F, so slots unlocked or filled in one test do not
// reach the next.
class BusStopStotManagerTest : public ::testing::Test, public LevelFixture {};

TEST_F(BusStopStotManagerTest, SlotsAreHandedOutInOrderSkippingTheVipAndLockedSlots) {
  EXPECT_EQ(slots->FindAvailableParking(), slots->spotParkings[Free1]);
  for (Slot slot : {Free1, Free2, Free3, Free4}) Park(slot, VisitorType::Green);
  EXPECT_EQ(slots->FindAvailableParking(), nullptr) << "locked Video slots are never given out";
  // The two searches are separate: with the free slots full nothing can be handed out, yet the
  // first slot that is still locked can be offered for unlocking. Once Video1 is open, that search
  // moves on to Video2.
  EXPECT_EQ(slots->FindCanUnlockParking(), slots->spotParkings[Video1]);

  slots->spotParkings[Video1]->UnLockSpotParking();
  EXPECT_EQ(slots->FindAvailableParking(), slots->spotParkings[Video1]) << "usable at once";
  EXPECT_EQ(slots->FindCanUnlockParking(), slots->spotParkings[Video2]);
}

TEST_F(BusStopStotManagerTest, ALeavingVehicleFreesItsSlotUnlessItIsTheVipSlot) {
  struct Case {
    Slot slot;
    bool unlockFirst;
    bool availableAfterLeaving;
  };
  // Free2 needs no unlocking and Video1 is opened first, so both are offered again when emptied.
  // The VIP slot is emptied as well but stays out of the general hand-out.
  for (const Case& c : {Case{Free2, false, true}, Case{Video1, true, true}, Case{Vip, false, false}}) {
    SCOPED_TRACE(c.slot);
    // Resets the slots between cases, so the vehicle and the unlocking of the previous case do not
    // count in this one.
    slots->Init();
    SpotParking* spot = slots->spotParkings[c.slot];
    if (c.unlockFirst) spot->UnLockSpotParking();
    Park(c.slot, VisitorType::Red);
    EXPECT_FALSE(spot->parkingAvailable());
    spot->Initialize();
    EXPECT_EQ(spot->currentCar, nullptr);
    EXPECT_EQ(spot->parkingAvailable(), c.availableAfterLeaving);
  }
}

// The slot's vehicle is one record: opening the lock under a vehicle does not
// offer the slot, and only the vehicle holding it can give it up.
TEST_F(BusStopStotManagerTest, ATakenSlotIsOfferedOnlyOnceItsOwnVehicleGivesItUp) {
  SpotParking* spot = slots->spotParkings[Video1];
  // The vehicle is put into a slot that is still locked, so that the unlocking happens underneath
  // it.
  CarController* car = Park(Video1, VisitorType::Red);
  spot->UnLockSpotParking();
  EXPECT_FALSE(spot->parkingAvailable()) << "unlocked under a vehicle";

  CarController* other = Park(Free1, VisitorType::Blue);
  // Neither way of leaving may act for a vehicle parked elsewhere. If it did, Video1 would be
  // offered while its own vehicle still stood there, or the other vehicle would lose Free1.
  spot->ExitVehicle(*other);
  spot->Release(*other);
  EXPECT_EQ(spot->currentCar, car) << "a vehicle that does not hold the slot cannot free it";
  EXPECT_EQ(other->currentSpotParking, slots->spotParkings[Free1]);

  spot->Release(*car);
  EXPECT_EQ(car->currentSpotParking, nullptr);
  EXPECT_TRUE(spot->parkingAvailable());
}

TEST_F(BusStopStotManagerTest, ABlockedVehicleGivesItsReservationBack) {
  SpotParking* spot = slots->FindAvailableParking();
  // The slot is held from the moment the vehicle sets off, not from its arrival, so a second
  // vehicle cannot be sent to the same place.
  CarController* car = Park(Free1, VisitorType::Red, CarType::Car, 4, CarState::Moving);
  EXPECT_EQ(car->currentSpotParking, spot);
  EXPECT_TRUE(slots->HaveCarisMoving());
  spot->ExitVehicle(*car);
  EXPECT_EQ(car->currentSpotParking, nullptr);
  EXPECT_EQ(slots->FindAvailableParking(), spot);
  EXPECT_FALSE(slots->IsHaveCarInspotParking());
}

TEST_F(BusStopStotManagerTest, TappingALockedVideoSlotUnlocksItAfterAVideoOnlyWhileTapsCount) {
  SpotParking* spot = slots->spotParkings[Video1];
  // While the hold lasts the video icon is grey and the tap is ignored; releasing it restores full
  // opacity and makes the same tap count.
  game->Hold(RunHold::Banner, game);
  EXPECT_FLOAT_EQ(spot->spotVideoSprite->color.a, SpotParking::kGreyAlpha);
  spot->OnPointerDown();
  EXPECT_FALSE(spot->isUnlocked);

  game->Release(RunHold::Banner, game);
  EXPECT_FLOAT_EQ(spot->spotVideoSprite->color.a, 1.0f);
  spot->OnPointerDown();  // test mode: the video completes at once
  EXPECT_TRUE(spot->isUnlocked);
  EXPECT_TRUE(spot->parkingAvailable());
  ASSERT_FALSE(popups->shownMessages().empty());
  EXPECT_EQ(popups->shownMessages().back(), "车位解锁成功");

  // The lock shakes off on real time, then the effect shows for half a second.
  const Template* fx = world.templates().Add({"UnlockFx", nullptr});
  SpotParking* other = slots->spotParkings[Video2];
  other->unlockFx = fx;
  // The hold pauses the game, so the lock can vanish within 0.35 s only if its animation ignores
  // game time.
  game->Hold(RunHold::Panel, game);
  other->UnLockSpotParking();
  Advance(0.35f);
  EXPECT_FALSE(other->spotLockSprite->activeSelf());
  EXPECT_TRUE(other->spotSprite->activeSelf());
  // WaitingCount tells how many instances rest in the pool: 0 while the effect is on show, 1 once
  // it has been given back.
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("UnlockFx"), 0);
  Advance(0.55f);
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("UnlockFx"), 1);
}

TEST_F(BusStopStotManagerTest, TheLockIconWobblesOnlyOnALockedSlotAndComesBackToRest) {
  SpotParking* spot = slots->spotParkings[Video1];
  Transform& lock = spot->spotLockSprite->transform();
  // A resting scale other than 1 shows that the wobble returns to the scale it found rather than
  // to a fixed one.
  lock.SetLocalScale(Vector3(1.5f));
  spot->ShakeAndScaleEffect();
  Advance(0.2f);
  EXPECT_GT(std::abs(lock.localEulerAngles().y), 0.01f);
  Advance(1.4f);
  EXPECT_TRUE(Approximately(lock.localScale(), Vector3(1.5f)));
  EXPECT_NEAR(lock.localEulerAngles().y, 0, 1e-3);

  spot->UnLockSpotParking();
  // Lets the unlock animation finish first, because Kill returns the number of tweens it stopped
  // and a leftover one would be counted as a wobble.
  Advance(0.4f);
  spot->ShakeAndScaleEffect();
  EXPECT_EQ(world.tweens().Kill(spot->spotLockSprite), 0) << "an unlocked slot does not wobble";
}

TEST_F(BusStopStotManagerTest, TheVipPropSpendsOneHeldPropOrAVideoAndOpensTheChoice) {
  world.BeginConstruction();
  auto* profile = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
  world.EndConstruction();
  profile->SetVipParckingNum(1);

  slots->VIPParcking();
  EXPECT_EQ(profile->vipParckingNum(), 0);
  EXPECT_TRUE(slots->isChoosingCar);
  EXPECT_TRUE(tips->vipPanel->activeSelf());
  EXPECT_FALSE(game->canClick());

  // Cleared by hand so that the second call has to set it again.
  slots->isChoosingCar = false;
  slots->VIPParcking();  // none held: a video, which test mode completes at once
  EXPECT_EQ(profile->vipParckingNum(), 0);
  EXPECT_TRUE(slots->isChoosingCar);

  // A level start drops the choice.
  slots->Init();
  EXPECT_FALSE(slots->isChoosingCar);
  EXPECT_FALSE(tips->vipPanel->activeSelf());
}

TEST_F(BusStopStotManagerTest, TheHelicopterOrAVehicleAtTheVipSlotKeepsTheLevelAlive) {
  // With the free slots full of green and a red passenger at the head, the level would be stuck;
  // the helicopter alone holds off the last chance here.
  for (Slot slot : {Free1, Free2, Free3, Free4}) Park(slot, VisitorType::Green);
  Queue(VisitorType::Red);
  helicopters->isProcessing = true;
  Advance(3.1f);
  EXPECT_FALSE(game->isWaittingUsePropRevive());

  helicopters->isProcessing = false;
  // Blue does not match the red head, so it is the vehicle's presence at the VIP slot, not a
  // possible boarding, that keeps the level going.
  Park(Vip, VisitorType::Blue);
  Advance(1.6f);
  EXPECT_FALSE(game->isWaittingUsePropRevive());

  // The vehicle is reached through currentCar, so it has to be recycled before Initialize empties
  // that field.
  slots->spotParkings[Vip]->currentCar->Init();
  slots->spotParkings[Vip]->Initialize();
  EXPECT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.55f));
}

TEST(PlayReaders, SceneReaderWiresTheSlotsInOrderWithTheirKinds) {
  World world;
  ComponentRegistry registry;
  RegisterRunReaders(registry);
  // The slot kinds are stored as numbers: 0 is VIP, 1 is Free, 2 is the lockable kind, and 7
  // matches none of them. The manager's list also names one object that does not exist.
  const Json scene = Json::parse(R"({"name": "BusStop", "children": [
      {"name": "Vip", "components": [{"type": "SpotParking", "spotParkingType": 0}]},
      {"name": "Free", "components": [{"type": "SpotParking", "spotParkingType": 1}]},
      {"name": "Video", "children": [{"name": "Lock"}, {"name": "Mark"}],
       "components": [{"type": "SpotParking", "spotParkingType": 2, "spotLockSprite": "BusStop/Video/Lock",
                       "spotSprite": "BusStop/Video/Mark"}]},
      {"name": "Bad", "components": [{"type": "SpotParking", "spotParkingType": 7}]}],
    "components": [{"type": "BusStopStotManager",
                    "spotParkings": ["BusStop/Vip", "BusStop/Free", "BusStop/Video", "BusStop/Nowhere"]}]})");
  LogCapture log;
  world.BeginConstruction();
  SceneContext context(world, nullptr);
  BuildObject(world, registry, scene, nullptr, context);
  // Runs after the whole tree is built, so that paths such as BusStop/Video/Lock have an object to
  // lead to.
  context.RunDeferred();
  world.EndConstruction();

  auto* slots = world.FindObjectOfType<BusStopStotManager>();
  ASSERT_NE(slots, nullptr);
  // Four paths are listed and one leads nowhere. It is dropped with an error instead of leaving a
  // null entry, so the three found slots keep their order.
  ASSERT_EQ(slots->spotParkings.size(), 3u);
  EXPECT_EQ(slots->spotParkings[0]->spotParkingType, SpotParkingType::VIP);
  EXPECT_FALSE(slots->spotParkings[0]->parkingAvailable());
  EXPECT_TRUE(slots->spotParkings[1]->isUnlocked) << "a Free slot is open for reuse by default";
  EXPECT_TRUE(slots->spotParkings[1]->parkingAvailable());
  EXPECT_EQ(slots->spotParkings[2]->spotLockSprite->name, "Lock");
  EXPECT_TRUE(log.Contains("BusStop/Nowhere", LogLevel::Error));
  EXPECT_TRUE(log.Contains("车位类型无效: 7", LogLevel::Error));
}

}  // namespace
}  // namespace curb
