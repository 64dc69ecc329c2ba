/*
 * Checks materials and cameras as seen from game code, without drawing anything. Materials are
 * shared pointers that several renderers may hold, and Clone is the way to change one renderer's
 * look alone. The camera tests turn screen points into world rays and back, with the screen size
 * passed in on each call, and check which camera Main picks.
 */
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderers.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

TEST(RenderMaterial, CloneIsIndependentOfTheSharedMaterial) {
  World world;
  auto shared = std::make_shared<Material>("CarRed", Color{1, 0, 0, 1});
  shared->SetFloat("_DiscardFactor", -2);
  auto* first = world.CreateObject("Car1")->AddComponent<MeshRenderer>();
  auto* second = world.CreateObject("Car2")->AddComponent<MeshRenderer>();
  first->SetMaterial(shared);
  second->SetMaterial(shared);

  // Clone, change, then assign: a write to the shared object itself would show on both cars.
  auto copy = first->sharedMaterial()->Clone();
  copy->SetFloat("_DiscardFactor", -0.6f);
  copy->color.g = 1;
  first->SetMaterial(copy);

  EXPECT_FLOAT_EQ(first->material()->GetFloat("_DiscardFactor"), -0.6f);
  EXPECT_FLOAT_EQ(second->material()->GetFloat("_DiscardFactor"), -2);
  EXPECT_EQ(shared->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(copy->name, "CarRed");
  // Compares pointers, so second must still hold the very same material, not an equal copy.
  EXPECT_EQ(second->sharedMaterial(), shared);
  EXPECT_FALSE(shared->HasFloat("_Other"));
  // A name that was never set gives the caller's fallback, 7 here.
  EXPECT_FLOAT_EQ(shared->GetFloat("_Other", 7), 7);
}

TEST(RenderCamera, RayThroughTheScreenCentreIsTheCameraForward) {
  World world;
  GameObject* object = world.CreateObject("Camera");
  object->transform().SetPosition(Vector3(3, 12, -8));
  object->transform().SetEulerAngles(Vector3(40, 25, 0));
  auto* camera = object->AddComponent<Camera>();
  const Vector2 screen(1080, 1920);
  // Half of 1080 by 1920 is the pixel (540, 960), the middle of a portrait screen.
  const Ray ray = camera->ScreenPointToRay(screen * 0.5f, screen);
  EXPECT_TRUE(Approximately(ray.direction, object->transform().forward()));
  // The ray starts nearClip ahead of the camera position, not at the position itself.
  EXPECT_TRUE(Approximately(ray.origin, object->transform().position() + ray.direction * camera->nearClip));
}

TEST(RenderCamera, ScreenPointsRoundTripThroughTheWorld) {
  World world;
  GameObject* object = world.CreateObject("Camera");
  object->transform().SetPosition(Vector3(0, 20, -15));
  object->transform().SetEulerAngles(Vector3(50, 0, 0));
  auto* camera = object->AddComponent<Camera>();
  camera->fieldOfView = 27.1f;
  const Vector2 screen(1080, 1920);
  for (const Vector2 point : {Vector2(0, 0), Vector2(1079, 5), Vector2(200, 1700), Vector2(540, 960)}) {
    SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
    const Ray ray = camera->ScreenPointToRay(point, screen);
    // Any distance along the ray must land on the same pixel; 30 is one sample, and the positive z
    // below confirms that it lies in front of the camera.
    const Vector3 projected = camera->WorldToScreenPoint(ray.GetPoint(30), screen);
    EXPECT_NEAR(projected.x, point.x, 0.05f);
    EXPECT_NEAR(projected.y, point.y, 0.05f);
    EXPECT_GT(projected.z, 0);
  }
  // Top of the screen looks further up than the bottom (y down on screen).
  EXPECT_GT(camera->ScreenPointToRay({540, 0}, screen).direction.y,
            camera->ScreenPointToRay({540, 1919}, screen).direction.y);
}

TEST(RenderCamera, MainPrefersTheTaggedActiveEnabledCamera) {
  World world;
  EXPECT_EQ(Camera::Main(world), nullptr);
  auto* plain = world.CreateObject("Plain")->AddComponent<Camera>();
  // With no tagged camera, an untagged one is good enough.
  EXPECT_EQ(Camera::Main(world), plain);
  GameObject* tagged = world.CreateObject("Tagged");
  tagged->tag = "MainCamera";
  auto* main = tagged->AddComponent<Camera>();
  // Plain was created first, so taking the first camera found would fail here.
  EXPECT_EQ(Camera::Main(world), main);
  // A disabled camera loses its claim despite the tag, and the choice falls back to Plain.
  main->SetEnabled(false);
  EXPECT_EQ(Camera::Main(world), plain);
}

}  // namespace
}  // namespace curb
