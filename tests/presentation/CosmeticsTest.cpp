// The small scene cosmetics: the camera fitted to the screen, objects turned
// to the camera, click sounds, the animation helpers, the materials a scene
// sets, and the level scene carrying them all.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/PlatformComponents.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "presentation/ButtonClickTools.h"
#include "presentation/CameraManager.h"
#include "presentation/PresentationReaders.h"
#include "presentation/FaceCamera.h"
#include "presentation/FewTools.h"
#include "presentation/MaterialManager.h"
#include "tests/run/LevelFixture.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

// The aspect here is height over width. For 1080 by 1920 it is 1.778, so the angle is (1.778 *
// 2.56 + 0.47) * 5.4, about 27.1; a square screen gives 3.03 * 5.4 = 16.362.
TEST(CameraFit, TheFieldOfViewGrowsWithTheScreensAspect) {
  EXPECT_NEAR(CameraManager::FieldOfView({1080, 1920}), 27.1f, 0.05f);
  EXPECT_FLOAT_EQ(CameraManager::FieldOfView({1080, 1920}), (1920.0f / 1080.0f * 2.56f + 0.47f) * 5.4f);
  EXPECT_NEAR(CameraManager::FieldOfView({1000, 1000}), 16.362f, 1e-3f);
  // A screen without width has no aspect, and the answer is 0 instead of the result of a division
  // by zero.
  EXPECT_EQ(CameraManager::FieldOfView({0, 1920}), 0);

  World world;
  GameObject* eye = world.CreateObject("Main Camera");
  eye->tag = "MainCamera";
  Camera* camera = eye->AddComponent<Camera>();
  world.CreateObject("CameraManager")->AddComponent<CameraManager>();
  world.RunFrames(1);
  EXPECT_FLOAT_EQ(camera->fieldOfView, CameraManager::FieldOfView(world.ui().screenSize()));
}

TEST(FaceCameraTest, TurnsOnceInTheGroundPlaneTowardsTheCamera) {
  World world;
  GameObject* eye = world.CreateObject("Main Camera");
  eye->tag = "MainCamera";
  eye->AddComponent<Camera>();
  // Seen from the sign at the origin the camera is at (10, 30, 0). Dropping the height leaves (10,
  // 0, 0), hence the expected forward of (1, 0, 0).
  eye->transform().SetPosition({10, 30, 0});

  GameObject* sign = world.CreateObject("Sign");
  sign->AddComponent<FaceCamera>();
  GameObject* below = world.CreateObject("Below");
  below->transform().SetPosition({10, 0, 0});
  // This object is right under the camera, so nothing is left of the direction once the height is
  // dropped. It starts at 45 degrees so that a reset to 0 would be noticed.
  below->transform().SetLocalEulerAngles({0, 45, 0});
  below->AddComponent<FaceCamera>();
  world.RunFrames(1);

  EXPECT_TRUE(Approximately(sign->transform().forward(), Vector3(1, 0, 0))) << "level, pointing at the camera";
  EXPECT_TRUE(Approximately(below->transform().eulerAngles(), Vector3(0, 45, 0))) << "straight below: unchanged";

  // The camera is now on the opposite side: a sign that kept following it would end up facing (-1,
  // 0, 0).
  eye->transform().SetPosition({-10, 30, 0});
  world.RunFrames(1);
  EXPECT_TRUE(Approximately(sign->transform().forward(), Vector3(1, 0, 0))) << "applied once";
}

TEST(FaceCameraTest, PrefersItsTargetCamera) {
  World world;
  GameObject* main = world.CreateObject("Main Camera");
  main->tag = "MainCamera";
  main->AddComponent<Camera>();
  // The two cameras lie in different directions, so the result tells which was used: this one
  // would give (0, 0, 1), the side camera gives (-1, 0, 0).
  main->transform().SetPosition({0, 5, 10});
  GameObject* other = world.CreateObject("Side Camera");
  Camera* side = other->AddComponent<Camera>();
  other->transform().SetPosition({-10, 5, 0});
  // The target has to be set before the first frame, because the turn is made only once.
  world.CreateObject("Sign")->AddComponent<FaceCamera>()->targetCamera = side;
  world.RunFrames(1);
  EXPECT_TRUE(Approximately(world.Find("Sign")->transform().forward(), Vector3(-1, 0, 0)));
}

