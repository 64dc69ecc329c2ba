#pragma once
// The drawing backend. The window build implements it with OpenGL and draws
// the scene's renderers, then the canvases in UiSystem::GraphicsInDrawOrder.
// A headless run has no renderer: nothing is drawn and nothing needs to be.

namespace curb {

class World;

// The key-value store's switch for the marks the art lays on meshes (the
// colour symbols on vehicles and passengers): 0 turns them off; on when missing.
inline constexpr const char* kColourSymbolsKey = "colourSymbols";

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws one frame of the world as it stands.
  virtual void Draw(World& world) = 0;
};

}  // namespace curb
