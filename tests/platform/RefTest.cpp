// Scene handles: what a Ref reads while its target lives, once it is
// destroyed, after it is pointed elsewhere, and across a scene unload.

#include <gtest/gtest.h>

#include <memory>

#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

class Marker : public Component {
 public:
  int value = 0;
};

// Sits on a kept object and points into the scene.
class Holder : public Component {
 public:
  Ref<Marker> marker;
  Ref<GameObject> object;
};

TEST(SceneRef, ReadsNullFromTheMomentItsObjectIsDestroyed) {
  struct Case {
    const char* what;
    bool destroyParent;  // else the marker's own object
  };
  for (const Case& c : {Case{"its own object", false}, Case{"an ancestor", true}}) {
    SCOPED_TRACE(c.what);
    World world;
    GameObject* parent = world.CreateObject("parent");
    GameObject* child = world.CreateObject("child", &parent->transform());
    Marker* marker = child->AddComponent<Marker>();
    Ref<Marker> ref = marker;
    // Copied while the target lives; the copy must turn null by itself when the target goes.
    const Ref<Marker> copy = ref;
    Ref<GameObject> object = child;
    ASSERT_TRUE(ref && copy && object);
    // Written through one handle and read through the other, which shows that both reach the same
    // Marker.
    ref->value = 7;
    EXPECT_EQ((*copy).value, 7);
    EXPECT_EQ(ref, marker);

    // Destroying the parent has to reach the marker through the hierarchy. No frame runs before
    // the next checks, so the handles must read null from the mark alone.
    world.Destroy(c.destroyParent ? parent : child);
    EXPECT_FALSE(ref) << "marked, though not yet removed";
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(copy, nullptr);
    EXPECT_FALSE(object);
    world.RunFrames(1);  // removed: the memory has gone
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(object.get(), nullptr);
  }
}

TEST(SceneRef, FollowsItsLastAssignmentOnly) {
  World world;
  Marker* first = world.CreateObject("first")->AddComponent<Marker>();
  Marker* second = world.CreateObject("second")->AddComponent<Marker>();
  Ref<Marker> ref;
  EXPECT_FALSE(ref);
  ref = first;
  ref = second;
  // No frame runs here either: first is only marked, and the handle must already have let go of
  // it.
  world.Destroy(&first->gameObject());
  EXPECT_EQ(ref.get(), second) << "the earlier target's death is not this handle's";

  world.Destroy(&second->gameObject());
  world.RunFrames(1);
  EXPECT_FALSE(ref);
  Marker* third = world.CreateObject("third")->AddComponent<Marker>();
  ref = third;
  EXPECT_EQ(ref.get(), third) << "a dead handle takes a new target";
  ref = nullptr;
  EXPECT_FALSE(ref);
}

TEST(SceneRef, AKeptHolderSeesTheSceneItPointedIntoGoAndItsOwnTreeStay) {
  World world;
  GameObject* kept = world.CreateObject("Hud");
  // Called before the child exists, so Caption is kept only because it sits under a kept parent.
  world.DontDestroyOnLoad(kept);
  Holder* holder = kept->AddComponent<Holder>();
  GameObject* keptChild = world.CreateObject("Caption", &kept->transform());
  Ref<Marker> ownWidget = keptChild->AddComponent<Marker>();
  holder->marker = world.CreateObject("Panel")->AddComponent<Marker>();
  holder->object = world.CreateObject("Banner");

  world.DestroySceneObjects();
  // DestroySceneObjects needs a frame to finish the removal.
  world.RunFrames(1);
  // Comes first because holder lives on this object; the lines below may read it only while the
  // object is alive.
  ASSERT_TRUE(World::Alive(kept->weak()));
  EXPECT_FALSE(holder->marker);
  EXPECT_FALSE(holder->object);
  EXPECT_TRUE(ownWidget) << "the kept tree is not the scene";

  // The next scene's objects are taken as freshly as any other.
  Marker* next = world.CreateObject("Panel")->AddComponent<Marker>();
  // The same field that has just read null must accept a new target, here one with the old
  // target's name.
  holder->marker = next;
  EXPECT_EQ(holder->marker.get(), next);
}

TEST(SceneRef, OutlivesItsWorld) {
  // Declared outside the block so that it is still there after the World destructor. No Destroy
  // call and no frame come first: the destructor alone has to clear the handle.
  Ref<GameObject> object;
  {
    World world;
    object = world.CreateObject("gone with the world");
    ASSERT_TRUE(object);
  }
  EXPECT_FALSE(object);
}

}  // namespace
}  // namespace curb
