/*
 * Checks the order of component lifecycle calls, transform parenting, scene queries, templates and
 * scene unloading, each against a World of its own where one is needed. Lifecycle tests attach a
 * Recorder, which appends its calls to a journal owned by the test, and mostly compare the whole
 * journal, so an extra or misplaced call fails as surely as a missing one. Updates are counted
 * instead of recorded. Frames pass only when a test calls RunFrames, so work done at once can be
 * told from work that waits for a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/routines/RoutineScheduler.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

// Records every lifecycle call into a shared journal.
class Recorder : public Component {
 public:
  explicit Recorder(std::vector<std::string>* journal, std::string label = "r")
      : journal_(journal), label_(std::move(label)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { ++updates; }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  int updates = 0;

 private:
  // Gives entries such as "child.OnDisable"; the label tells recorders apart when several share
  // one journal.
  void Note(const char* call) { journal_->push_back(label_ + "." + call); }
  std::vector<std::string>* journal_;
  std::string label_;
};

using Journal = std::vector<std::string>;

TEST(SceneLifecycle, CreationCallsAwakeThenOnEnableAndStartBeforeFirstUpdate) {
  World world;
  Journal journal;
  // Outside a construction block, Awake and OnEnable run within AddComponent, while Start waits
  // for the first frame. Two frames then give one Start and two updates.
  auto* recorder = world.CreateObject("a")->AddComponent<Recorder>(&journal);
  EXPECT_EQ(journal, (Journal{"r.Awake", "r.OnEnable"}));
  world.RunFrames(2);
  EXPECT_EQ(journal, (Journal{"r.Awake", "r.OnEnable", "r.Start"}));
  EXPECT_EQ(recorder->updates, 2);
}

TEST(SceneLifecycle, InactiveObjectIsAwokenButNotEnabledNorStartedUntilActivated) {
  World world;
  Journal journal;
  // Holds the lifecycle calls back until EndConstruction, so the object is already inactive when
  // they are due. Without it AddComponent would call OnEnable before SetActive(false) is reached.
  world.BeginConstruction();
  GameObject* object = world.CreateObject("a");
  auto* recorder = object->AddComponent<Recorder>(&journal);
  object->SetActive(false);
  world.EndConstruction();
  world.RunFrames(3);
  EXPECT_EQ(journal, (Journal{"r.Awake"}));
  EXPECT_EQ(recorder->updates, 0);
  object->SetActive(true);
  world.RunFrames(1);
  EXPECT_EQ(journal, (Journal{"r.Awake", "r.OnEnable", "r.Start"}));
  EXPECT_EQ(recorder->updates, 1);
}

TEST(SceneLifecycle, DeactivatingAnAncestorDisablesDescendantsAndReactivatingEnablesThem) {
  World world;
  Journal journal;
  GameObject* parent = world.CreateObject("parent");
  GameObject* child = world.CreateObject("child", &parent->transform());
  child->AddComponent<Recorder>(&journal, "child");
  // Drops the Awake and OnEnable of the setup, so only the effects of SetActive are compared.
  journal.clear();
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  // The child's own flag is untouched by its parent; only the combined state changed.
  EXPECT_TRUE(child->activeSelf());
  child->SetActive(false);  // already inactive in hierarchy: no second OnDisable
  child->SetActive(true);
  parent->SetActive(true);
  EXPECT_EQ(journal, (Journal{"child.OnDisable", "child.OnEnable"}));
}

TEST(SceneLifecycle, DestroyCallsOnDisableThenOnDestroyAndRemovesAtEndOfFrame) {
  World world;
  Journal journal;
  GameObject* parent = world.CreateObject("parent");
  world.CreateObject("child", &parent->transform())->AddComponent<Recorder>(&journal, "child");
  auto weak = parent->weak();
  journal.clear();
  // The callbacks run at once, but the objects are freed when the frame ends. In between, Alive
  // tells whether an object still counts, not the expiry of the weak pointer.
  world.Destroy(parent);
  EXPECT_EQ(journal, (Journal{"child.OnDisable", "child.OnDestroy"}));
  EXPECT_FALSE(World::Alive(weak));
  EXPECT_FALSE(weak.expired());  // still there until the frame ends
  world.RunFrames(1);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(world.objectCount(), 0);
}

TEST(SceneLifecycle, DisablingOneComponentStopsItsUpdateButNotItsRoutines) {
  World world;
  Journal journal;
  auto* recorder = world.CreateObject("a")->AddComponent<Recorder>(&journal);
  int ticks = 0;
  // Parameters are copied into the coroutine's frame, whereas captures stay in the lambda object,
  // which would then have to outlive the routine.
  auto counting = [](int* ticks) -> Routine {
    for (;;) {
      ++*ticks;
      co_await WaitForFrame();
    }
  };
  recorder->StartCoroutine(counting(&ticks));
  recorder->SetEnabled(false);
  world.RunFrames(3);
  EXPECT_EQ(recorder->updates, 0);
  // One tick runs within StartCoroutine, up to the first co_await, and each of the three frames
  // adds another: 1 + 3 = 4.
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(journal.back(), "r.OnDisable");
}

TEST(SceneTransform, ParentingKeepsOrSetsTheWorldPose) {
  World world;
  GameObject* parent = world.CreateObject("parent");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetEulerAngles({0, 90, 0});
  parent->transform().SetLocalScale(Vector3(2));

  GameObject* kept = world.CreateObject("kept");
  kept->transform().SetPosition({10, 0, 4});
  // The world offset from the parent is (0, 0, 4). Undoing the heading gives (-4, 0, 0), and
  // undoing the scale of 2 gives (-2, 0, 0).
  kept->transform().SetParent(&parent->transform(), true);
  EXPECT_TRUE(Approximately(kept->transform().position(), {10, 0, 4}));
  // Heading 90 turns +z into +x: a world offset of +z is the local -x axis.
  EXPECT_TRUE(Approximately(kept->transform().localPosition(), {-2, 0, 0}));
  EXPECT_TRUE(Approximately(kept->transform().lossyScale(), Vector3(1)));

  GameObject* set = world.CreateObject("set");
  set->transform().SetLocalPosition({1, 0, 0});
  // With false the local values stay and the world pose moves: (1, 0, 0) is scaled to (2, 0, 0),
  // turned to (0, 0, -2), and added to the parent's position.
  set->transform().SetParent(&parent->transform(), false);
  EXPECT_TRUE(Approximately(set->transform().position(), {10, 0, -2}));
  EXPECT_NEAR(set->transform().eulerAngles().y, 90, 1e-3);
  EXPECT_TRUE(Approximately(parent->transform().forward(), {1, 0, 0}));
}

TEST(SceneTransform, EulerAnglesRoundTripForEveryCompassHeadingAndTilts) {
  for (const Vector3 angles : {Vector3(0, 0, 0), Vector3(0, 45, 0), Vector3(0, 135, 0), Vector3(0, 225, 0),
                               Vector3(0, 315, 0), Vector3(30, 180, 0), Vector3(10, 20, 30), Vector3(0, 334, 0)}) {
    // Different angles can describe the same rotation, so the turned forward vectors are compared.
    // The heading must also come back in the same range: 315, not -45.
    const Vector3 back = EulerAngles(Euler(angles));
    EXPECT_TRUE(Approximately(Euler(back) * Vector3(0, 0, 1), Euler(angles) * Vector3(0, 0, 1)))
        << angles.x << "," << angles.y << "," << angles.z;
    EXPECT_NEAR(back.y, angles.y, 1e-2);
  }
}

TEST(SceneTransform, ReparentingUnderOwnDescendantIsRefused) {
  World world;
  GameObject* a = world.CreateObject("a");
  GameObject* b = world.CreateObject("b", &a->transform());
  // Accepting this would close a loop, a under b under a, so both links must stay as they were.
  a->transform().SetParent(&b->transform());
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_EQ(b->transform().parent(), &a->transform());
}

class Marker : public Component {};
class OtherMarker : public Component {};

TEST(SceneQueries, FindSingleOfKindAndComponentsAmongDescendants) {
  World world;
  GameObject* root = world.CreateObject("root");
  GameObject* a = world.CreateObject("a", &root->transform());
  GameObject* b = world.CreateObject("b", &a->transform());
  GameObject* c = world.CreateObject("c", &root->transform());
  auto* ma = a->AddComponent<Marker>();
  auto* mb = b->AddComponent<Marker>();
  auto* mc = c->AddComponent<Marker>();
  c->SetActive(false);
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(), (std::vector<Marker*>{ma, mb}));
  // The order is depth first: b, which sits under a, comes before c, a direct child of root.
  // Passing true adds components on inactive objects.
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(true), (std::vector<Marker*>{ma, mb, mc}));
  EXPECT_EQ(world.FindObjectOfType<Marker>(), ma);
  EXPECT_EQ(world.FindObjectOfType<OtherMarker>(), nullptr);
  // The search starts at the object itself, so b's own marker wins over the one on a.
  EXPECT_EQ(b->GetComponentInParent<Marker>(), mb);
  EXPECT_EQ(root->transform().Find("a/b"), &b->transform());
  EXPECT_EQ(world.Find("c"), nullptr);  // inactive objects are not found by name
}

TEST(SceneTemplates, InstantiateNamesTheCopyAndWiresTheTreeBeforeAwake) {
  World world;
  Journal journal;
  const Template* bus = world.templates().Add({"Bus", [&journal](GameObject& root) {
    root.AddComponent<Recorder>(&journal, "body");
    GameObject* seat = root.world().CreateObject("Seat", &root.transform());
    seat->AddComponent<Recorder>(&journal, "seat");
    EXPECT_TRUE(journal.empty());  // nothing runs while the tree is built
  }});
  GameObject* copy = world.Instantiate(*bus);
  EXPECT_EQ(copy->name, "Bus(Clone)");
  // The calls run in two passes over the finished tree: both Awakes come before the first
  // OnEnable.
  EXPECT_EQ(journal, (Journal{"body.Awake", "seat.Awake", "body.OnEnable", "seat.OnEnable"}));
  EXPECT_NE(copy->transform().Find("Seat"), nullptr);
  EXPECT_EQ(bus->world, &world);
}

TEST(SceneLoads, UnloadDestroysEverythingButTheSurvivorsAndTheirChildren) {
  World world;
  GameObject* keeper = world.CreateObject("AudioManager");
  GameObject* keptChild = world.CreateObject("channel", &keeper->transform());
  world.DontDestroyOnLoad(keeper);
  GameObject* scene = world.CreateObject("Lot");
  world.DontDestroyOnLoad(keptChild);  // only roots can be kept: refused
  auto sceneWeak = scene->weak();
  // Unlike Destroy, this frees the objects without waiting for a frame to end.
  world.DestroySceneObjects();
  EXPECT_TRUE(sceneWeak.expired());
  EXPECT_EQ(world.Find("AudioManager"), keeper);
  // The child's own registration was refused; it survives through its root.
  EXPECT_TRUE(world.SurvivesSceneLoad(*keptChild));
  EXPECT_EQ(world.objectCount(), 2);
}

}  // namespace
}  // namespace curb
