// What the frame caches must not change: world poses read through the
// transform cache, colliders synced by world version, and the order of
// Start and Update calls kept by the world's update list.

#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

// The world matrix composed from the local poses up the chain, as it was
// computed before the cache: the cached one must be bit for bit the same.
Matrix4 Composed(const Transform& t) {
  const Matrix4 local = glm::translate(Matrix4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                        glm::scale(Matrix4(1.0f), t.localScale());
  return t.parent() ? Composed(*t.parent()) * local : local;
}

TEST(TransformCache, WorldPoseFollowsEveryChangeUpTheChain) {
  World world;
  Transform& root = world.CreateObject("root")->transform();
  Transform& other = world.CreateObject("other")->transform();
  Transform& middle = world.CreateObject("middle", &root)->transform();
  Transform& leaf = world.CreateObject("leaf", &middle)->transform();
  other.SetPosition({-3, 1, 4});
  other.SetEulerAngles({0, 45, 0});
  middle.SetLocalPosition({1, 0, 2});
  leaf.SetLocalPosition({0, 1, 1});

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"move the root", [&] { root.SetPosition({5, 0, -2}); }},
      {"turn the middle", [&] { middle.SetLocalEulerAngles({10, 30, 0}); }},
      {"scale the root", [&] { root.SetLocalScale({2, 1, 0.5f}); }},
      {"move the leaf itself", [&] { leaf.SetLocalPosition({1, 2, 3}); }},
      {"reparent the middle, world pose kept", [&] { middle.SetParent(&other, true); }},
      {"reparent the middle, local pose kept", [&] { middle.SetParent(&root, false); }},
      {"detach the middle", [&] { middle.SetParent(nullptr, true); }},
      {"turn the new parent", [&] { other.SetEulerAngles({0, -90, 0}); }},
      {"attach under the turned parent", [&] { middle.SetParent(&other, false); }},
  };
  for (const Step& step : steps) {
    // Read first, so a stale cache would be served after the change.
    const Vector3 probe(0.5f, -2, 7);
    (void)middle.position();
    (void)leaf.position();
    (void)leaf.rotation();
    (void)leaf.InverseTransformPoint(probe);
    step.change();
    EXPECT_EQ(leaf.localToWorldMatrix(), Composed(leaf)) << step.what;
    EXPECT_EQ(leaf.position(), Vector3(Composed(middle) * Vector4(leaf.localPosition(), 1))) << step.what;
    EXPECT_EQ(middle.position(), middle.parent() ? Vector3(Composed(*middle.parent()) * Vector4(middle.localPosition(), 1))
                                                 : middle.localPosition())
        << step.what;
    EXPECT_EQ(leaf.InverseTransformPoint(probe), Vector3(glm::inverse(Composed(leaf)) * Vector4(probe, 1))) << step.what;
    const Quaternion above = middle.parent() ? glm::normalize(middle.parent()->rotation() * middle.localRotation())
                                             : middle.localRotation();
    const Quaternion expected = glm::normalize(above * leaf.localRotation());
    EXPECT_EQ(leaf.rotation(), expected) << step.what;
  }
}

TEST(TransformCache, WorldVersionChangesWithTheTransformOrAnAncestorOnly) {
  World world;
  Transform& root = world.CreateObject("root")->transform();
  Transform& leaf = world.CreateObject("leaf", &world.CreateObject("middle", &root)->transform())->transform();
  Transform& elsewhere = world.CreateObject("elsewhere")->transform();

  uint64_t seen = leaf.worldVersion();
  elsewhere.SetPosition({1, 2, 3});
  EXPECT_EQ(leaf.worldVersion(), seen) << "an unrelated move";
  root.SetPosition({0, 0, 1});
  EXPECT_NE(leaf.worldVersion(), seen) << "the grandparent moved";
  seen = leaf.worldVersion();
  root.SetPosition({0, 0, 2});  // twice without a read in between
  root.SetPosition({0, 0, 3});
  EXPECT_NE(leaf.worldVersion(), seen);
  seen = leaf.worldVersion();
  leaf.SetLocalScale({2, 2, 2});
  EXPECT_NE(leaf.worldVersion(), seen) << "its own change";
}