TEST(CosmeticsLevel, AnAnimationThatDisablesTapsAndPlaysOutLeavesTapsOnAndItselfHidden) {
  playtest::LevelFixture level;
  GameObject* banner = level.world.CreateObject("DifficultyBanner");
  auto* tools = banner->AddComponent<FewTools>();
  // DisableClick stops taps for the game as a whole, not just on this object, so PlayOut has to
  // undo it or the level would stay blocked.
  tools->DisableClick();
  EXPECT_FALSE(level.game->canClick());
  tools->PlayAudio();
  EXPECT_EQ(level.audio->playedClips().back(), level.audio->difficultyIncreaseClip);
  tools->PlayOut();
  EXPECT_TRUE(level.game->canClick());
  EXPECT_FALSE(banner->activeSelf());
}

TEST(CosmeticsLevel, AButtonWithTheClickToolPlaysTheTapClip) {
  playtest::LevelFixture level;
  GameObject* object = level.world.CreateObject("Close");
  Button* button = object->AddComponent<Button>();
  object->AddComponent<ButtonClickTools>();
  // The frame lets the click tool start before the button is used.
  level.world.RunFrames(1);
  button->Click();
  ASSERT_FALSE(level.audio->playedClips().empty());
  EXPECT_EQ(level.audio->playedClips().back(), level.audio->tapButtonClip);

  level.audio->SoundMute();
  // The count is compared because the last clip would still be the tap from the first click,
  // whether or not the second one played.
  const size_t before = level.audio->playedClips().size();
  button->Click();
  EXPECT_EQ(level.audio->playedClips().size(), before) << "muted: silent";
}

TEST(MaterialsFromScene, TheSceneReplacesNamedMaterialsAndLogsUnknownOnes) {
  LogCapture log;
  World world;
  ComponentRegistry registry;
  RegisterPlatformComponents(registry);
  RegisterPresentationReaders(registry);
  // Three cases in one scene: CarRed is complete, TruckRed is a name the manager does not know,
  // and VanBlue is a known name with a number where an object belongs. The second is logged as a
  // warning and the third as an error, and neither stops the build.
  const auto description = ParseJson(R"({"name": "MaterialManager", "components": [{"type": "MaterialManager",
      "materials": {"CarRed": {"color": {"r": 1, "g": 0, "b": 0, "a": 1}, "texture": "CarRedBody",
                               "floats": {"_DiscardFactor": 0.25}},
                    "TruckRed": {"color": {"r": 1}},
                    "VanBlue": 7}}]})",
                                     "test scene");
  ASSERT_TRUE(description);
  SceneContext context(world, nullptr);
  world.BeginConstruction();
  BuildObject(world, registry, *description, nullptr, context);
  // Work put off while the object was being built runs before construction ends, so the component
  // has its scene values by then.
  context.RunDeferred();
  world.EndConstruction();

  ASSERT_NE(MaterialManager::instance, nullptr);
  auto red = MaterialManager::instance->GetMaterial("CarRed");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->name, "CarRed");
  EXPECT_EQ(red->texture, "CarRedBody");
  // The fallback of -1 makes a value that was never read stand out from the expected 0.25.
  EXPECT_FLOAT_EQ(red->GetFloat("_DiscardFactor", -1), 0.25f);
  EXPECT_EQ(red->color.g, 0);
  EXPECT_NE(MaterialManager::instance->GetMaterial("VanBlue"), nullptr) << "a broken entry keeps the default";
  EXPECT_TRUE(log.Contains("TruckRed", LogLevel::Warning));
  EXPECT_TRUE(log.Contains("VanBlue", LogLevel::Error));
}

