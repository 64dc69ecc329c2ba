#pragma once
// What the renderer draws: pictures and meshes as plain records, and the
// ArtSource through which the game hands them over. The renderer knows no
// names of the game; it asks the source and draws what it is given.
//
//   class MyArt : public ArtSource {
//     std::optional<Picture> PictureFor(std::string_view name) override;  // a sprite name -> its picture
//     MeshLook LookOf(const MeshRenderer& renderer) override;             // a renderer -> its mesh and pose
//   };
//   GlRendererOptions options;
//   options.art = std::make_shared<MyArt>();     // once, before the renderer is created
//
// Who asks when:
//   - PictureFor once per sprite or image name; the renderer keeps the result
//     for the rest of its life. A file resources/Sprites/<name>.png replaces
//     the pixels but keeps the size and border the source gave.
//   - Marks once, when the renderer is created: MeshLook::mark indexes them.
//   - LookOf for every enabled MeshRenderer every frame: keep it cheap, and
//     keep the meshes it points to alive and unmoved as long as the source
//     lives (the renderer uploads each pointer once and reuses it).
//   - GroundOf for every NavMeshSurface every frame.
//
// Without a source, and wherever the source has nothing, the renderer draws
// its own fallbacks: UnknownPicture() for a picture, a plain box the size of
// the object's BoxCollider for a mesh (each logged once by name).
//
// Everything here is CPU work on plain data: no GL, so the game can build and
// test its art headless.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace curb {

class MeshRenderer;
class NavMeshSurface;

// ---------------------------------------------------------------- pictures

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // straight alpha, rows top to bottom

  // Size in the 3D scene (scene units, before the object's scale) of a SpriteRenderer showing it.
  Vector2 worldSize{1, 1};
  // Border in pixels kept unscaled when stretched (0: stretch the whole picture).
  int sliceBorder = 0;
  // Text written across the middle of an Image showing it, white, 0.45 of its height tall ("12+").
  std::string caption;

  bool empty() const { return width == 0 || height == 0; }
  // Transparent black outside the picture.
  Color At(int x, int y) const;
};

// The engine's own pictures.
Picture WhitePicture();   // a plain white square: flat rectangles, tinted areas
Picture ShadowPicture();  // a soft dark ellipse: the blob under objects
Picture UnknownPicture(); // a neutral dark panel: a name nobody painted

// ---------------------------------------------------------------- meshes
// Units are scene units, y up, +z forward, the origin on the ground under the
// object's centre.

// A vertex either takes the paint colour (paint 1: the material's colour, or
// MeshLook::paint) or keeps its own (paint 0).
struct MeshVertex {
  Vector3 position{0, 0, 0};
  Vector3 normal{0, 1, 0};
  Vector3 colour{1, 1, 1};
  float paint = 1;
};

// A piece a pose moves on its own: the legs and arms of a figure.
enum class MeshPartRole { Body, LegLeft, LegRight, ArmLeft, ArmRight };

struct MeshPart {
  MeshPartRole role = MeshPartRole::Body;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  Vector3 pivot{0, 0, 0};
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<MeshPart> parts;  // cover the indices in order
  Vector3 min{0, 0, 0};
  Vector3 max{0, 0, 0};
  // Local height above which an opened body is cut away; none for meshes that never open.
  std::optional<float> openCut;
  // Where a mark lies (local, flat, facing up) and its width; none: the mesh takes no mark.
  std::optional<Vector3> symbolAt;
  std::optional<Vector3> symbolAtOpen;  // where it lies while opened; unset: at symbolAt
  float symbolSize = 0.8f;
  // Footprint of the blob shadow on the ground (x and z half sizes); none for flat meshes.
  std::optional<Vector2> shadow;
};

// How one MeshRenderer is drawn this frame.
struct MeshLook {
  // Null: the renderer's plain box.
  const MeshData* mesh = nullptr;
  // Cut above the mesh's openCut, so what sits inside shows through the open top.
  bool opened = false;
  // Replaces the material's colour on the painted vertices.
  std::optional<Vector3> paint;
  // Each part's placement within the mesh; empty: drawn in one piece. The
  // mark follows the placement of MeshPart{} (a Body part at the origin).
  std::function<Matrix4(const MeshPart&)> pose;
  // One of the source's Marks, laid on the mesh at symbolAt, over the
  // sprites around it, while the renderer's colourSymbols is on.
  std::optional<int> mark;
  // Further solid meshes drawn with this one, each placed in the world (a rotor on its hub).
  struct Attached {
    const MeshData* mesh = nullptr;
    Matrix4 model{1.0f};
  };
  std::vector<Attached> attached;
};

// The walkable ground of a NavMeshSurface: its colour, and its height just
// under y = 0 (surfaces that overlap need heights apart).
struct GroundLook {
  Vector3 colour{0.8f, 0.77f, 0.7f};
  float height = -0.01f;
};

class ArtSource {
 public:
  virtual ~ArtSource() = default;
  // The picture for a sprite or image name; none for a name the source does not paint.
  virtual std::optional<Picture> PictureFor(std::string_view name) = 0;
  // The pictures a MeshLook::mark can name, by index; none by default.
  virtual std::vector<Picture> Marks() { return {}; }
  // A null mesh in the look leaves the renderer's plain box.
  virtual MeshLook LookOf(const MeshRenderer& renderer) = 0;
  virtual GroundLook GroundOf(const NavMeshSurface&) { return {}; }
};

}  // namespace curb
