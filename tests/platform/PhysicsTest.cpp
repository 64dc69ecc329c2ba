/*
 * Checks ray, sphere-overlap, sphere-check and box-cast queries against geometry worked out by
 * hand. A fixture builds colliders on game objects in its own World, and the tests query the
 * physics of that world directly, often right after a change and with no frame in between. Ticks
 * appear where a test needs a frame to pass, such as to free destroyed objects. Order counts as
 * well as membership: equal ray distances go to the collider made first, overlap lists are
 * compared in creation order, and sweeps list hits by distance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

// Absolute slack for computed points, normals and distances. It is wider than the 1e-3 steps in
// the CheckSphere table, which works because those cases compare only yes or no.
constexpr float kTolerance = 2e-3f;

class PhysicsTest : public ::testing::Test {
 protected:
  // Size is the full edge length, not the half extent: a box of size 1 at x = 2 has its faces at
  // 1.5 and 2.5. Position is local, so under a parent it is offset, turned and scaled with that
  // parent.
  BoxCollider* Box(const char* name, const Vector3& position, const Vector3& size = Vector3(1),
                   Transform* parent = nullptr) {
    GameObject* object = world.CreateObject(name, parent);
    object->transform().SetLocalPosition(position);
    BoxCollider* box = object->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
  }

  // The object gets no parent, so the local position is also the world position.
  SphereCollider* Sphere(const char* name, const Vector3& position, float radius) {
    GameObject* object = world.CreateObject(name);
    object->transform().SetLocalPosition(position);
    SphereCollider* sphere = object->AddComponent<SphereCollider>();
    sphere->SetRadius(radius);
    return sphere;
  }

  // What a ray along +x from x = -10 hits, or null.
  Collider* CastAlongX(const Vector3& from = Vector3(-10, 0, 0), float maxDistance = 100) {
    RaycastHit hit;
    // The collider is read only after a reported hit, so a miss always comes out as null.
    return physics().Raycast(from, Vector3(1, 0, 0), hit, maxDistance) ? hit.collider : nullptr;
  }

  Physics& physics() { return world.physics(); }

  World world;
};

TEST_F(PhysicsTest, RayReportsTheNearestColliderWithPointNormalAndDistance) {
  // Far is registered before near, so a query that returned the first collider it met, and not the
  // closest, would fail here.
  BoxCollider* far = Box("far", Vector3(6, 0, 0));
  BoxCollider* near = Box("near", Vector3(2, 0, 0));

  RaycastHit hit;
  // Unnormalised direction: the distance is still in world units.
  ASSERT_TRUE(physics().Raycast(Vector3(-3, 0, 0), Vector3(4, 0, 0), hit));
  EXPECT_EQ(hit.collider, near);
  EXPECT_EQ(&hit.gameObject(), &near->gameObject());
  EXPECT_EQ(&hit.transform(), &near->transform());
  // The near face is at 2 - 0.5 = 1.5, which is 4.5 from x = -3. Counted in lengths of the given
  // direction it would be 4.5 / 4 = 1.125.
  EXPECT_NEAR(hit.distance, 4.5f, kTolerance);
  EXPECT_TRUE(Approximately(hit.point, Vector3(1.5f, 0, 0), kTolerance));
  EXPECT_TRUE(Approximately(hit.normal, Vector3(-1, 0, 0), kTolerance));

  // From the other side the far box is the nearest one.
  ASSERT_TRUE(physics().Raycast(Vector3(20, 0, 0), Vector3(-1, 0, 0), hit));
  EXPECT_EQ(hit.collider, far);
  // Coming from x = 20 the first face is at 6 + 0.5 = 6.5, so the distance is 13.5.
  EXPECT_NEAR(hit.distance, 13.5f, kTolerance);
}

TEST_F(PhysicsTest, EqualDistancesGoToTheColliderRegisteredFirst) {
  BoxCollider* first = Box("first", Vector3(2, 0, 0));
  Box("second", Vector3(2, 0, 0));
  Box("third", Vector3(2, 0, 0));
  // All three boxes are met at the same distance of 11.5. Asking repeatedly also checks that the
  // tie is settled the same way on each query.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CastAlongX(), first);
}

TEST_F(PhysicsTest, RayStopsAtMaxDistance) {
  // The face nearest the origin is at x = 4.5.
  Box("box", Vector3(5, 0, 0));
  // The limits lie 0.05 either side of the face at 4.5. Zero and negative limits must miss;
  // neither may be taken to mean an unlimited ray.
  const struct {
    float maxDistance;
    bool hits;
  } cases[] = {{4.55f, true}, {4.45f, false}, {0.0f, false}, {-1.0f, false}};
  for (const auto& c : cases) {
    RaycastHit hit;
    EXPECT_EQ(physics().Raycast(Vector3(0), Vector3(1, 0, 0), hit, c.maxDistance), c.hits) << c.maxDistance;
  }
}

TEST_F(PhysicsTest, RayMeetsTheFacesOfARotatedBox) {
  // A 2 x 2 x 2 box turned 45 degrees about y: a diamond |x| + |z| <= sqrt 2 seen from above.
  BoxCollider* box = Box("rotated", Vector3(0), Vector3(2));
  box->transform().SetLocalRotation(Euler(0, 45, 0));
  // Distance from the centre to a turned corner: the half edge is 1, so the corner lies sqrt(1 +
  // 1) out along x and z.
  const float root2 = std::sqrt(2.0f);

  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(Vector3(-10, 0, 0.5f), Vector3(1, 0, 0), hit));
  // On the line z = 0.5 the diamond starts at x = -(root2 - 0.5), about -0.914. The face met there
  // looks towards -x and +z, hence the normal below.
  EXPECT_TRUE(Approximately(hit.point, Vector3(0.5f - root2, 0, 0.5f), kTolerance));
  EXPECT_TRUE(Approximately(hit.normal, Vector3(-1, 0, 1) / root2, kTolerance));
  // Right by the corner the face is still flat.
  ASSERT_TRUE(physics().Raycast(Vector3(-10, 0, 1.4f), Vector3(1, 0, 0), hit));
  // Here the face is at 1.4 - 1.4142, about -0.014. A corner rounded by 0.04 would end near z =
  // 1.398, and the ray would miss it altogether.
  EXPECT_NEAR(hit.point.x, 1.4f - root2, kTolerance);

  // Straight down: (0.9, 0.9) lies on the unturned box's top but outside the diamond.
  EXPECT_FALSE(physics().Raycast(Vector3(0.9f, 10, 0.9f), Vector3(0, -1, 0), hit));
  ASSERT_TRUE(physics().Raycast(Vector3(0.6f, 10, 0.6f), Vector3(0, -1, 0), hit));
  // 0.6 + 0.6 = 1.2 is less than 1.414, so this ray does land on the diamond. The top is at y = 1,
  // which is 9 below the start.
  EXPECT_NEAR(hit.distance, 9.0f, kTolerance);
}

TEST_F(PhysicsTest, RayFromInsideAColliderSeesPastIt) {
  BoxCollider* body = Box("body", Vector3(0), Vector3(2, 1, 4));
  BoxCollider* ahead = Box("ahead", Vector3(0, 0, 3));

  RaycastHit hit;
  // The start is inside the body, whose end at z = 2 is only 0.5 away and must not be reported.
  // The box ahead begins at z = 2.5, a distance of 1.0 and so within the limit of 1.2.
  ASSERT_TRUE(physics().Raycast(Vector3(0, 0, 1.5f), Vector3(0, 0, 1), hit, 1.2f));
  EXPECT_EQ(hit.collider, ahead);
  EXPECT_NEAR(hit.distance, 1.0f, kTolerance);
  // Nothing else ahead: the body is not reported either.
  ahead->gameObject().SetActive(false);
  EXPECT_FALSE(physics().Raycast(Vector3(0, 0, 1.5f), Vector3(0, 0, 1), hit));
  // The body is still hit from outside.
  ASSERT_TRUE(physics().Raycast(Vector3(0, 0, -5), Vector3(0, 0, 1), hit));
  EXPECT_EQ(hit.collider, body);
}

TEST_F(PhysicsTest, LayerMasksDecideWhatRaysSee) {
  BoxCollider* ignored = Box("ignored", Vector3(2, 0, 0));
  ignored->gameObject().layer = Layers::IgnoreRaycast;
  BoxCollider* behind = Box("behind", Vector3(6, 0, 0));

  EXPECT_EQ(CastAlongX(), behind);
  RaycastHit hit;
  // The mask holds one bit per layer number, so shifting 1 by a layer selects that layer alone.
  // The default mask used by CastAlongX leaves IgnoreRaycast out.
  ASSERT_TRUE(physics().Raycast(Vector3(-10, 0, 0), Vector3(1, 0, 0), hit, 100, 1u << Layers::IgnoreRaycast));
  EXPECT_EQ(hit.collider, ignored);
  // The layer is read at query time: moving the object back to Default is seen at once.
  ignored->gameObject().layer = Layers::Default;
  EXPECT_EQ(CastAlongX(), ignored);
  EXPECT_FALSE(physics().Raycast(Vector3(-10, 0, 0), Vector3(1, 0, 0), hit, 100, 1u << Layers::UI));
}

TEST_F(PhysicsTest, InactiveAndDisabledCollidersAreNotHit) {
  GameObject* parent = world.CreateObject("parent");
  BoxCollider* box = Box("box", Vector3(2, 0, 0), Vector3(1), &parent->transform());
  ASSERT_EQ(physics().colliderCount(), 1);

  box->gameObject().SetActive(false);
  EXPECT_EQ(CastAlongX(), nullptr);
  // An inactive object's collider leaves the count as well as the query results, so the count
  // tells how many colliders are registered now, not how many exist.
  EXPECT_EQ(physics().colliderCount(), 0);
  box->gameObject().SetActive(true);
  EXPECT_EQ(CastAlongX(), box);

  // Only the parent is switched off. The box's own object was left active, so the query has to
  // respect the state of its ancestors.
  parent->SetActive(false);
  EXPECT_EQ(CastAlongX(), nullptr);
  EXPECT_TRUE(physics().OverlapSphere(Vector3(2, 0, 0), 1).empty());
  parent->SetActive(true);

  // Disabling the component hides the collider while its object stays active, which is a separate
  // path from SetActive.
  box->SetEnabled(false);
  EXPECT_EQ(CastAlongX(), nullptr);
  box->SetEnabled(true);
  EXPECT_EQ(CastAlongX(), box);
}

TEST_F(PhysicsTest, CollidersFollowMovesAndShapeChangesWithinTheFrame) {
  GameObject* parent = world.CreateObject("parent");
  BoxCollider* box = Box("box", Vector3(2, 0, 0), Vector3(1), &parent->transform());
  world.Tick(1.0f / 60);  // synced once, then moved without another frame
  RaycastHit hit;

  // The box is at local (2, 0, 0), so it now spans z from 4.5 to 5.5: the old line at z = 0
  // misses, and the one at z = 5 meets the face at x = 1.5 after 11.5.
  parent->transform().SetPosition(Vector3(0, 0, 5));
  EXPECT_FALSE(physics().Raycast(Vector3(-10, 0, 0), Vector3(1, 0, 0), hit));
  ASSERT_TRUE(physics().Raycast(Vector3(-10, 0, 5), Vector3(1, 0, 0), hit));
  EXPECT_NEAR(hit.distance, 11.5f, kTolerance);

  // A width of 3 around x = 2 puts the near face at 0.5, so the distance from -10 shrinks to 10.5.
  box->SetSize(Vector3(3, 1, 1));
  ASSERT_TRUE(physics().Raycast(Vector3(-10, 0, 5), Vector3(1, 0, 0), hit));
  EXPECT_NEAR(hit.distance, 10.5f, kTolerance);

  // The centre offset adds to the object's position: 5 + 2 puts the box between z = 6.5 and 7.5,
  // out of the way of the ray at z = 5.
  box->SetCenter(Vector3(0, 0, 2));
  EXPECT_FALSE(physics().Raycast(Vector3(-10, 0, 5), Vector3(1, 0, 0), hit));
  ASSERT_TRUE(physics().Raycast(Vector3(-10, 0, 7), Vector3(1, 0, 0), hit));
  EXPECT_EQ(hit.collider, box);

  SphereCollider* ball = Sphere("ball", Vector3(0, 10, 0), 1);
  world.Tick(1.0f / 60);
  ball->SetRadius(2);
  // The query sphere reaches down to y = 11.5. With radius 1 the ball ended at y = 11 and would be
  // missed; with radius 2 it ends at 12 and is found.
  EXPECT_EQ(physics().OverlapSphere(Vector3(0, 12.5f, 0), 1).size(), 1u);
}

TEST_F(PhysicsTest, ScaledParentScalesTheColliders) {
  GameObject* parent = world.CreateObject("parent");
  parent->transform().SetLocalScale(Vector3(2, 1, 1));
  BoxCollider* box = Box("box", Vector3(0), Vector3(1), &parent->transform());

  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(Vector3(-10, 0, 0), Vector3(1, 0, 0), hit));
  // The parent's x scale of 2 doubles the half extent of 0.5 to 1. Along z the scale is 1, so the
  // next ray still meets the box at -0.5.
  EXPECT_NEAR(hit.point.x, -1.0f, kTolerance);
  ASSERT_TRUE(physics().Raycast(Vector3(0, 0, -10), Vector3(0, 0, 1), hit));
  EXPECT_NEAR(hit.point.z, -0.5f, kTolerance);

  // The centre offset is local too: scaled with the object.
  box->SetCenter(Vector3(1, 0, 0));
  ASSERT_TRUE(physics().Raycast(Vector3(-10, 0, 0), Vector3(1, 0, 0), hit));
  // The offset of 1 becomes 2 in the world, and taking off the half extent of 1 leaves the near
  // face at x = 1.
  EXPECT_NEAR(hit.point.x, 1.0f, kTolerance);

  // A sphere takes the largest axis.
  GameObject* holder = world.CreateObject("holder", &parent->transform());
  holder->transform().SetLocalPosition(Vector3(0, 10, 0));
  holder->AddComponent<SphereCollider>()->SetRadius(1);
  ASSERT_TRUE(physics().Raycast(Vector3(0, 10, -10), Vector3(0, 0, 1), hit));
  // The radius becomes 1 * max(2, 1, 1) = 2, even along z where the scale is 1. Scaling per axis
  // would give -1 here.
  EXPECT_NEAR(hit.point.z, -2.0f, kTolerance);
}

TEST_F(PhysicsTest, OverlapSphereFindsExactlyTheTouchedShapes) {
  // Diamond |x| + |z| <= sqrt 2 from above; its bounding box reaches x, z = +-sqrt 2.
  BoxCollider* rotated = Box("rotated", Vector3(0), Vector3(2));
  rotated->transform().SetLocalRotation(Euler(0, 45, 0));
  BoxCollider* aside = Box("aside", Vector3(3, 0, 0));
  SphereCollider* ball = Sphere("ball", Vector3(0, 0, 3), 0.5f);
  // Unit normal of one turned face, which lies 1 from the centre. Centres placed along it make the
  // gap easy to read: 1.2 - 0.25 = 0.95 reaches the face, 1.3 - 0.25 = 1.05 does not.
  const Vector3 faceNormal = Vector3(1, 0, 1) / std::sqrt(2.0f);

  const struct {
    const char* what;
    Vector3 center;
    float radius;
    // Compared as a list, so the order counts: rotated, aside, ball, as they were created. The
    // sphere at z = 1.95 with radius 0.6 touches both neighbours, being 0.536 from the box's
    // corner at 1.414 and 0.55 from the ball's surface at 2.5.
    std::vector<Collider*> expected;
  } cases[] = {
      {"inside the bounding box corner only", Vector3(1.3f, 0, 1.3f), 0.3f, {}},
      {"reaches the rotated face", faceNormal * 1.2f, 0.25f, {rotated}},
      {"falls short of the rotated face", faceNormal * 1.3f, 0.25f, {}},
      {"inside the box", Vector3(0.2f, 0, 0), 0.1f, {rotated}},
      {"touches box and sphere", Vector3(0, 0, 1.95f), 0.6f, {rotated, ball}},
      {"spans all three", Vector3(0), 4.0f, {rotated, aside, ball}},
      {"touches nothing", Vector3(-5, 0, -5), 1.0f, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(physics().OverlapSphere(c.center, c.radius), c.expected) << c.what;

  aside->gameObject().layer = Layers::IgnoreRaycast;
  EXPECT_EQ(physics().OverlapSphere(Vector3(0), 4.0f, Layers::DefaultRaycastMask),
            (std::vector<Collider*>{rotated, ball}));
}

// "A road within reach" is asked with CheckSphere; it must give the contact
// test's answer everywhere, its edges rounded by the margin included (an
// exact box would reach about 3 cm further at a corner).
TEST_F(PhysicsTest, CheckSphereAnswersAsTheContactTestDoesAtEveryBoundary) {
  constexpr float kReach = 1.2f, kMargin = 0.04f;  // a vehicle's reach; Bullet's box margin
  // A road as the lot has them, and one turned 30 degrees, far apart.
  BoxCollider* straight = Box("straight", Vector3(0), Vector3(31, 1, 2.5f));
  BoxCollider* turned = Box("turned", Vector3(60, 0, 0), Vector3(31, 1, 2.5f));
  turned->transform().SetLocalRotation(Euler(0, 30, 0));
  for (BoxCollider* road : {straight, turned}) road->gameObject().tag = "Road";
  // Not a road: found by the overlap, never by the road check.
  Box("car", Vector3(0, 0, -6), Vector3(1, 1, 2));

  const Vector3 half(15.5f, 0.5f, 1.25f);
  // From the rounded corner's centre, along the diagonal, the reach ends at kReach + kMargin.
  const Vector3 diagonal = glm::normalize(Vector3(1, 1, 1));
  // Centre of the rounding at one corner, pulled in by the margin on each axis to (15.46, 0.46,
  // 1.21). Points within 1.2 + 0.04 = 1.24 of it along the diagonal are in reach.
  const Vector3 roundedCorner = half - Vector3(kMargin);
  const Vector3 across = glm::normalize(Vector3(1, 0, 1));
  const Vector3 roundedEdge(half.x - kMargin, 0, half.z - kMargin);
  // The case beyond the rounded corner sits 1.19 from the sharp corner, so an exact box would
  // accept it. From the rounding's centre it is 1.19 + 0.04 * sqrt 3, about 1.259, which is more
  // than 1.24. A gap of exactly the reach counts as near.
  const struct {
    const char* what;
    Vector3 local;  // in the road's own frame
    bool near;      // a road within reach
  } cases[] = {
      {"on the face, exactly at the reach", Vector3(0, 0, half.z + kReach), true},
      {"just inside the reach of a face", Vector3(3, 0, half.z + kReach - 1e-3f), true},
      {"just outside the reach of a face", Vector3(3, 0, half.z + kReach + 1e-3f), false},
      {"beyond the end of the road", Vector3(half.x + kReach + 1e-3f, 0, 0), false},
      {"over the end of the road", Vector3(half.x + kReach - 1e-3f, 0, 0), true},
      {"above the road", Vector3(-7, half.y + kReach - 1e-3f, 0), true},
      {"inside the road", Vector3(2, 0, 0.5f), true},
      {"just inside the rounded corner's reach", roundedCorner + diagonal * (kReach + kMargin - 1e-3f), true},
      {"just outside the rounded corner's reach", roundedCorner + diagonal * (kReach + kMargin + 1e-3f), false},
      {"within an exact box's reach, beyond the rounded corner's", half + diagonal * (kReach - 1e-2f), false},
      {"just inside the rounded edge's reach", roundedEdge + across * (kReach + kMargin - 1e-3f), true},
      {"just outside the rounded edge's reach", roundedEdge + across * (kReach + kMargin + 1e-3f), false},
      {"beside the vehicle that is no road", Vector3(0, 0, -6 + 1.5f), false},
  };
  for (BoxCollider* road : {straight, turned}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (road == turned ? ", turned road" : ""));
      // Cases are given in the road's own frame and carried into the world here, so one table
      // serves both the straight and the turned road.
      const Vector3 at = road->transform().TransformPoint(c.local);
      bool contact = false;
      for (Collider* found : physics().OverlapSphere(at, kReach))
        contact = contact || found->gameObject().CompareTag("Road");
      // The expected value is held against the overlap first and the direct check second, so a
      // failure shows which of the two is off.
      EXPECT_EQ(contact, c.near) << "the contact test";
      EXPECT_EQ(physics().CheckSphere(at, kReach, "Road"), c.near) << "the closed form";
    }
  }
  // Layers and tags filter as OverlapSphere's do; a sphere collider counts by its radius.
  straight->gameObject().layer = Layers::IgnoreRaycast;
  // The point is inside the straight road, now on a masked layer, and the turned road is about 60
  // away. Without a mask the next call finds the straight road again.
  EXPECT_FALSE(physics().CheckSphere(Vector3(0), kReach, "Road", Layers::DefaultRaycastMask));
  EXPECT_TRUE(physics().CheckSphere(Vector3(0), kReach, "Road"));
  Sphere("ball", Vector3(0, 0, 20), 0.5f)->gameObject().tag = "Road";
  // The ball's surface is at 20.5, so the reach ends at z = 21.7. The two checks stand 1 mm either
  // side of that, with no margin added for a sphere.
  EXPECT_TRUE(physics().CheckSphere(Vector3(0, 0, 20 + 0.5f + kReach - 1e-3f), kReach, "Road"));
  EXPECT_FALSE(physics().CheckSphere(Vector3(0, 0, 20 + 0.5f + kReach + 1e-3f), kReach, "Road"));
}

TEST_F(PhysicsTest, BoxCastMeetsWhatTheWholeBoxSweepsAndReportsWhereItTouches) {
  // A 2 x 1 x 2 box at the origin sweeps along +x towards unit boxes at x = 5:
  // their near faces are at 4.5, so the box touches after 3.5.
  const Vector3 half(1, 0.5f, 1);
  const struct {
    const char* what;
    Vector3 at;
    Vector3 size;
    float yaw;
    bool hits;
    // How far the box travels before it touches. For the turned obstacle the corner is at 5 -
    // 0.7071 = 4.2929, less the sweeping half width of 1, giving 3.2929. An overlap at the start
    // gives 0, and faces that merely slide along each other are no hit.
    float distance;
  } cases[] = {
      {"straight ahead", Vector3(5, 0, 0), Vector3(1), 0, true, 3.5f},
      {"overlapping half the width", Vector3(5, 0, 1.0f), Vector3(1), 0, true, 3.5f},
      {"beside the box, faces touching", Vector3(5, 0, 1.5f), Vector3(1), 0, false, 0},
      {"just clear", Vector3(5, 0, 1.6f), Vector3(1), 0, false, 0},
      {"turned 45 degrees, met at its corner", Vector3(5, 0, 0), Vector3(1), 45, true, 5 - 0.70710678f - 1},
      {"beyond the distance", Vector3(12, 0, 0), Vector3(1), 0, false, 0},
      {"behind", Vector3(-5, 0, 0), Vector3(1), 0, false, 0},
      {"overlapping at the start", Vector3(1.2f, 0, 0), Vector3(1), 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BoxCollider* box = Box("obstacle", c.at, c.size);
    box->transform().SetLocalRotation(Euler(0, c.yaw, 0));
    RaycastHit hit;
    // The direction has length 2, yet both the distance and the limit of 8 are in world units: the
    // obstacle at x = 12 would be touched after 10.5 and so is out of range.
    EXPECT_EQ(physics().BoxCast(Vector3(0), half, Identity(), Vector3(2, 0, 0), hit, 8), c.hits);
    if (c.hits) {
      EXPECT_EQ(hit.collider, box);
      EXPECT_NEAR(hit.distance, c.distance, kTolerance);
      // The reported point is the sweeping box's centre at the moment of touch, not the place of
      // contact: straight ahead it is x = 3.5, while the surfaces meet at 4.5.
      EXPECT_TRUE(Approximately(hit.point, Vector3(c.distance, 0, 0), kTolerance));
    }
    // Clears the obstacle and lets a frame pass to free it, so each case starts with an empty
    // world.
    world.Destroy(&box->gameObject());
    world.Tick(1.0f / 60);
  }
}

TEST_F(PhysicsTest, BoxCastSkipsItsOwnColliderAndListsEveryHitNearestFirst) {
  BoxCollider* self = Box("self", Vector3(0), Vector3(2, 1, 2));
  // Far and near are offset to opposite sides, covering z from 0.3 to 1.3 and -1.3 to -0.3. A ray
  // along the middle would pass between them; only the width of the box meets them.
  BoxCollider* far = Box("far", Vector3(9, 0, 0.8f));
  BoxCollider* near = Box("near", Vector3(4, 0, -0.8f));
  SphereCollider* ball = Sphere("ball", Vector3(6.5f, 0, 0), 0.5f);
  // At x = 3 this box would be the first one met if the default mask let its layer through.
  Box("hidden", Vector3(3, 0, 0))->gameObject().layer = Layers::IgnoreRaycast;
  const Vector3 half(1, 0.5f, 1);

  RaycastHit hit;
  ASSERT_TRUE(physics().BoxCast(Vector3(0), half, Identity(), Vector3(1, 0, 0), hit, 20, self));
  EXPECT_EQ(hit.collider, near);
  const std::vector<RaycastHit> hits = physics().BoxCastAll(Vector3(0), half, Identity(), Vector3(1, 0, 0), 20, self);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, near);
  EXPECT_EQ(hits[1].collider, ball);
  // Touch distances are 4 - 0.5 - 1 = 2.5 for near, 6.5 - 0.5 - 1 = 5 for the ball and 9 - 0.5 - 1
  // = 7.5 for far, which differs from the order of creation.
  EXPECT_NEAR(hits[1].distance, 5.0f, kTolerance);
  EXPECT_EQ(hits[2].collider, far);
  // Without the skip the box stands inside its own collider.
  ASSERT_TRUE(physics().BoxCast(Vector3(0), half, Identity(), Vector3(1, 0, 0), hit, 20));
  EXPECT_EQ(hit.collider, self);
  EXPECT_EQ(hit.distance, 0.0f);

  LogCapture log;
  // A zero direction gives no way to sweep, so the call must return false and log exactly one
  // line.
  EXPECT_FALSE(physics().BoxCast(Vector3(0), half, Identity(), Vector3(0), hit, 20, self));
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(PhysicsTest, DestroyingARegisteredObjectIsSafe) {
  BoxCollider* doomed = Box("doomed", Vector3(2, 0, 0));
  BoxCollider* behind = Box("behind", Vector3(6, 0, 0));
  GameObject* parent = world.CreateObject("parent");
  Box("child", Vector3(0, 0, 5), Vector3(1), &parent->transform());
  ASSERT_EQ(physics().colliderCount(), 3);

  world.Destroy(&doomed->gameObject());
  // Destroying the parent takes its child's collider along. Of the three registered, only the one
  // behind is left after the tick.
  world.Destroy(parent);
  // Gone from queries at once, freed at the end of the frame.
  EXPECT_EQ(CastAlongX(), behind);
  EXPECT_EQ(physics().OverlapSphere(Vector3(0, 0, 5), 1), std::vector<Collider*>{});
  world.Tick(1.0f / 60);
  EXPECT_EQ(physics().colliderCount(), 1);
  EXPECT_EQ(CastAlongX(), behind);
  // The world itself goes with a collider still registered.
}

TEST_F(PhysicsTest, BadQueriesLogAndFindNothing) {
  Box("box", Vector3(0));
  LogCapture log;
  RaycastHit hit;
  EXPECT_FALSE(physics().Raycast(Vector3(-5, 0, 0), Vector3(0), hit));
  EXPECT_TRUE(physics().OverlapSphere(Vector3(0), -1).empty());
  EXPECT_FALSE(physics().CheckSphere(Vector3(0), -1, "Untagged"));
  // One line for each of the three bad calls. The valid ray afterwards shows that a refused query
  // leaves the physics usable.
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_TRUE(physics().Raycast(Vector3(-5, 0, 0), Vector3(1, 0, 0), hit));
}

}  // namespace
}  // namespace curb
