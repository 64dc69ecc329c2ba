#pragma once
// The OpenGL 3.3 core backend of the render service: draws the 3D scene the
// main camera sees (MeshRenderer, SpriteRenderer and TextLabel components,
// the walkable ground of the NavMeshSurfaces, blob shadows and the colour
// symbols), then the widget canvases, then whatever the overlay hook adds.
// Needs a current GL context with its entry points loaded (gl::Load); the
// window build makes both. No GL or SDL type appears here.
//
// Sprites: a sprite whose object stands upright faces the camera, unless it
// lies at ground level (a slot marking), where it lies flat; a tilted object
// shows its sprite in its own x-y plane.
//
// The pictures, meshes and marks come from the ArtSource in the options
// (platform/render/Art.h); a file resources/Sprites/<name>.png replaces a
// picture's pixels. Without a source everything draws as the fallbacks.
//
// Marks (on by default; the key-value store's "colourSymbols" = 0 turns them
// off) lie on the meshes the source gives one.
//
// Meshes draw instanced: every copy of a mesh in a frame (of one part, for a
// posed mesh) goes in one call with its own matrix, paint and cut, so a full
// lot costs a draw per kind, not per vehicle. RenderStats counts the calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Art.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Widgets.h"

namespace curb {

class FontLibrary;

struct GlRendererOptions {
  // A font file to use instead of the fontconfig match.
  std::string fontFile;
  // Where resources/Sprites/<name>.png pictures are looked for; empty for none.
  std::string resourceRoot;
  // The pictures and meshes to draw; kept for the renderer's life.
  std::shared_ptr<ArtSource> art;
};

struct RenderStats {
  int meshes = 0;
  int sprites = 0;
  int labels = 0;
  int widgets = 0;
  // GL draw calls and triangles of the frame, overlay included; the calls of
  // the 3D scene alone (meshes, ground, shadows, sprites, marks, labels),
  // which grow with what stands in the lot where the widgets do not.
  int drawCalls = 0;
  int sceneDrawCalls = 0;
  int64_t triangles = 0;
};

class GlRenderer : public Renderer {
 public:
  // Glyph pixels per scene unit of a TextLabel (before its object's scale).
  static constexpr float kLabelPixelsPerUnit = 64;

  // Null (with an error line) when the shaders fail to build or no font opens.
  static std::unique_ptr<GlRenderer> Create(const GlRendererOptions& options = {});
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Draw(World& world) override;
  // Draw into `content` (window pixels, origin top-left) of a surface of
  // `window` pixels; the rest is cleared to the bar colour. Unset: the whole surface.
  void SetContentRect(Vector2 window, const Rect& content);
  static constexpr Color kBarColour{0.07f, 0.09f, 0.12f, 1};

  // Text size in font pixels, for UiSystem::SetTextMeasure (canvas units).
  Vector2 MeasureText(std::string_view text, int fontSize);

  // Marks on meshes; read from the store once a second while a store is set.
  bool colourSymbols = true;

  // --- drawing in screen pixels (origin top-left), for overlays
  void DrawScreenRect(const Rect& rect, Color colour);
  void DrawScreenSprite(std::string_view sprite, const Rect& rect, Color colour);
  void DrawScreenText(std::string_view text, int pixelSize, const Rect& rect, TextAnchor alignment, Color colour);
  // Runs after the widgets of each frame.
  std::function<void(GlRenderer&)> onOverlay;

  // Waits until the GPU has finished what was asked (for timing a frame).
  void Finish() const;
  // The frame just drawn, RGBA rows top to bottom.
  std::vector<uint8_t> ReadPixels(int width, int height) const;
  const RenderStats& lastStats() const { return stats_; }

 private:
  struct Impl;
  explicit GlRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
};

}  // namespace curb
