/*
 * Checks the object pool: it hands out copies of a template, takes them back and serves them again
 * before making new ones. A copy that is out sits under a holder named after its template, while a
 * waiting one sits switched off directly under the pool's root. The object's name ties it to its
 * template. The later tests cover what can go wrong around that: scene changes, double pushes and
 * objects destroyed while waiting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/PoolMgr.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

// The world is declared first because the other two members are made from it, and members are
// initialised in the order they are declared.
class PoolMgrTest : public ::testing::Test {
 protected:
  World world;
  const Template* passenger = world.templates().Add({"Visitor", nullptr});
  PoolMgr& pool = PoolMgr::Of(world);
};

TEST_F(PoolMgrTest, FirstGetMakesOneActiveCopyUnderItsHolder) {
  const int before = pool.copiesMade();
  GameObject* copy = pool.Get(*passenger);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(pool.copiesMade(), before + 1);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(copy->name, "Visitor(Clone)");
  ASSERT_NE(copy->transform().parent(), nullptr);
  EXPECT_EQ(copy->transform().parent()->gameObject().name, "VisitorPool");
  // The chain is ObjectPool, then VisitorPool, then the copy.
  EXPECT_EQ(copy->transform().parent()->parent(), &pool.pool()->transform());
  EXPECT_EQ(pool.pool()->name, "ObjectPool");
}

TEST_F(PoolMgrTest, ReuseIsFirstInFirstOutAndMakesNoNewCopy) {
  GameObject* a = pool.Get(*passenger);
  GameObject* b = pool.Get(*passenger);
  const int made = pool.copiesMade();
  pool.Push(a);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(a->transform().parent(), &pool.pool()->transform());
  pool.Push(b);
  // Copy a was pushed first, so it comes out first; a stack would give b here.
  EXPECT_EQ(pool.Get(*passenger), a);
  EXPECT_EQ(pool.Get(*passenger), b);
  EXPECT_EQ(pool.copiesMade(), made);
}

TEST_F(PoolMgrTest, ACopyNamedTemplatePlusCloneIsServedForThatTemplate) {
  // The pool never made this object. Its name alone, with the clone endings left off, files it
  // under "Visitor".
  GameObject* stray = world.CreateObject("Visitor(Clone)(Clone)");
  pool.Push(stray);
  EXPECT_EQ(pool.Get(*passenger), stray);
}

TEST_F(PoolMgrTest, PlacementOverloads) {
  GameObject* parent = world.CreateObject("group");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetEulerAngles({0, 90, 0});

  GameObject* placed = pool.Get(*passenger, Vector3(1, 2, 3));
  EXPECT_TRUE(Approximately(placed->transform().position(), {1, 2, 3}));

  GameObject* turned = pool.Get(*passenger, Vector3(1, 0, 0), Euler(0, 45, 0));
  EXPECT_NEAR(turned->transform().eulerAngles().y, 45, 1e-3);

  GameObject* local = pool.Get(*passenger, Vector3(1, 0, 0), Euler(0, 45, 0), &parent->transform());
  EXPECT_EQ(local->transform().parent(), &parent->transform());
  EXPECT_TRUE(Approximately(local->transform().localPosition(), {1, 0, 0}));
  EXPECT_NEAR(local->transform().localEulerAngles().y, 45, 1e-3);
  // The parent stands at (10, 0, 0) and is turned 90 degrees about y, which points its local x
  // axis along -z. Local (1, 0, 0) therefore lands at (10, 0, -1).
  EXPECT_TRUE(Approximately(local->transform().position(), {10, 0, -1}));

  GameObject* kept = pool.Get(*passenger, &parent->transform());
  EXPECT_EQ(kept->transform().parent(), &parent->transform());
}

TEST_F(PoolMgrTest, ObjectIsActivatedOnlyAfterPlacement) {
  // Records where the object stood at the moment it was switched on.
  struct SeesPosition : Component {
    Vector3 seen{-1};
    void OnEnable() override { seen = transform().position(); }
  };
  const Template* probe = world.templates().Add({"Probe", [](GameObject& root) { root.AddComponent<SeesPosition>(); }});
  // One round through the pool first, so that the next Get switches on a used copy and OnEnable
  // runs again. Were the copy switched on before being placed, it would record its old position.
  pool.Push(pool.Get(*probe));
  GameObject* again = pool.Get(*probe, Vector3(5, 0, 5));
  EXPECT_TRUE(Approximately(again->GetComponent<SeesPosition>()->seen, {5, 0, 5}));
}

TEST_F(PoolMgrTest, AfterASceneChangeTheFirstGetStartsAFreshPool) {
  GameObject* old = pool.Get(*passenger);
  pool.Push(old);
  // Kept only to compare addresses; it isn't read after the scene is gone.
  GameObject* oldRoot = pool.pool();
  world.DestroySceneObjects();
  GameObject* fresh = pool.Get(*passenger);
  EXPECT_NE(pool.pool(), oldRoot);
  EXPECT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->destroyed());
  EXPECT_EQ(pool.WaitingCount("Visitor"), 0);
}

TEST_F(PoolMgrTest, PushWithoutARootMakesOneAndDoublePushIsIgnored) {
  world.DestroySceneObjects();
  GameObject* loose = world.CreateObject("Visitor(Clone)");
  pool.Push(loose);
  ASSERT_NE(pool.pool(), nullptr);
  EXPECT_EQ(loose->transform().parent(), &pool.pool()->transform());
  // Were the second push queued as well, two later Gets could hand the same object to two users.
  pool.Push(loose);
  EXPECT_EQ(pool.WaitingCount("Visitor"), 1);
}

TEST_F(PoolMgrTest, AWaitingObjectDestroyedBehindThePoolsBackIsNeverHandedOut) {
  GameObject* a = pool.Get(*passenger);
  pool.Push(a);
  // The object is destroyed while it waits, without the pool being told, so Get has to pass over
  // it.
  world.Destroy(a);
  world.RunFrames(1);
  GameObject* next = pool.Get(*passenger);
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->destroyed());
}

// The soak run reads these peaks: reuse must not count as growth, a scene change starts over.
TEST_F(PoolMgrTest, PeakSizeCountsCopiesHeldAtOnceNotGetsMade) {
  const Template* probe = world.templates().Add({"PeakProbe", nullptr});
  std::vector<GameObject*> out;
  // Three rounds of three make nine Gets, but no more than three copies are out at once, so the
  // peak is 3.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 3; ++i) out.push_back(pool.Get(*probe));
    for (GameObject* copy : out) pool.Push(copy);
    out.clear();
  }
  EXPECT_EQ(pool.PeakSizes().at("PeakProbe"), 3);

  World next;
  const Template* again = next.templates().Add({"PeakProbe", nullptr});
  pool.Get(*again);
  pool.Get(*again);
  EXPECT_EQ(pool.PeakSizes().at("PeakProbe"), 3);
}

}  // namespace
}  // namespace curb
