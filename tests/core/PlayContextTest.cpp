/*
 * Checks signals with their connections, and the per-world context that holds the single managers.
 * A connection stands for one handler: the handler stops when the connection is disconnected or
 * destroyed, and either side may go first. The manager tests use PlayerPrefsManager to show that a
 * slot is taken by the first live manager, freed when that one is destroyed, and gone together
 * with its world.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PlayContext.h"
#include "core/Signal.h"
#include "economy/PlayerPrefsManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

TEST(SignalTest, HandlersRunInConnectionOrderAndEndWithTheirConnection) {
  Signal<int> changed;
  std::vector<std::string> heard;
  Connection first = changed.Connect([&](int v) { heard.push_back("a" + std::to_string(v)); });
  Connection second = changed.Connect([&](int v) { heard.push_back("b" + std::to_string(v)); });
  changed.Raise(1);
  first.Disconnect();
  changed.Raise(2);
  {
    // The connection ends at the closing brace, so this handler hears 3 but not 4.
    Connection scoped = changed.Connect([&](int v) { heard.push_back("c" + std::to_string(v)); });
    changed.Raise(3);
  }
  changed.Raise(4);
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "b2", "b3", "c3", "b4"}));
}

TEST(SignalTest, AHandlerMayEndItselfOrAnotherOrConnectMoreWhileARaiseRuns) {
  Signal<> ping;
  std::vector<std::string> heard;
  Connection late;
  Connection second;
  Connection first = ping.Connect([&] {
    heard.push_back("first");
    first.Disconnect();
    second.Disconnect();  // skipped in this raise already
    // The new connection is kept in a variable outside the handler, because a temporary one would
    // end its handler at once.
    late = ping.Connect([&] { heard.push_back("late"); });
  });
  second = ping.Connect([&] { heard.push_back("second"); });
  // The first raise records only "first": second is already cut off, and late, connected during
  // the raise, waits for the next one. The second raise then records only "late".
  ping.Raise();
  ping.Raise();
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "late"}));
}

TEST(SignalTest, EitherSideMayGoFirst) {
  Connection outlives;
  {
    Signal<int> gone;
    outlives = gone.Connect([](int) {});
  }
  outlives.Disconnect();  // its signal is gone: nothing to do, nothing touched
  EXPECT_FALSE(outlives.connected());

  // Now the other order: the connection dies before its signal and must leave no handler behind.
  Signal<int> stays;
  int calls = 0;
  { Connection gone = stays.Connect([&](int) { ++calls; }); }
  stays.Raise(1);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(stays.empty());
}

// The single managers: the first live one holds the slot, a later copy
// removes its own object, and the accessor follows whoever holds it.
TEST(PlayContextTest, TheFirstLiveManagerHoldsItsSlotAndALaterCopyRemovesItself) {
  World world;
  auto* first = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
  EXPECT_EQ(PlayerPrefsManager::instance, first);
  GameObject* copyObject = world.CreateObject("Profile copy");
  auto* copy = copyObject->AddComponent<PlayerPrefsManager>();
  EXPECT_EQ(PlayerPrefsManager::instance, first);
  // No frame has run since the copy was added, so it must remove itself at once.
  EXPECT_TRUE(copyObject->destroyed()) << "the copy removes its own object";
  (void)copy;

  world.Destroy(&first->gameObject());
  EXPECT_EQ(PlayerPrefsManager::instance, nullptr) << "the slot is free once its holder goes";
  auto* next = world.CreateObject("Profile again")->AddComponent<PlayerPrefsManager>();
  EXPECT_EQ(PlayerPrefsManager::instance, next);
  // The context's slot and the static accessor must name the same manager.
  EXPECT_EQ(PlayContext::Of(world).playerPrefsManager.get(), next);
}

TEST(PlayContextTest, EachWorldHasItsOwnContextAndTheAccessorsGoQuietWithIt) {
  auto world = std::make_unique<World>();
  PlayContext& context = PlayContext::Of(*world);
  EXPECT_EQ(&PlayContext::Of(*world), &context) << "made once";
  EXPECT_EQ(PlayContext::Current(), &context);
  world->CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
  ASSERT_NE(PlayerPrefsManager::instance, nullptr);
  // The world goes while it is the current one. Both accessors must then read null instead of
  // keeping a pointer into it.
  world.reset();
  EXPECT_EQ(PlayContext::Current(), nullptr);
  EXPECT_EQ(PlayerPrefsManager::instance, nullptr);
}

}  // namespace
}  // namespace curb
