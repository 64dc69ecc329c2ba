// The renderer in this process on Mesa's offscreen driver: copies of one mesh
// share a draw, yet each keeps its own colour and place, and a posed mesh's
// parts move apart from one another.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/render/Art.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/Renderers.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/SdlWindow.h"

namespace curb {
namespace {

// Every renderer is a 2 x 1 x 2 box but "Figure": a body box with a leg box in
// the same place, which the pose moves 4 units ahead while the figure walks.
class BoxArt : public ArtSource {
 public:
  BoxArt() {
    MeshBuilder b;
    b.Box({-1, 0, -1}, {1, 1, 1}, {1, 1, 1}, 1);
    box_ = b.Finish();
    b.BeginPart(MeshPartRole::Body, {0, 0, 0});
    b.Box({-1, 0, -1}, {1, 1, 1}, {1, 1, 1}, 1);
    b.BeginPart(MeshPartRole::LegLeft, {0, 0, 0});
    b.Box({-1, 0, -1}, {1, 1.2f, 1}, {1, 1, 1}, 1);
    figure_ = b.Finish();
  }
  std::optional<Picture> PictureFor(std::string_view) override { return std::nullopt; }
  MeshLook LookOf(const MeshRenderer& renderer) override {
    MeshLook look;
    look.mesh = renderer.mesh == "Box" ? &box_ : &figure_;
    if (renderer.gameObject().name == "Walking")
      look.pose = [](const MeshPart& part) {
        return part.role == MeshPartRole::LegLeft ? glm::translate(Matrix4(1.0f), Vector3(0, 0, 4)) : Matrix4(1.0f);
      };
    return look;
  }

 private:
  MeshData box_, figure_;
};

struct Placed {
  std::string name;
  std::string mesh;
  Vector3 at;
  Color colour;
};

// Open for the rest of the process: closing the last GL window unloads the
// driver, and the leak checker would then find the driver's leftovers
// against a module that no longer exists (app/curbside/main.cpp checks
// before it closes instead).
SdlWindow* TheWindow(std::string& error) {
  static SdlWindow* window = [&] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return SdlWindow::Open(WindowOptions{.width = 270, .height = 480, .vsync = false}, error).release();
  }();
  return window;
}

TEST(InstancedDraw, CopiesOfAMeshShareADrawAndKeepTheirOwnColourAndPlace) {
  std::string error;
  SdlWindow* window = TheWindow(error);
  if (!window) GTEST_SKIP() << "no OpenGL 3.3 offscreen here: " << error;
  GlRendererOptions options;
  options.art = std::make_shared<BoxArt>();
  auto renderer = GlRenderer::Create(options);
  ASSERT_NE(renderer, nullptr) << "no renderer (shaders or font)";

  World world;
  const Vector2 screen = window->drawableSize();
  world.ui().SetScreenSize(screen);
  GameObject* eye = world.CreateObject("Camera");
  eye->transform().SetPosition({0, 40, 0});
  eye->transform().SetEulerAngles({90, 0, 0});
  auto* camera = eye->AddComponent<Camera>();

  const Placed placed[] = {
      {"Red", "Box", {-4, 0, -8}, {1, 0, 0, 1}},      {"Green", "Box", {0, 0, -8}, {0, 1, 0, 1}},
      {"Blue", "Box", {4, 0, -8}, {0, 0, 1, 1}},      {"Yellow", "Box", {-4, 0, 0}, {1, 1, 0, 1}},
      {"Magenta", "Box", {4, 0, 0}, {1, 0, 1, 1}},    {"Standing", "Figure", {-4, 0, 8}, {0, 1, 1, 1}},
      {"Walking", "Figure", {4, 0, 6}, {1, 0.5f, 0, 1}},
  };
  for (const Placed& p : placed) {
    GameObject* object = world.CreateObject(p.name);
    object->transform().SetPosition(p.at);
    auto* mesh = object->AddComponent<MeshRenderer>();
    mesh->mesh = p.mesh;
    mesh->SetMaterial(std::make_shared<Material>(p.name, p.colour));
  }

  renderer->Draw(world);
  renderer->Finish();
  const RenderStats& stats = renderer->lastStats();
  EXPECT_EQ(stats.meshes, 7);
  // The five boxes, the standing figure whole, the walking one's two parts, the grass.
  EXPECT_EQ(stats.drawCalls, 5);

  const int width = static_cast<int>(screen.x), height = static_cast<int>(screen.y);
  const std::vector<uint8_t> pixels = renderer->ReadPixels(width, height);
  auto colourAt = [&](Vector3 point) {
    const Vector3 p = camera->WorldToScreenPoint(point, screen);
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    EXPECT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << point.x << "," << point.z << " is off the screen";
    const size_t i = (static_cast<size_t>(std::clamp(y, 0, height - 1)) * static_cast<size_t>(width) +
                      static_cast<size_t>(std::clamp(x, 0, width - 1))) * 4;
    return Vector3(pixels[i], pixels[i + 1], pixels[i + 2]) / 255.0f;
  };
  // Lit from above, a top face shows its paint at full strength.
  auto expectPaint = [&](Vector3 point, Color paint, const std::string& what) {
    const Vector3 seen = colourAt(point);
    EXPECT_NEAR(seen.r, paint.r, 0.1f) << what;
    EXPECT_NEAR(seen.g, paint.g, 0.1f) << what;
    EXPECT_NEAR(seen.b, paint.b, 0.1f) << what;
  };
  for (const Placed& p : placed) expectPaint(p.at + Vector3(0, 1, 0), p.colour, p.name);
  expectPaint(Vector3(4, 1.2f, 10), {1, 0.5f, 0, 1}, "the walking figure's leg, 4 units ahead");
  const Vector3 grass = colourAt(Vector3(-4, 0, 12));
  EXPECT_GT(grass.g, grass.r) << "the standing figure's leg stays on its body, nothing ahead of it";

}

}  // namespace
}  // namespace curb
