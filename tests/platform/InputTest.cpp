/*
 * Pins down when Input reports presses, releases and pointer events relative to frames. The key
 * tests run a World and let KeyWatcher sample the keys from inside Update, while the pointer test
 * drives a bare Input and ends the frame by hand. In both, "down" and "up" last for one frame,
 * whereas held keys and the pointer position persist.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/Input.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

// Records what a component sees of the keyboard, frame by frame.
class KeyWatcher : public Component {
 public:
  void Update() override {
    Input& input = world().input();
    downs.push_back(input.GetKeyDown(Key::Escape));
    held.push_back(input.GetKey(Key::Escape));
    // The size is read after the push above, so frames count from 1 and the default 0 never
    // matches. The key goes down before the next line reads it, so a press that took effect at
    // once would show in the same frame.
    if (pressFromUpdateOnFrame == static_cast<int>(downs.size())) input.SetKeyDown(Key::Space);
    spaceDowns.push_back(input.GetKeyDown(Key::Space));
  }
  std::vector<bool> downs, held, spaceDowns;
  int pressFromUpdateOnFrame = 0;
};

TEST(InputKeys, KeyDownHoldsForExactlyTheFrameTheKeyWentDown) {
  World world;
  auto* watcher = world.CreateObject("Watcher")->AddComponent<KeyWatcher>();
  world.input().SetKeyDown(Key::Escape);
  world.RunFrames(2);
  world.input().SetKeyDown(Key::Escape);  // a repeat of a held key is no new press
  world.RunFrames(1);
  world.input().SetKeyUp(Key::Escape);
  EXPECT_TRUE(world.input().GetKeyUp(Key::Escape));
  world.RunFrames(1);
  EXPECT_FALSE(world.input().GetKeyUp(Key::Escape));
  // Frame 1 sees the press, frame 2 the held key, frame 3 the ignored repeat and frame 4 the
  // release.
  EXPECT_EQ(watcher->downs, (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(watcher->held, (std::vector<bool>{true, true, true, false}));
}

TEST(InputKeys, KeyFedDuringAFrameCountsInTheNextFrame) {
  World world;
  auto* watcher = world.CreateObject("Watcher")->AddComponent<KeyWatcher>();
  watcher->pressFromUpdateOnFrame = 1;
  world.RunFrames(3);
  EXPECT_EQ(watcher->spaceDowns, (std::vector<bool>{false, true, false}));
}

TEST(InputPointer, EventsKeepTheirOrderAndClearAtTheEndOfTheFrame) {
  Input input;
  input.PressPointer({10, 20});
  input.MovePointer({30, 40});
  input.ReleasePointer({50, 60});
  ASSERT_EQ(input.pointerEvents().size(), 3u);
  EXPECT_EQ(input.pointerEvents()[0].type, PointerEvent::Type::Press);
  EXPECT_EQ(input.pointerEvents()[2].type, PointerEvent::Type::Release);
  EXPECT_TRUE(input.GetPointerDown());
  EXPECT_TRUE(input.GetPointerUp());
  // Press and release fell into one frame, so both edges are reported while the pointer no longer
  // counts as held.
  EXPECT_FALSE(input.GetPointer());
  EXPECT_EQ(input.pointerPosition(), Vector2(50, 60));
  input.EndFrame();
  EXPECT_TRUE(input.pointerEvents().empty());
  EXPECT_FALSE(input.GetPointerDown());
  EXPECT_EQ(input.pointerPosition(), Vector2(50, 60));  // the pointer stays where it was
}

}  // namespace
}  // namespace curb