TEST(CosmeticsScene, TheLevelSceneCarriesMaterialsCameraFitAndSound) {
  scenetest::GameScene scene;
  ASSERT_TRUE(scene.loaded);
  EXPECT_EQ(scene.loadErrors, "");
  ASSERT_NE(MaterialManager::instance, nullptr);
  // Four kinds in nine colours make 36 names, and each must have a material after the scene has
  // made its replacements.
  for (const char* kind : {"Man", "Bus", "Van", "Car"})
    for (int colour = 0; colour < kColourCount; ++colour)
      EXPECT_NE(MaterialManager::instance->GetMaterial(MaterialManager::MaterialName(kind, VisitorType(colour))),
                nullptr);
  // Compared with the formula for the scene's own screen size, so the check holds whatever size
  // the fixture uses.
  EXPECT_FLOAT_EQ(Camera::Main(scene.world)->fieldOfView, CameraManager::FieldOfView(scene.world.ui().screenSize()));
  ASSERT_NE(AudioManager::instance, nullptr);
  EXPECT_EQ(AudioManager::instance->bgms.size(), 3u);
}

// CIE L*a*b* (D65) of an sRGB colour: distances in it follow what the eye tells apart.
Vector3 Lab(const Color& colour) {
  // The matrix below works on linear light, so the sRGB curve is undone first: a straight line
  // near black and a power curve above it.
  auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  const float r = linear(colour.r), g = linear(colour.g), b = linear(colour.b);
  // Dividing by the D65 white point scales white to 1 on each axis: 0.4124 + 0.3576 + 0.1805 is
  // 0.9505, and over 0.95047 that is about 1.
  const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
  const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
  // A cube root, replaced by a straight line near zero where the root would be too steep.
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
  // White gives f = 1 throughout, so L is 116 - 16 = 100 and a and b are 0. Black gives f =
  // 16/116, so L is 0.
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// A player matches a passenger to a vehicle by colour alone (the symbols are
// for colour-blind players): the nine must differ at a glance, and each must
// be one colour on every body. 25 in L*a*b* is several times a just-visible
// difference (about 2.3); the closest pair, Purple and DarkBlue, is about 34.
TEST(BodyColours, TheNineStandClearlyApartAndEachIsOneColourOnEveryBody) {
  constexpr float kApart = 25;
  // Well below a just-visible difference, so this leaves room for rounding but not for a second
  // shade.
  constexpr float kSame = 1;
  // A world without a scene leaves the manager with its built-in colours. Two managers exist at
  // once in this test, so both are reached by pointer and not through MaterialManager::instance.
  World bare;
  auto* defaults = bare.CreateObject("MaterialManager")->AddComponent<MaterialManager>();
  scenetest::GameScene scene;
  ASSERT_TRUE(scene.loaded);
  auto* fromScene = scene.world.FindObjectOfType<MaterialManager>();
  ASSERT_NE(fromScene, nullptr);
  const struct {
    const char* where;
    const MaterialManager* materials;
  } sources[] = {{"the game's defaults", defaults}, {"the level scene", fromScene}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source.where);
    for (const char* kind : {"Man", "Bus", "Van", "Car"}) {
      SCOPED_TRACE(kind);
      std::vector<Vector3> lab;
      for (int i = 0; i < kColourCount; ++i) {
        auto material = source.materials->GetMaterial(MaterialManager::MaterialName(kind, VisitorType(i)));
        ASSERT_NE(material, nullptr);
        lab.push_back(Lab(material->color));
        // Each body is measured against the passenger of the same colour. In the "Man" round the
        // material is compared with itself and the distance is 0.
        auto passenger = source.materials->GetMaterial(MaterialManager::MaterialName("Man", VisitorType(i)));
        ASSERT_NE(passenger, nullptr);
        EXPECT_LT(Distance(lab.back(), Lab(passenger->color)), kSame)
            << ToString(VisitorType(i)) << " looks the same on a passenger";
      }
      // Nine colours make 9 * 8 / 2 = 36 pairs for each kind.
      for (int i = 0; i < kColourCount; ++i)
        for (int j = i + 1; j < kColourCount; ++j)
          EXPECT_GE(Distance(lab[i], lab[j]), kApart)
              << ToString(VisitorType(i)) << " and " << ToString(VisitorType(j));
    }
  }
}

}  // namespace
}  // namespace curb