TEST(PhysicsSync, ACollidersShapeFollowsAGrandparentMovedAfterTheLastSync) {
  World world;
  Transform& root = world.CreateObject("root")->transform();
  GameObject* holder = world.CreateObject("holder", &root);
  GameObject* boxObject = world.CreateObject("box", &holder->transform());
  boxObject->transform().SetLocalPosition({2, 0, 0});
  auto* box = boxObject->AddComponent<BoxCollider>();
  auto* still = world.CreateObject("still")->AddComponent<BoxCollider>();
  still->transform().SetPosition({0, 0, -5});
  world.Tick(1.0f / 60);

  RaycastHit hit;
  root.SetPosition({0, 0, 5});
  EXPECT_FALSE(world.physics().Raycast({-10, 0, 0}, {1, 0, 0}, hit)) << "the old place is empty";
  ASSERT_TRUE(world.physics().Raycast({-10, 0, 5}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider, box);
  root.SetEulerAngles({0, 90, 0});  // the box swings to (0, 0, 3)
  ASSERT_TRUE(world.physics().Raycast({0, 10, 3}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, box);
  ASSERT_TRUE(world.physics().Raycast({-10, 0, -5}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider, still) << "an untouched collider stays where it was";
}

// Writes its Start and Update calls to a shared journal; `onUpdate` runs in its Update.
class Noter : public Component {
 public:
  Noter(std::vector<std::string>* journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  void Start() override { journal_->push_back(label_ + ".Start"); }
  void Update() override {
    journal_->push_back(label_ + ".Update");
    if (onUpdate) onUpdate();
  }
  std::function<void()> onUpdate;

 private:
  std::vector<std::string>* journal_;
  std::string label_;
};

// Has a Start and no Update of its own.
class StartOnly : public Component {
 public:
  explicit StartOnly(std::vector<std::string>* journal) : journal_(journal) {}
  void Start() override { journal_->push_back("s.Start"); }

 private:
  std::vector<std::string>* journal_;
};

TEST(UpdateOrder, StartAndUpdateKeepAttachOrderThroughActivationsDuringThePass) {
  using Journal = std::vector<std::string>;
  World world;
  Journal journal;
  GameObject* objectA = world.CreateObject("a");
  GameObject* objectB = world.CreateObject("b");
  objectB->SetActive(false);
  auto* a = objectA->AddComponent<Noter>(&journal, "a");
  objectB->AddComponent<Noter>(&journal, "b");
  world.CreateObject("s")->AddComponent<StartOnly>(&journal);
  auto* c = world.CreateObject("c")->AddComponent<Noter>(&journal, "c");

  auto frame = [&] {
    journal.clear();
    world.Tick(1.0f / 60);
    return journal;
  };
  EXPECT_EQ(frame(), (Journal{"a.Start", "a.Update", "s.Start", "c.Start", "c.Update"}));
  // Enabled by an earlier component during the pass: its turn is still to come.
  a->onUpdate = [&] { objectB->SetActive(true); };
  EXPECT_EQ(frame(), (Journal{"a.Update", "b.Start", "b.Update", "c.Update"}));
  a->onUpdate = nullptr;
  // Switched off and on again by a later component: its turn has passed.
  c->onUpdate = [&] {
    objectA->SetActive(false);
    objectA->SetActive(true);
  };
  EXPECT_EQ(frame(), (Journal{"a.Update", "b.Update", "c.Update"}));
  c->onUpdate = nullptr;
  objectA->SetActive(false);
  EXPECT_EQ(frame(), (Journal{"b.Update", "c.Update"}));
  c->onUpdate = [&] { objectA->SetActive(true); };
  EXPECT_EQ(frame(), (Journal{"b.Update", "c.Update"}));
  c->onUpdate = nullptr;
  EXPECT_EQ(frame(), (Journal{"a.Update", "b.Update", "c.Update"})) << "back in its place, no second Start";
  // Added during the pass: first Update on the next frame.
  c->onUpdate = [&] { world.CreateObject("d")->AddComponent<Noter>(&journal, "d"); };
  EXPECT_EQ(frame(), (Journal{"a.Update", "b.Update", "c.Update"}));
  c->onUpdate = nullptr;
  EXPECT_EQ(frame(), (Journal{"a.Update", "b.Update", "c.Update", "d.Start", "d.Update"}));
}

}  // namespace
}  // namespace curb
