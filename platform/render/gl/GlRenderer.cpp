/*
 * Draws a world in one pass per frame: opaque meshes first, then see-through quads for shadows,
 * symbols, sprites and labels, then the widgets. Meshes are gathered into instanced runs and
 * uploaded together; quads are queued by DrawTriangles and reach the GPU in FlushQuads, which runs
 * when the projection changes and at fixed points of the frame. GPU copies of meshes, pictures and
 * text lines are made on first use and kept in the maps of Impl. Everything here needs the GL
 * context to be current, including the destructor.
 */
#include "platform/render/gl/GlRenderer.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/log/Log.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "platform/render/Art.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/Renderers.h"
#include "platform/render/gl/FontLibrary.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/TextLayout.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/ui/UiSystem.h"

namespace curb {

namespace {

// A cut height above any vertex the art is expected to have, so the shader's test vLocalY > vCut
// does not fire.
constexpr float kNoCut = 1e9f;
// An upright sprite whose object is lower than this lies flat on the ground instead of facing the
// camera; see AddSceneQuad.
constexpr float kGroundDecalHeight = 0.15f;
// An object counts as upright while its up axis leans less than about 18 degrees from the world's,
// the angle whose cosine is 0.95.
constexpr float kUprightCosine = 0.95f;
// Sprites at this sorting order and above (the tutorial hand, effects) show through the scene.
constexpr int kOnTopOrder = 6;
// Counted in frames, not seconds: at 60 frames a second an unused line of text keeps its texture
// for about ten seconds.
constexpr int kTextCacheFrames = 600;
// One below kOnTopOrder, so symbols are painted after the lower sprite orders but keep their depth
// test.
constexpr int kSymbolOrder = 5;

const Vector3 kGrass{0.45f, 0.64f, 0.38f};
// The direction the light travels, not the direction towards it; the mesh shader negates it before
// the dot product.
const Vector3 kLightTravel = glm::normalize(Vector3(0.35f, -1.0f, 0.45f));

// A mesh is drawn as instances: each carries its world matrix, the matrix of
// its normals, and its paint with the height of its cut (w).
const char* kMeshVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColour;
layout(location = 3) in float aPaint;
layout(location = 4) in mat4 aModel;
layout(location = 8) in mat3 aNormalMatrix;
layout(location = 11) in vec4 aPaintCut;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vColour;
out vec3 vWorld;
out float vLocalY;
flat out float vCut;
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = aNormalMatrix * aNormal;
  vColour = mix(aColour, aPaintCut.rgb, aPaint);
  vLocalY = aPosition.y;
  vCut = aPaintCut.w;
  gl_Position = uViewProjection * world;
}
)";

// The cut opens a body: everything above the local height vCut is dropped,
// and the inner walls are lit as seen from the camera. Solid meshes use the
// variant without the cut: a shader that may discard loses the early depth
// test, which the software renderer needs to stay fast.
const char* kMeshFragment = R"(#define CUT
in vec3 vNormal;
in vec3 vColour;
in vec3 vWorld;
in float vLocalY;
flat in float vCut;
uniform vec3 uCameraPosition;
uniform vec3 uLightTravel;
out vec4 fragColour;
void main() {
#ifdef CUT
  if (vLocalY > vCut) discard;
#endif
  vec3 n = normalize(vNormal);
  if (dot(n, uCameraPosition - vWorld) < 0.0) n = -n;
  float diffuse = max(dot(n, -uLightTravel), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  fragColour = vec4(vColour * (0.4 + 0.2 * sky + 0.5 * diffuse), 1.0);
}
)";

// Positions are taken as they come: world coordinates for scene quads and pixels for widgets, with
// the matrix making the difference. The layer is passed on for the layered fragment shader and
// ignored by the plain one.
const char* kQuadVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in float aLayer;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColour;
flat out float vLayer;
void main() {
  vUv = aUv;
  vColour = aColour;
  vLayer = aLayer;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Drops pixels below 0.004 alpha, about one step of 255, which would not show. The output colour
// is not multiplied by alpha, which is what the blend function set in Draw expects.
const char* kQuadFragment = R"(in vec2 vUv;
in vec4 vColour;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() {
  vec4 c = texture(uTexture, vUv) * vColour;
  if (c.a < 0.004) discard;
  fragColour = c;
}
)";

// The same for pictures that are layers of one array texture (the marks):
// each layer is filtered as a texture of its own would be.
const char* kLayerFragment = R"(in vec2 vUv;
in vec4 vColour;
flat in float vLayer;
uniform highp sampler2DArray uLayers;
out vec4 fragColour;
void main() {
  vec4 c = texture(uLayers, vec3(vUv, vLayer)) * vColour;
  if (c.a < 0.004) discard;
  fragColour = c;
}
)";

// Uploaded as it lies in memory: Build describes each member to GL by its offset, so a new or
// retyped member needs its attribute changed there and in kQuadVertex.
struct QuadVertex {
  Vector3 position;
  Vector2 uv;
  Color colour;
  float layer = 0;  // of a layered texture
};

// Quads sharing a texture and state, drawn in one call. A frame's quads go
// to the GPU in one upload: rewriting a buffer the software renderer still
// reads would make it finish every earlier draw first.
struct QuadBatch {
  GLuint texture = 0;
  bool layered = false;
  // Counted in vertices of the frame's shared vertex list, six to a quad.
  int first = 0;
  int count = 0;
  bool depthTest = false;
  // In content pixels with y down, like the widgets' rectangles; FlushQuads converts it to GL's
  // bottom-up window coordinates.
  std::optional<Rect> scissor;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  const MeshData* data = nullptr;
};

// One drawn copy of a mesh, as the vertex shader reads it (locations 4 to 11).
struct MeshInstance {
  float model[16];
  float normal[9];
  float paintCut[4];
};
// Sixteen, nine and four floats without padding, 116 bytes. The attribute offsets and the stride
// are taken from this struct, and the whole vector is uploaded as raw bytes.
static_assert(sizeof(MeshInstance) == 29 * sizeof(float));
constexpr GLuint kInstanceLocation = 4;
// A matrix attribute takes one location per column: four for the model, three for the normals, and
// one more for the paint and cut.
constexpr GLuint kInstanceLocations = 8;

// Instances of one mesh (or one part of it) drawn in one call: the copies of
// a kind share it, whatever their colour, pose or cut.
struct MeshRun {
  const MeshData* data = nullptr;
  int part = -1;  // index into data->parts; -1: the whole mesh
  int first = 0;  // in the frame's instance buffer
  int count = 0;
};

// A plain handle: copies share the GL name and none of them deletes it, so Impl frees the ones it
// keeps. An id of 0 means nothing was uploaded.
struct Texture {
  GLuint id = 0;
  bool layered = false;  // a GL_TEXTURE_2D_ARRAY
  int width = 0, height = 0;
  Vector2 worldSize{1, 1};
  int sliceBorder = 0;
  std::string caption;
};

struct CachedText {
  Texture texture;
  int64_t lastFrame = 0;
};

// Something see-through in the 3D scene, drawn after the solid meshes.
struct SceneQuad {
  // Points into one of Impl's texture stores and must stay valid until DrawSceneQuads has run.
  // Adding to the maps does not move their elements, and stale texts are dropped after the scene
  // is drawn.
  const Texture* texture = nullptr;
  Vector3 corners[4];  // top-left, top-right, bottom-right, bottom-left
  Color tint;
  int order = 0;
  int layer = 0;  // within one order: sprites, then colour symbols over them
  int picture = 0;  // a symbol's mark: symbols draw grouped by it
  float textureLayer = 0;  // the picture's layer in a layered texture
  // Distance along the camera's forward axis, used to sort quads of one order from far to near.
  float depth = 0;
  bool depthTest = true;
};

GLuint Compile(GLenum kind, const char* source) {
  GLuint shader = gl::CreateShader(kind);
  // The sources carry no version line of their own; the header has to be the first string, because
  // GLSL requires #version before everything else.
  const char* parts[] = {gl::kShaderHeader, source};
  gl::ShaderSource(shader, 2, parts, nullptr);
  gl::CompileShader(shader);
  GLint ok = 0;
  gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl::GetShaderInfoLog(shader, sizeof log, nullptr, log);
    Log::Error(std::string("着色器编译失败: ") + log);
    gl::DeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const char* vertex, const char* fragment) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
  // Zero stands for failure all the way up: Compile has already logged the reason, and Build turns
  // it into false.
  if (!vs || !fs) return 0;
  GLuint program = gl::CreateProgram();
  gl::AttachShader(program, vs);
  gl::AttachShader(program, fs);
  gl::LinkProgram(program);
  // The attached shaders are just marked here; GL keeps them for as long as the program holds
  // them.
  gl::DeleteShader(vs);
  gl::DeleteShader(fs);
  GLint ok = 0;
  gl::GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl::GetProgramInfoLog(program, sizeof log, nullptr, log);
    Log::Error(std::string("着色器链接失败: ") + log);
    gl::DeleteProgram(program);
    return 0;
  }
  return program;
}

Texture Upload(const Picture& picture) {
  Texture texture;
  // An empty picture gives a texture with id 0 and size 0, which callers can hold and draw without
  // a special case.
  if (picture.empty()) return texture;
  gl::GenTextures(1, &texture.id);
  gl::BindTexture(GL_TEXTURE_2D, texture.id);
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.rgba.data());
  // This filter reads the smaller mip levels, so GenerateMipmap has to follow the upload: without
  // a full chain the texture is incomplete and samples as black.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps linear filtering at a border from mixing in the opposite edge, which would show
  // as a thin line around sprites.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl::GenerateMipmap(GL_TEXTURE_2D);
  texture.width = picture.width;
  texture.height = picture.height;
  texture.worldSize = picture.worldSize;
  texture.sliceBorder = picture.sliceBorder;
  texture.caption = picture.caption;
  return texture;
}

// Pictures of one size as the layers of one array texture, in order.
Texture UploadLayers(const std::vector<Picture>& pictures) {
  Texture texture;
  // Size and world size are taken from the first picture, so the list must not be empty and the
  // rest must match it; UploadMarks checks both before calling.
  const Picture& first = pictures.front();
  std::vector<uint8_t> pixels;
  pixels.reserve(first.rgba.size() * pictures.size());
  // TexImage3D reads the layers one after another from a single block, so the order here becomes
  // the layer number.
  for (const Picture& picture : pictures) pixels.insert(pixels.end(), picture.rgba.begin(), picture.rgba.end());
  gl::GenTextures(1, &texture.id);
  gl::BindTexture(GL_TEXTURE_2D_ARRAY, texture.id);
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, first.width, first.height, static_cast<GLsizei>(pictures.size()), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl::GenerateMipmap(GL_TEXTURE_2D_ARRAY);
  gl::BindTexture(GL_TEXTURE_2D_ARRAY, 0);
  texture.layered = true;
  texture.width = first.width;
  texture.height = first.height;
  texture.worldSize = first.worldSize;
  return texture;
}

// A field of view of 60 degrees gives f = 1 / tan(30) = 1.73. Depth runs from -1 at the near plane
// to 1 at the far one: for z = n the third row gives -n, and dividing by w = n leaves -1. The near
// distance must be above zero and differ from the far one.
Matrix4 ProjectionOf(const Camera& camera, float aspect) {
  const float f = 1.0f / std::tan(glm::radians(camera.fieldOfView) * 0.5f);
  const float n = camera.nearClip, far = camera.farClip;
  Matrix4 projection(0.0f);
  projection[0][0] = f / aspect;
  projection[1][1] = f;
  projection[2][2] = (far + n) / (far - n);
  projection[2][3] = 1;  // camera space looks along +z
  projection[3][2] = -2 * far * n / (far - n);
  return projection;
}

// Brightness as the eye weighs the channels; the weights add up to 1, so white gives 1. DrawText
// uses it to tell light text from dark.
float Luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

}  // namespace

// A mesh shader with its uniform locations looked up once. Both variants share the vertex shader,
// so an instance can be drawn by either.
struct MeshProgram {
  GLuint id = 0;
  GLint viewProjection = -1, camera = -1, light = -1;

  bool Build(const std::string& fragment) {
    id = Link(kMeshVertex, fragment.c_str());
    if (!id) return false;
    viewProjection = gl::GetUniformLocation(id, "uViewProjection");
    camera = gl::GetUniformLocation(id, "uCameraPosition");
    light = gl::GetUniformLocation(id, "uLightTravel");
    return true;
  }
};

MeshInstance InstanceOf(const Matrix4& model, Vector3 paint, float cut) {
  MeshInstance out;
  // glm and GL both store matrices column by column, so the sixteen floats can be copied as they
  // lie.
  std::memcpy(out.model, &model[0][0], sizeof out.model);
  // The inverse transpose keeps normals square to their surface under uneven scaling, where the
  // model matrix itself would tilt them. It needs an invertible matrix, so a scale of zero on an
  // axis has no usable normals; the shader normalizes the length.
  const Matrix4 normal = glm::transpose(glm::inverse(model));
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out.normal[c * 3 + r] = normal[c][r];
  out.paintCut[0] = paint.x;
  out.paintCut[1] = paint.y;
  out.paintCut[2] = paint.z;
  out.paintCut[3] = cut;
  return out;
}

// Points the instance attributes of the bound vertex array at the instance
// buffer bound to GL_ARRAY_BUFFER, from instance `first` on. ES 3.0 has no
// base instance, so each run moves the pointers instead.
void PointInstances(int first) {
  const auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
  // A byte offset into the buffer, passed as a pointer because the GL call takes it that way:
  // instance 10 starts at 10 x 116 = 1160.
  const uintptr_t base = static_cast<uintptr_t>(first) * sizeof(MeshInstance);
  auto at = [base](size_t offset) { return reinterpret_cast<void*>(base + offset); };
  for (GLuint i = 0; i < 4; ++i)
    gl::VertexAttribPointer(kInstanceLocation + i, 4, GL_FLOAT, GL_FALSE, stride,
                            at(offsetof(MeshInstance, model) + i * 4 * sizeof(float)));
  for (GLuint i = 0; i < 3; ++i)
    gl::VertexAttribPointer(kInstanceLocation + 4 + i, 3, GL_FLOAT, GL_FALSE, stride,
                            at(offsetof(MeshInstance, normal) + i * 3 * sizeof(float)));
  gl::VertexAttribPointer(kInstanceLocation + 7, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, paintCut)));
}

// One mesh to draw this frame.
struct MeshDraw {
  // Borrowed, and also the key under which Gpu keeps the uploaded copy.
  const MeshData* data = nullptr;
  Matrix4 model{1.0f};
  Vector3 paint{1, 1, 1};
  float cut = 1e9f;
  // When set, the mesh is drawn part by part, each with model * partMatrix(part); when empty, the
  // whole mesh is one instance and its parts are ignored.
  std::function<Matrix4(const MeshPart&)> partMatrix;
};

struct GlRenderer::Impl {
  MeshProgram solid, cutting;
  GLuint quadProgram = 0, layerProgram = 0;
  GLint quadViewProjection = -1, quadTexture = -1, layerViewProjection = -1, layerTextures = -1;
  GLuint quadVao = 0, quadVbo = 0;
  std::vector<QuadVertex> batchVertices;
  std::vector<QuadBatch> batches;
  // One matrix holds for all queued batches, which is why UseQuadProgram flushes before changing
  // it.
  Matrix4 batchProjection{1.0f};
  // State for the quads queued next, copied into each batch by DrawTriangles. Whoever sets it has
  // to put it back, or later quads inherit it.
  bool batchDepthTest = false;
  std::optional<Rect> batchScissor;
  // The content's place on the surface: its top-left corner and the surface's height.
  Vector2 contentOrigin{0, 0};
  float surfaceHeight = 0;
  // Empty until SetContentRect is called; the picture then fills the screen and no bars are drawn.
  std::optional<Rect> content;
  Vector2 surface{0, 0};

  // Keyed by the address of the MeshData and uploaded once. A mesh must therefore keep its address
  // and contents while the renderer lives; a changed one would go on being drawn as it was.
  std::unordered_map<const MeshData*, GpuMesh> meshes;
  // The frame's mesh instances, uploaded in one go like the quads, and their runs.
  GLuint instanceVbo = 0;
  std::vector<MeshInstance> instances;
  std::vector<MeshRun> runs;
  // Each queued instance with the index of its run, kept until QueueRuns knows where every run
  // starts. A member so that its memory is reused.
  std::vector<std::pair<int, MeshInstance>> pending;
  std::shared_ptr<ArtSource> art;
  // Boxes standing in for unknown meshes, by mesh name. The map's nodes do not move, so their
  // addresses can serve as keys in `meshes`.
  std::map<std::string, MeshData, std::less<>> placeholders;
  std::set<std::string, std::less<>> warnedMeshes;
  std::set<std::string, std::less<>> warnedSprites;
  std::map<std::string, Texture, std::less<>> textures;
  std::unordered_map<std::string, CachedText> texts;
  Texture white, shadow;
  // The marks as layers of one texture when they share a size, so a frame's
  // symbols draw in one call; a texture each otherwise.
  std::vector<Texture> markTextures;
  struct MarkPlace {
    size_t texture = 0;
    float layer = 0;
  };
  // Where mark i is found: which of markTextures, and which layer of it.
  std::vector<MarkPlace> marks;
  MeshData groundQuad;

  FontLibrary fonts;
  std::string resourceRoot;

  Matrix4 viewProjection{1.0f};
  Vector3 cameraPosition{0};
  Vector3 cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
  Vector2 screen{1, 1};
  int64_t frame = 0;
  std::vector<SceneQuad> quads;
  // Counted as they are issued; GlRenderer::Draw hands them to its stats.
  int drawCalls = 0;
  int64_t triangles = 0;

  // Deletes GL objects, so it has to run while the context still exists. The id checks also cover
  // a Build that failed halfway.
  ~Impl() {
    for (auto& [data, mesh] : meshes) {
      gl::DeleteVertexArrays(1, &mesh.vao);
      gl::DeleteBuffers(1, &mesh.vbo);
      gl::DeleteBuffers(1, &mesh.ibo);
    }
    auto drop = [](Texture& t) {
      if (t.id) gl::DeleteTextures(1, &t.id);
    };
    for (auto& [name, texture] : textures) drop(texture);
    for (auto& [key, text] : texts) drop(text.texture);
    for (Texture& t : markTextures) drop(t);
    drop(white);
    drop(shadow);
    if (quadVbo) gl::DeleteBuffers(1, &quadVbo);
    if (instanceVbo) gl::DeleteBuffers(1, &instanceVbo);
    if (quadVao) gl::DeleteVertexArrays(1, &quadVao);
    if (solid.id) gl::DeleteProgram(solid.id);
    if (cutting.id) gl::DeleteProgram(cutting.id);
    if (quadProgram) gl::DeleteProgram(quadProgram);
    if (layerProgram) gl::DeleteProgram(layerProgram);
  }

  bool Build(const GlRendererOptions& options) {
    std::string solidSource = kMeshFragment;
    // Takes out the first line of the shader, 12 characters with its newline, which compiles the
    // discard away. If that line is reworded in the source, this search and the length must
    // follow.
    solidSource.erase(solidSource.find("#define CUT\n"), 12);
    quadProgram = Link(kQuadVertex, kQuadFragment);
    layerProgram = Link(kQuadVertex, kLayerFragment);
    if (!cutting.Build(kMeshFragment) || !solid.Build(solidSource) || !quadProgram || !layerProgram) return false;
    quadViewProjection = gl::GetUniformLocation(quadProgram, "uViewProjection");
    quadTexture = gl::GetUniformLocation(quadProgram, "uTexture");
    layerViewProjection = gl::GetUniformLocation(layerProgram, "uViewProjection");
    layerTextures = gl::GetUniformLocation(layerProgram, "uLayers");

    gl::GenVertexArrays(1, &quadVao);
    gl::GenBuffers(1, &quadVbo);
    // The vertex array records each attribute together with the buffer bound at that moment, so
    // quadVbo is bound before the pointers are set; FlushQuads then refills that same buffer.
    gl::BindVertexArray(quadVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                            reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                            reinterpret_cast<void*>(offsetof(QuadVertex, colour)));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                            reinterpret_cast<void*>(offsetof(QuadVertex, layer)));
    gl::BindVertexArray(0);
    // Made before any mesh is uploaded, because Gpu points the instance attributes of each vertex
    // array at it.
    gl::GenBuffers(1, &instanceVbo);

    white = Upload(WhitePicture());
    shadow = Upload(ShadowPicture());
    art = options.art;
    if (art)
      UploadMarks(art->Marks());
    MeshBuilder ground;
    // A unit square that AddGround scales to size. Its paint is 1, so it takes the colour of the
    // instance alone.
    ground.FlatRect(-0.5f, -0.5f, 0.5f, 0.5f, 0, {1, 1, 1}, 1);
    groundQuad = ground.Finish();

    resourceRoot = options.resourceRoot;
    // Text cannot be drawn without a font, so a missing file fails the whole renderer and Create
    // returns null.
    const auto font = FontLibrary::FindFontFile(options.fontFile);
    if (!font) {
      Log::Error("找不到中文字体 (fonts-wqy-microhei)");
      return false;
    }
    return fonts.Open(*font);
  }

  // ------------------------------------------------------------ resources

  void UploadMarks(const std::vector<Picture>& pictures) {
    // Layers of an array texture must share one size. A single mark gains nothing from an array
    // and is uploaded as a plain texture.
    const bool oneSize = pictures.size() > 1 && std::all_of(pictures.begin(), pictures.end(), [&](const Picture& p) {
      return !p.empty() && p.width == pictures[0].width && p.height == pictures[0].height;
    });
    if (!oneSize) {
      for (const Picture& picture : pictures) {
        // Recorded before the push, while size() is still the index the new texture will get. An
        // empty picture keeps its place too, so mark numbers match the art's list.
        marks.push_back({markTextures.size(), 0});
        markTextures.push_back(Upload(picture));
      }
      return;
    }
    for (size_t i = 0; i < pictures.size(); ++i) marks.push_back({0, static_cast<float>(i)});
    markTextures.push_back(UploadLayers(pictures));
  }

  const GpuMesh& Gpu(const MeshData& data) {
    // Looks up and inserts in one step; the reference returned stays valid when more meshes are
    // added later.
    auto [it, added] = meshes.try_emplace(&data);
    if (!added) return it->second;
    GpuMesh& mesh = it->second;
    mesh.data = &data;
    gl::GenVertexArrays(1, &mesh.vao);
    gl::GenBuffers(1, &mesh.vbo);
    gl::GenBuffers(1, &mesh.ibo);
    gl::BindVertexArray(mesh.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
    // The index buffer binding is stored in the vertex array, so this must happen while mesh.vao
    // is bound, and the array is unbound before anything else binds an index buffer.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, colour)));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, paint)));
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint i = 0; i < kInstanceLocations; ++i) {
      gl::EnableVertexAttribArray(kInstanceLocation + i);
      // A divisor of 1 moves these attributes on once per instance; without it they would advance
      // with each vertex.
      gl::VertexAttribDivisor(kInstanceLocation + i, 1);
    }
    PointInstances(0);
    gl::BindVertexArray(0);
    return mesh;
  }

  // The look the art gives the renderer, or a plain box the size of its collider.
  MeshLook LookFor(const MeshRenderer& renderer) {
    // The art is asked first. If it has no mesh for this renderer, a box is found or built under
    // the mesh's name and drawn with the material's colour.
    MeshLook look = art ? art->LookOf(renderer) : MeshLook{};
    if (look.mesh) return look;
    look = MeshLook{};  // the box takes nothing else of the look
    if (auto found = placeholders.find(renderer.mesh); found != placeholders.end()) {
      look.mesh = &found->second;
      return look;
    }
    if (warnedMeshes.insert(renderer.mesh).second)
      Log::Warning("未知网格, 以方块代替: " + renderer.mesh + " (" + renderer.gameObject().name + ")");
    // The first renderer seen with an unknown mesh name sets the size of the box, and others with
    // that name reuse it. Without a collider the box is one unit each way.
    const auto* box = renderer.gameObject().GetComponent<BoxCollider>();
    const Vector3 size = box ? box->size : Vector3(1);
    MeshBuilder b;
    // Stands on the object's origin instead of being centred on it, so it rests on the ground.
    b.Box({-size.x * 0.5f, 0, -size.z * 0.5f}, {size.x * 0.5f, size.y, size.z * 0.5f}, {1, 1, 1}, 1);
    look.mesh = &placeholders.emplace(renderer.mesh, b.Finish()).first->second;
    return look;
  }

  const Texture& SpriteTexture(std::string_view name) {
    if (name.empty()) return white;
    if (auto found = textures.find(name); found != textures.end()) return found->second;
    // The art's picture is the starting point, and a PNG of the same name under Sprites replaces
    // its pixels. World size and caption stay those of the picture being replaced; the slice
    // border is dropped because it was measured in the old picture's texels.
    std::optional<Picture> painted = art ? art->PictureFor(name) : std::nullopt;
    bool known = painted.has_value();
    Picture picture = known ? std::move(*painted) : UnknownPicture();
    if (!resourceRoot.empty()) {
      const std::filesystem::path file = std::filesystem::path(resourceRoot) / "Sprites" / (std::string(name) + ".png");
      std::error_code error;
      // A sprite name from data must not reach outside Sprites/ (absolute paths included).
      const bool safe = DataFolder::IsSafePath(name);
      if (!safe && warnedSprites.insert(std::string(name)).second)
        Log::Warning("Refusing sprite name " + PrintableName(name) + ": it must be a relative path inside Sprites");
      if (safe && std::filesystem::is_regular_file(file, error)) {
        int w = 0, h = 0, channels = 0;
        // Asks for four channels whatever the file holds, so the buffer has w * h * 4 bytes. If
        // decoding fails the painted or unknown picture is kept.
        if (stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4)) {
          picture.width = w;
          picture.height = h;
          picture.rgba.assign(pixels, pixels + static_cast<size_t>(w * h) * 4);
          picture.sliceBorder = 0;
          stbi_image_free(pixels);
          known = true;
        } else {
          Log::Warning("图片无法读取: " + file.string());
        }
      }
    }
    if (!known) Log::Info("未知图片, 以面板代替: " + std::string(name));
    return textures.emplace(std::string(name), Upload(picture)).first->second;
  }

  const Texture* TextTexture(std::string_view line, int pixelSize) {
    std::string key(line);
    // A separator between text and size: without it "a1" at size 2 and "a" at size 12 would share
    // the key a12.
    key += '\x1f';
    key += std::to_string(pixelSize);
    auto found = texts.find(key);
    if (found == texts.end()) {
      const Picture picture = fonts.RenderLine(line, pixelSize);
      // Not cached, so a line that gives no picture is rendered again at its next use. Callers
      // skip a null texture.
      if (picture.empty()) return nullptr;
      found = texts.emplace(std::move(key), CachedText{Upload(picture), frame}).first;
    }
    // Marks the line as used in this frame, which keeps DropStaleTexts from deleting it.
    found->second.lastFrame = frame;
    return &found->second.texture;
  }

  void DropStaleTexts() {
    // Looks through the cache once in 60 frames. Draw calls this after the last flush, since
    // queued batches still refer to the textures by id.
    if (frame % 60 != 0) return;
    for (auto it = texts.begin(); it != texts.end();) {
      if (frame - it->second.lastFrame > kTextCacheFrames) {
        gl::DeleteTextures(1, &it->second.texture.id);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
  }

  // ------------------------------------------------------------ drawing helpers

  void Use(const MeshProgram& program) {
    gl::UseProgram(program.id);
    gl::UniformMatrix4fv(program.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    gl::Uniform3f(program.camera, cameraPosition.x, cameraPosition.y, cameraPosition.z);
    gl::Uniform3f(program.light, kLightTravel.x, kLightTravel.y, kLightTravel.z);
  }

  // Groups `draws` into runs of one mesh or part each, in the order each run
  // first appears and, within a run, in the order of the draws; appends the
  // instances and returns the first of the new runs. Depth ties between
  // opaque meshes are rare, so this keeps the picture.
  size_t QueueRuns(const std::vector<MeshDraw>& draws) {
    const size_t begin = runs.size();
    pending.clear();
    auto runOf = [&](const MeshData* data, int part) {
      // Searches from the newest run, as equal meshes often follow each other, and stops at
      // `begin` so that solids, cut bodies and ground do not share runs.
      for (size_t i = runs.size(); i-- > begin;)
        if (runs[i].data == data && runs[i].part == part) return static_cast<int>(i);
      runs.push_back({data, part, 0, 0});
      return static_cast<int>(runs.size() - 1);
    };
    for (const MeshDraw& draw : draws) {
      if (!draw.partMatrix) {
        const int run = runOf(draw.data, -1);
        ++runs[static_cast<size_t>(run)].count;
        pending.emplace_back(run, InstanceOf(draw.model, draw.paint, draw.cut));
        continue;
      }
      for (size_t i = 0; i < draw.data->parts.size(); ++i) {
        const MeshPart& part = draw.data->parts[i];
        if (part.indexCount == 0) continue;
        const int run = runOf(draw.data, static_cast<int>(i));
        ++runs[static_cast<size_t>(run)].count;
        pending.emplace_back(run, InstanceOf(draw.model * draw.partMatrix(part), draw.paint, draw.cut));
      }
    }
    // A counting sort. The counts give each run its start: runs of 3 and 2 instances begin at 0
    // and 3 when the buffer is empty. The count is then set to zero and serves as the fill
    // position below, ending at its old value.
    int next = static_cast<int>(instances.size());
    for (size_t i = begin; i < runs.size(); ++i) {
      runs[i].first = next;
      next += runs[i].count;
      runs[i].count = 0;
    }
    instances.resize(static_cast<size_t>(next));
    // Walking `pending` in order keeps the draws of one run in the order they were queued.
    for (const auto& [run, instance] : pending) {
      MeshRun& r = runs[static_cast<size_t>(run)];
      instances[static_cast<size_t>(r.first + r.count++)] = instance;
    }
    return begin;
  }

  void DrawRuns(size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const MeshRun& run = runs[i];
      const GpuMesh& mesh = Gpu(*run.data);
      gl::BindVertexArray(mesh.vao);
      // Gpu may have just uploaded a mesh and left another buffer bound. VertexAttribPointer
      // captures whatever is bound to GL_ARRAY_BUFFER, so the instance buffer is bound again
      // before the pointers move.
      gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      PointInstances(run.first);
      uint32_t first = 0;
      auto count = static_cast<uint32_t>(run.data->indices.size());
      // A part is a range of the mesh's index list; the offset passed to GL is in bytes, four to
      // an index.
      if (run.part >= 0) {
        const MeshPart& part = run.data->parts[static_cast<size_t>(run.part)];
        first = part.firstIndex;
        count = part.indexCount;
      }
      gl::DrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)),
                                static_cast<GLsizei>(run.count));
      ++drawCalls;
      triangles += static_cast<int64_t>(count / 3) * run.count;
    }
  }

  // Quads queued from here on use `projection`; what was queued before is drawn first.
  void UseQuadProgram(const Matrix4& projection) {
    // Comparing first lets repeated calls with the same matrix, as from the overlay functions, go
    // on filling the same batch.
    if (projection == batchProjection) return;
    FlushQuads();
    batchProjection = projection;
  }

  // Queues triangles and draws nothing yet. The tint overwrites the colour of every vertex, and
  // the depth test and scissor are taken from the batch state of the moment.
  void DrawTriangles(const Texture& texture, Color tint, const QuadVertex* vertices, int count) {
    if (count <= 0) return;
    const int first = static_cast<int>(batchVertices.size());
    for (int i = 0; i < count; ++i) {
      batchVertices.push_back(vertices[i]);
      batchVertices.back().colour = tint;
    }
    if (!batches.empty()) {
      QuadBatch& last = batches.back();
      const bool sameScissor = last.scissor.has_value() == batchScissor.has_value() &&
                               (!batchScissor || *last.scissor == *batchScissor);
      // Merging looks at the last batch alone: joining an earlier one would change the painting
      // order, which matters for blended quads. The layer is stored per vertex, so different marks
      // in one array texture still merge.
      if (last.texture == texture.id && last.depthTest == batchDepthTest && sameScissor &&
          last.first + last.count == first) {
        last.count += count;
        return;
      }
    }
    batches.push_back({texture.id, texture.layered, first, count, batchDepthTest, batchScissor});
  }

  void FlushQuads() {
    if (batches.empty()) return;
    // Uniforms belong to a program, so both get the matrix now. The plain program is bound last,
    // which is what `layered = false` below relies on.
    gl::UseProgram(layerProgram);
    gl::UniformMatrix4fv(layerViewProjection, 1, GL_FALSE, &batchProjection[0][0]);
    gl::Uniform1i(layerTextures, 0);
    gl::UseProgram(quadProgram);
    gl::UniformMatrix4fv(quadViewProjection, 1, GL_FALSE, &batchProjection[0][0]);
    gl::Uniform1i(quadTexture, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    bool layered = false;
    gl::BindVertexArray(quadVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchVertices.size() * sizeof(QuadVertex)),
                   batchVertices.data(), GL_STREAM_DRAW);
    // See-through quads test depth but do not write it; otherwise a nearly clear pixel would hide
    // what is drawn behind it later.
    gl::DepthMask(GL_FALSE);
    for (const QuadBatch& batch : batches) {
      if (batch.depthTest)
        gl::Enable(GL_DEPTH_TEST);
      else
        gl::Disable(GL_DEPTH_TEST);
      if (batch.scissor) {
        const Rect& c = *batch.scissor;
        gl::Enable(GL_SCISSOR_TEST);
        // GL measures from the bottom of the surface. With a surface 1080 high and no content
        // offset, a clip at y 100 with height 200 gets the lower edge 1080 - 300 = 780. Floor and
        // ceil keep the box on whole pixels.
        gl::Scissor(static_cast<GLint>(std::floor(c.x + contentOrigin.x)),
                    static_cast<GLint>(std::floor(surfaceHeight - contentOrigin.y - (c.y + c.height))),
                    static_cast<GLsizei>(std::ceil(c.width)), static_cast<GLsizei>(std::ceil(c.height)));
      } else {
        gl::Disable(GL_SCISSOR_TEST);
      }
      if (batch.layered != layered) {
        layered = batch.layered;
        gl::UseProgram(layered ? layerProgram : quadProgram);
      }
      gl::BindTexture(layered ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D, batch.texture);
      gl::DrawArrays(GL_TRIANGLES, batch.first, batch.count);
      ++drawCalls;
      triangles += batch.count / 3;
    }
    gl::Disable(GL_SCISSOR_TEST);
    // Switched back on because depth writes must be enabled for opaque meshes, and for a clear of
    // the depth buffer to work.
    gl::DepthMask(GL_TRUE);
    batches.clear();
    batchVertices.clear();
  }

  // Corners top-left, top-right, bottom-right, bottom-left; uv rectangle (u0, v0) top-left to (u1, v1).
  static void PushQuad(std::vector<QuadVertex>& out, const Vector3 (&c)[4], Vector2 uv0, Vector2 uv1) {
    const QuadVertex tl{c[0], uv0, {}}, tr{c[1], {uv1.x, uv0.y}, {}}, br{c[2], uv1, {}}, bl{c[3], {uv0.x, uv1.y}, {}};
    // Two triangles that share the diagonal from top-left to bottom-right.
    for (const QuadVertex& v : {tl, tr, br, tl, br, bl}) out.push_back(v);
  }

  // Screen rectangle (pixels, y down) as a quad; nine-sliced when the picture asks for it.
  void PushScreenImage(std::vector<QuadVertex>& out, const Texture& texture, const Rect& r, float pixelScale) {
    auto corners = [](float x0, float y0, float x1, float y1) {
      return std::array<Vector3, 4>{Vector3(x0, y0, 0), Vector3(x1, y0, 0), Vector3(x1, y1, 0), Vector3(x0, y1, 0)};
    };
    auto push = [&](float x0, float y0, float x1, float y1, Vector2 uv0, Vector2 uv1) {
      const auto c = corners(x0, y0, x1, y1);
      const Vector3 quad[4] = {c[0], c[1], c[2], c[3]};
      PushQuad(out, quad, uv0, uv1);
    };
    if (texture.sliceBorder <= 0 || texture.width <= 0) {
      push(r.x, r.y, r.x + r.width, r.y + r.height, {0, 0}, {1, 1});
      return;
    }
    // The border shrinks to half the box at most: 20 pixels become 15 in a box 30 wide, so
    // opposite corners meet instead of overlapping.
    const float border = std::min({texture.sliceBorder * pixelScale, r.width * 0.5f, r.height * 0.5f});
    if (border <= 0) return;  // nothing to see
    const float bu = static_cast<float>(texture.sliceBorder) / static_cast<float>(texture.width);
    const float bv = static_cast<float>(texture.sliceBorder) / static_cast<float>(texture.height);
    const float xs[4] = {r.x, r.x + border, r.x + r.width - border, r.x + r.width};
    const float ys[4] = {r.y, r.y + border, r.y + r.height - border, r.y + r.height};
    // A middle band drawn smaller than its texels takes only the centre of the
    // band at the corners' scale: squeezing the whole band would pick a coarse
    // mip level there and smear the edges into marks beside the box.
    const float texelsPerPixel = static_cast<float>(texture.sliceBorder) / border;
    auto middle = [&](float drawn, float border01, int texels) {
      const float half = std::min(0.5f - border01, drawn * texelsPerPixel * 0.5f / static_cast<float>(texels));
      return std::pair{0.5f - half, 0.5f + half};
    };
    const auto [u1, u2] = middle(xs[2] - xs[1], bu, texture.width);
    const auto [v1, v2] = middle(ys[2] - ys[1], bv, texture.height);
    const float us[4] = {0, u1, u2, 1};
    const float vs[4] = {0, v1, v2, 1};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
          push(xs[i], ys[j], xs[i + 1], ys[j + 1], {us[i], vs[j]}, {us[i + 1], vs[j + 1]});
  }

  Matrix4 ScreenProjection() const {
    // Maps one unit to one pixel, with y = 0 at the top edge, matching the rectangles of the UI.
    return glm::ortho(0.0f, screen.x, screen.y, 0.0f, -1.0f, 1.0f);
  }

  // ------------------------------------------------------------ the 3D scene

  void SetCamera(const Camera& camera) {
    const Transform& t = camera.transform();
    const Quaternion rotation = t.rotation();
    cameraPosition = t.position();
    cameraRight = rotation * Right();
    cameraUp = rotation * Up();
    cameraForward = rotation * Forward();
    // Built from position and rotation without the object's scale, so scaling the camera or its
    // parents does not distort the view. The view matrix is the inverse of this pose.
    const Matrix4 pose = glm::translate(Matrix4(1.0f), cameraPosition) * glm::mat4_cast(rotation);
    viewProjection = ProjectionOf(camera, screen.x / screen.y) * glm::inverse(pose);
  }

  // The walkable surfaces in the colours the art gives them, and grass all around; drawn last, under everything.
  void AddGround(World& world, std::vector<MeshDraw>& ground) {
    for (NavMeshSurface* surface : world.FindObjectsOfType<NavMeshSurface>()) {
      const GroundLook look = art ? art->GroundOf(*surface) : GroundLook{};
      const Vector3 colour = look.colour;
      const float y = look.height;
      const Matrix4 base = surface->transform().localToWorldMatrix();
      for (const NavQuad& quad : surface->quads) {
        // Read from right to left: the unit square is scaled to the quad's size, turned by its
        // yaw, moved to its centre raised by the look's height, and then placed by the surface's
        // own matrix.
        Matrix4 model = base * glm::translate(Matrix4(1.0f), quad.center + Vector3(0, y, 0)) *
                        glm::mat4_cast(Euler(0, quad.yawDegrees, 0)) *
                        glm::scale(Matrix4(1.0f), Vector3(quad.size.x, 1, quad.size.y));
        ground.push_back({&groundQuad, model, colour, kNoCut, {}});
      }
    }
    // A square 600 units wide that follows the camera on x and z, so its edge stays 300 units off.
    // It lies at -0.03 to leave surfaces at height 0 in front of it in the depth test.
    ground.push_back({&groundQuad,
                      glm::translate(Matrix4(1.0f), Vector3(cameraPosition.x, -0.03f, cameraPosition.z)) *
                          glm::scale(Matrix4(1.0f), Vector3(600, 1, 600)),
                      kGrass, kNoCut, {}});
  }

  void AddFlatQuad(const Texture& texture, const Matrix4& model, Vector3 centre, float width, float depth, Color tint,
                   int order) {
    SceneQuad q;
    q.texture = &texture;
    const float hw = width * 0.5f, hd = depth * 0.5f;
    // The picture's top edge lies towards local +z and its left edge towards -x, in the corner
    // order SceneQuad expects.
    const Vector3 local[4] = {centre + Vector3(-hw, 0, hd), centre + Vector3(hw, 0, hd), centre + Vector3(hw, 0, -hd),
                              centre + Vector3(-hw, 0, -hd)};
    Vector3 middle(0);
    for (int i = 0; i < 4; ++i) {
      q.corners[i] = Vector3(model * Vector4(local[i], 1));
      middle += q.corners[i] * 0.25f;
    }
    q.tint = tint;
    q.order = order;
    // The depth of the quad's middle stands for the whole quad when sorting.
    q.depth = glm::dot(middle - cameraPosition, cameraForward);
    quads.push_back(q);
  }

  void AddShadow(const Transform& t, const MeshData& data) {
    if (!data.shadow) return;
    const Vector3 position = t.position();
    const Vector3 scale = glm::abs(t.lossyScale());
    // The shadow turns with the object but stays level. An object pointing straight up or down has
    // no heading left, so world forward takes its place, since a zero vector cannot be normalized.
    Vector3 forward = t.forward();
    forward.y = 0;
    if (glm::length(forward) < 1e-3f) forward = Forward();
    forward = glm::normalize(forward);
    const Vector3 right(forward.z, 0, -forward.x);
    // Placed just above height 0 whatever the object's own height, so a raised object leaves its
    // shadow on the ground.
    const Matrix4 frame(Vector4(right, 0), Vector4(0, 1, 0, 0), Vector4(forward, 0),
                        Vector4(position.x, 0.015f, position.z, 1));
    // Fades with height: 1 on the ground, 0.5 at height 10, and no weaker than 0.35, reached at
    // 13. The order of -100 puts shadows before the sprites and symbols with higher orders.
    const float fade = std::clamp(1.0f - position.y / 20.0f, 0.35f, 1.0f);
    AddFlatQuad(shadow, frame, Vector3(0), data.shadow->x * 2.6f * scale.x, data.shadow->y * 2.6f * scale.z,
                {1, 1, 1, fade}, -100);
  }

  // Solid meshes first, then opened bodies, then the flat ground, so that the
  // early depth test spares the ground's pixels wherever something stands on it.
  void DrawMeshes(World& world, bool symbolsOn, RenderStats& stats) {
    std::vector<MeshDraw> solids, cuts, ground;
    for (MeshRenderer* renderer : world.FindObjectsOfType<MeshRenderer>()) {
      if (!renderer->enabled()) continue;
      MeshLook look = LookFor(*renderer);
      const MeshData* data = look.mesh;
      GameObject& object = renderer->gameObject();
      const Transform& t = object.transform();
      const Matrix4 model = t.localToWorldMatrix();
      const Material* material = renderer->material();
      const Color colour = material ? material->color : Color{};
      const bool open = data->openCut && look.opened;
      const float cut = open ? *data->openCut : kNoCut;
      // The symbol follows the pose given for a default part. This is worked out here because
      // look.pose is moved into the draw below and must not be called after that.
      const Matrix4 bodyPart = look.pose ? look.pose(MeshPart{}) : Matrix4(1.0f);
      const Vector3 paint = look.paint.value_or(Vector3(colour.r, colour.g, colour.b));
      // Thinner than 0.1 in its own units: such a mesh lies on the ground and is drawn with it,
      // after the meshes that may cover it.
      const bool flat = data->max.y - data->min.y < 0.1f;
      (open ? cuts : flat ? ground : solids).push_back({data, model, paint, cut, std::move(look.pose)});
      ++stats.meshes;
      // The attached matrix is used without the renderer's own, so it has to lead to world space
      // already.
      for (const MeshLook::Attached& attached : look.attached)
        if (attached.mesh) solids.push_back({attached.mesh, attached.model, Vector3(1), kNoCut, {}});

      AddShadow(t, *data);
      // A mark number outside the uploaded list is ignored, so art and renderer may disagree
      // without a bad access.
      if (symbolsOn && data->symbolAt && look.mark && *look.mark >= 0 && *look.mark < static_cast<int>(marks.size())) {
        const Vector3 at = open && data->symbolAtOpen ? *data->symbolAtOpen : *data->symbolAt;
        // Over the vehicle's arrow, which stands right above the roof.
        const MarkPlace& place = marks[static_cast<size_t>(*look.mark)];
        // Lifted slightly off the roof so that the two surfaces do not compete in the depth test.
        AddFlatQuad(markTextures[place.texture], model * bodyPart, at + Vector3(0, 0.012f, 0), data->symbolSize,
                    data->symbolSize, {1, 1, 1, 0.95f}, kSymbolOrder);
        // The quad AddFlatQuad has just appended; its symbol fields are filled in here.
        SceneQuad& symbol = quads.back();
        symbol.layer = 1;
        symbol.picture = *look.mark;
        symbol.textureLayer = place.layer;
      }
    }
    AddGround(world, ground);
    runs.clear();
    instances.clear();
    // The three calls append to the same lists, so each result is also the end of the group before
    // it.
    const size_t solidRuns = QueueRuns(solids);
    const size_t cutRuns = QueueRuns(cuts);
    const size_t groundRuns = QueueRuns(ground);
    // Every mesh run uploaded at once, before the first of them is drawn.
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(MeshInstance)),
                   instances.data(), GL_STREAM_DRAW);
    Use(solid);
    DrawRuns(solidRuns, cutRuns);
    // Skips two program changes when no body is open, which is when the cut group is empty.
    if (cutRuns != groundRuns) {
      Use(cutting);
      DrawRuns(cutRuns, groundRuns);
      Use(solid);
    }
    DrawRuns(groundRuns, runs.size());
  }

  // The quad of a sprite or label: facing the camera, flat on the ground, or in its object's plane.
  void AddSceneQuad(const Transform& t, const Texture& texture, Vector2 size, Color tint, int order) {
    const Quaternion rotation = t.rotation();
    const Vector3 position = t.position();
    const Vector3 scale = glm::abs(t.lossyScale());
    size *= Vector2(scale.x, scale.y);
    Vector3 right, up;
    // Three cases: upright and low lies on the ground with its top towards the object's forward;
    // upright and higher faces the camera; a tilted object keeps the quad in its own x-y plane.
    const bool upright = glm::dot(rotation * Up(), Up()) > kUprightCosine;
    if (upright && position.y < kGroundDecalHeight) {
      right = rotation * Right();
      up = rotation * Forward();
    } else if (upright) {
      right = cameraRight;
      up = cameraUp;
    } else {
      right = rotation * Right();
      up = rotation * Up();
    }
    SceneQuad q;
    q.texture = &texture;
    const Vector3 hx = right * (size.x * 0.5f), hy = up * (size.y * 0.5f);
    q.corners[0] = position - hx + hy;
    q.corners[1] = position + hx + hy;
    q.corners[2] = position + hx - hy;
    q.corners[3] = position - hx - hy;
    q.tint = tint;
    q.order = order;
    q.depth = glm::dot(position - cameraPosition, cameraForward);
    q.depthTest = order < kOnTopOrder;
    quads.push_back(q);
  }

  void CollectSprites(World& world, RenderStats& stats) {
    for (SpriteRenderer* sprite : world.FindObjectsOfType<SpriteRenderer>()) {
      if (!sprite->enabled() || sprite->color.a <= 0) continue;
      const Texture& texture = SpriteTexture(sprite->sprite);
      AddSceneQuad(sprite->transform(), texture, texture.worldSize, sprite->color, sprite->sortingOrder);
      ++stats.sprites;
    }
    for (TextLabel* label : world.FindObjectsOfType<TextLabel>()) {
      if (!label->enabled() || label->text.empty() || label->color.a <= 0) continue;
      // Rasterized at one and a half times the font size for sharper edges, 36 becoming 54, and
      // held between 8 and 160 so that extreme sizes do not fill the texture cache.
      const int rasterSize = std::clamp(static_cast<int>(std::lround(label->fontSize * 1.5f)), 8, 160);
      const float lineHeight = static_cast<float>(label->fontSize) / kLabelPixelsPerUnit;
      // Labels draw above the sprites they sit on; lines stack downwards from the object.
      std::vector<std::string> lines = BreakLines(label->text, 0, {});
      const Transform& t = label->transform();
      for (size_t i = 0; i < lines.size(); ++i) {
        const Texture* texture = TextTexture(lines[i], rasterSize);
        // An empty or failed line adds no quad but keeps its place, since the offset below goes by
        // i.
        if (!texture) continue;
        const float height = lineHeight * static_cast<float>(texture->height) / static_cast<float>(rasterSize) * 0.85f;
        const float width = height * static_cast<float>(texture->width) / static_cast<float>(texture->height);
        AddSceneQuad(t, *texture, {width, height}, label->color, 1000);
        if (lines.size() > 1) {
          // Spreads the lines evenly around the object: two lines sit half a line height above and
          // below it, three at one above, zero and one below.
          const float offset = (static_cast<float>(lines.size() - 1) * 0.5f - static_cast<float>(i)) * lineHeight *
                               std::fabs(t.lossyScale().y);
          SceneQuad& q = quads.back();
          // Taken from the finished corners, so the lines stack correctly whichever orientation
          // AddSceneQuad chose.
          const Vector3 up = glm::normalize(q.corners[0] - q.corners[3]);
          for (Vector3& c : q.corners) c += up * offset;
        }
        quads.back().depthTest = false;
      }
      ++stats.labels;
    }
  }

  void DrawSceneQuads() {
    // Blending needs the farther quads painted first within an order and layer. A stable sort
    // keeps quads of equal depth in the order they were collected, so they do not flicker between
    // frames.
    std::stable_sort(quads.begin(), quads.end(), [](const SceneQuad& a, const SceneQuad& b) {
      if (a.order != b.order) return a.order < b.order;
      if (a.layer != b.layer) return a.layer < b.layer;
      // Symbols lie apart on their roofs: grouped by mark, they draw in few calls.
      if (a.layer == 1 && a.picture != b.picture) return a.picture < b.picture;
      return a.depth > b.depth;
    });
    UseQuadProgram(viewProjection);
    std::vector<QuadVertex> vertices;
    for (const SceneQuad& q : quads) {
      batchDepthTest = q.depthTest;
      vertices.clear();
      PushQuad(vertices, q.corners, {0, 0}, {1, 1});
      for (QuadVertex& v : vertices) v.layer = q.textureLayer;
      DrawTriangles(*q.texture, q.tint, vertices.data(), static_cast<int>(vertices.size()));
    }
    batchDepthTest = false;
    // Flushed here so that the count Draw reads next as the scene's draw calls includes these
    // quads.
    FlushQuads();
    quads.clear();
  }

  // ------------------------------------------------------------ widgets

  void DrawImage(const Image& image, const Rect& rect, Color colour, float pixelScale) {
    const Texture& texture = SpriteTexture(image.sprite);
    Rect r = rect;
    if (image.preserveAspect && texture.width > 0 && texture.height > 0) {
      const float aspect = static_cast<float>(texture.width) / static_cast<float>(texture.height);
      // Fits the picture inside and centres it: a square picture in a 200 x 100 box is drawn 100 x
      // 100, moved 50 to the right.
      if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        r.x += (r.width - w) * 0.5f;
        r.width = w;
      } else {
        const float h = r.width / aspect;
        r.y += (r.height - h) * 0.5f;
        r.height = h;
      }
    }
    const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
    if (fill <= 0) return;
    const std::optional<Rect> outer = batchScissor;
    // A partly filled bar is cut by the scissor from the right instead of being drawn narrower, so
    // its picture and rounded corners keep their scale. At 0.25 a bar 200 wide shows its first 50
    // pixels.
    if (fill < 1) batchScissor = Intersect(outer, Rect{r.x, r.y, r.width * fill, r.height});
    std::vector<QuadVertex> vertices;
    PushScreenImage(vertices, texture, r, pixelScale);
    DrawTriangles(texture, colour, vertices.data(), static_cast<int>(vertices.size()));
    // Restored before the caption, which is clipped by the outer box and not by the fill.
    batchScissor = outer;
    if (!texture.caption.empty())
      DrawText(texture.caption, static_cast<int>(r.height * 0.45f), r, TextAnchor::MiddleCenter, {1, 1, 1, colour.a});
  }

  // The viewports of the scroll views above a widget clip it (the ranking list scrolls inside its frame).
  static std::optional<Rect> ClipOf(const GameObject& object) {
    std::optional<Rect> clip;
    // Starts at the parent, so a scroll view does not clip its own graphic. Nested views narrow
    // the clip step by step; no view above gives no clip.
    for (const Transform* t = object.transform().parent(); t; t = t->parent()) {
      const auto* scroll = t->gameObject().GetComponent<ScrollRect>();
      const RectTransform* viewport = scroll ? scroll->viewport() : nullptr;
      if (viewport) clip = Intersect(clip, viewport->screenRect());
    }
    return clip;
  }

  static Rect Intersect(const std::optional<Rect>& a, const Rect& b) {
    if (!a) return b;
    const float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    const float x1 = std::min(a->x + a->width, b.x + b.width), y1 = std::min(a->y + a->height, b.y + b.height);
    // Boxes that do not meet give a size of zero, not a negative one, which the callers can test
    // for and GL accepts.
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  }

  void DrawText(std::string_view text, int pixelSize, const Rect& r, TextAnchor alignment, Color colour) {
    if (text.empty() || pixelSize < 2 || colour.a <= 0) return;
    const std::vector<std::string> lines =
        BreakLines(text, r.width, [&](std::string_view piece) { return fonts.LineWidth(piece, pixelSize); });
    const float lineHeight = fonts.LineHeight(pixelSize);
    const float total = lineHeight * static_cast<float>(lines.size());
    // The anchors are numbered row by row, three to a row: value 4 is row 1, column 1, the middle
    // of the box.
    const int column = static_cast<int>(alignment) % 3;  // left, centre, right
    const int row = static_cast<int>(alignment) / 3;     // upper, middle, lower
    float y = row == 0 ? r.y : row == 1 ? r.y + (r.height - total) * 0.5f : r.y + r.height - total;
    // Light text gets a dark copy behind it to stay readable on light ground; dark text does not
    // need one.
    const bool shadowed = Luminance(colour) > 0.55f;
    // One pixel at small sizes, 2 at size 40.
    const float offset = std::max(1.0f, std::round(static_cast<float>(pixelSize) * 0.05f));
    std::vector<QuadVertex> vertices;
    for (const std::string& line : lines) {
      if (const Texture* texture = TextTexture(line, pixelSize)) {
        const auto w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
        float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w;
        // Whole pixels let each texel of the line fall on one screen pixel; a fraction would blur
        // the glyphs.
        x = std::round(x);
        const float top = std::round(y + (lineHeight - h) * 0.5f);
        auto quad = [&](float dx, float dy, Color tint) {
          vertices.clear();
          const Vector3 c[4] = {{x + dx, top + dy, 0}, {x + w + dx, top + dy, 0}, {x + w + dx, top + h + dy, 0},
                                {x + dx, top + h + dy, 0}};
          PushQuad(vertices, c, {0, 0}, {1, 1});
          DrawTriangles(*texture, tint, vertices.data(), static_cast<int>(vertices.size()));
        };
        // Queued before the text itself, so it is painted underneath.
        if (shadowed) quad(offset, offset, {0.05f, 0.05f, 0.1f, colour.a * 0.55f});
        quad(0, 0, colour);
      }
      y += lineHeight;
    }
  }

  void DrawWidgets(World& world, RenderStats& stats) {
    UseQuadProgram(ScreenProjection());
    batchDepthTest = false;
    for (Graphic* graphic : world.ui().GraphicsInDrawOrder()) {
      const GameObject& object = graphic->gameObject();
      Color colour = graphic->color();
      // The visible alpha takes the place of the colour's own.
      colour.a = graphic->visibleAlpha();
      if (colour.a <= 0.001f) continue;
      const Rect rect = RectTransform::ScreenRectOf(object);
      if (rect.width <= 0.5f || rect.height <= 0.5f) continue;
      const Canvas* canvas = RectTransform::CanvasOf(object);
      const float canvasScale = canvas ? canvas->scaleFactor() : 1.0f;
      // The object's own animated scale (a panel popping open) sizes its text too.
      const Rect unscaled = RectTransform::RectOf(object);
      // The extra scale on top of the canvas's: a rect 100 wide on screen, laid out 200 wide at
      // canvas scale 1, gives 0.5. A layout width of zero falls back to 1 to avoid the division.
      const float scale = unscaled.width > 0 ? rect.width / (unscaled.width * canvasScale) : 1.0f;
      const std::optional<Rect> clip = ClipOf(object);
      if (clip && (clip->width <= 0 || clip->height <= 0)) continue;
      batchScissor = clip;
      if (const auto* image = dynamic_cast<const Image*>(graphic)) {
        DrawImage(*image, rect, colour, canvasScale * scale);
        ++stats.widgets;
      } else if (const auto* text = dynamic_cast<const Text*>(graphic)) {
        int pixels = static_cast<int>(std::lround(static_cast<float>(text->fontSize) * canvasScale * scale));
        if (text->minFontSize > 0) {
          // The smallest size is scaled like the normal one, so the limits keep their ratio on any
          // screen, with 2 as the floor because DrawText draws nothing below it.
          const int least = std::max(2, static_cast<int>(std::lround(static_cast<float>(text->minFontSize) * canvasScale * scale)));
          pixels = FitPixelSize(
              text->text, rect.width, rect.height, pixels, least,
              [&](std::string_view piece, int size) { return fonts.LineWidth(piece, size); },
              [&](int size) { return fonts.LineHeight(size); });
        }
        DrawText(text->text, pixels, rect, text->alignment, colour);
        ++stats.widgets;
      }
      // Cleared so that neither the next widget nor the overlay is clipped by this one's scroll
      // view.
      batchScissor.reset();
    }
  }
};

// ---------------------------------------------------------------- GlRenderer

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here, where Impl is complete; unique_ptr cannot delete an incomplete type.
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create(const GlRendererOptions& options) {
  auto impl = std::make_unique<Impl>();
  // On failure `impl` goes out of scope and frees the GL objects made so far.
  if (!impl->Build(options)) return nullptr;
  return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

Vector2 GlRenderer::MeasureText(std::string_view text, int fontSize) { return impl_->fonts.Measure(text, fontSize); }

void GlRenderer::Draw(World& world) {
  Impl& m = *impl_;
  ++m.frame;
  stats_ = RenderStats{};
  m.drawCalls = 0;
  m.triangles = 0;
  m.screen = world.ui().screenSize();
  // The switch is read in frame 1 and then once every 60 frames, so a change takes up to 60 frames
  // to show and the store is not asked each time.
  if (world.store() && m.frame % 60 == 1) colourSymbols = world.store()->GetInt(kColourSymbolsKey, 1) != 0;

  const Rect content = m.content.value_or(Rect{0, 0, m.screen.x, m.screen.y});
  m.contentOrigin = content.min();
  m.surfaceHeight = m.content ? m.surface.y : m.screen.y;
  // GL places the viewport by its bottom-left corner: a surface 1080 high with content at y 60 and
  // height 960 leaves 1080 - 60 - 960 = 60 below it.
  const auto glY = static_cast<GLint>(m.surfaceHeight - content.y - content.height);
  // Alpha has its own factors: with the colour's GL_SRC_ALPHA it would be multiplied by itself,
  // leaving the surface less opaque than what was painted.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::Enable(GL_BLEND);
  // MeshBuilder sets normals but not a consistent winding, so culling by winding would remove
  // visible faces.
  gl::Disable(GL_CULL_FACE);
  gl::Disable(GL_SCISSOR_TEST);
  gl::DepthMask(GL_TRUE);
  if (m.content) {
    gl::Viewport(0, 0, static_cast<GLsizei>(m.surface.x), static_cast<GLsizei>(m.surface.y));
    gl::ClearColor(kBarColour.r, kBarColour.g, kBarColour.b, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  gl::Viewport(static_cast<GLint>(content.x), glY, static_cast<GLsizei>(m.screen.x), static_cast<GLsizei>(m.screen.y));
  // A clear ignores the viewport, so the scissor keeps the background colour off the bars.
  gl::Enable(GL_SCISSOR_TEST);
  gl::Scissor(static_cast<GLint>(content.x), glY, static_cast<GLsizei>(m.screen.x), static_cast<GLsizei>(m.screen.y));

  Camera* camera = Camera::Main(world);
  const Color background = camera ? camera->backgroundColor : Color{0.1f, 0.1f, 0.12f, 1};
  gl::ClearColor(background.r, background.g, background.b, 1);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl::Disable(GL_SCISSOR_TEST);

  // Without a camera the frame is the plain background with the widgets on top.
  if (camera) {
    m.SetCamera(*camera);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    m.DrawMeshes(world, colourSymbols, stats_);
    m.CollectSprites(world, stats_);
    m.DrawSceneQuads();
    stats_.sceneDrawCalls = m.drawCalls;
  }
  m.DrawWidgets(world, stats_);
  // Called while the widgets are still queued, so what the callback queues through the DrawScreen
  // functions lands above them in the same flush.
  if (onOverlay) onOverlay(*this);
  m.FlushQuads();
  m.DropStaleTexts();
  stats_.drawCalls = m.drawCalls;
  stats_.triangles = m.triangles;
}

// Holds for all later frames. Draw takes the picture's size from the world's screen size and its
// bottom edge from this rectangle, so the two heights have to agree.
void GlRenderer::SetContentRect(Vector2 window, const Rect& content) {
  impl_->surface = window;
  impl_->content = content;
}

// Queues the rectangle for the next flush, as the other two DrawScreen functions do; it shows in
// the current frame when called from onOverlay.
void GlRenderer::DrawScreenRect(const Rect& rect, Color colour) {
  Impl& m = *impl_;
  m.UseQuadProgram(m.ScreenProjection());
  std::vector<QuadVertex> vertices;
  m.PushScreenImage(vertices, m.white, rect, 1);
  m.DrawTriangles(m.white, colour, vertices.data(), static_cast<int>(vertices.size()));
}

void GlRenderer::DrawScreenSprite(std::string_view sprite, const Rect& rect, Color colour) {
  Impl& m = *impl_;
  m.UseQuadProgram(m.ScreenProjection());
  const Texture& texture = m.SpriteTexture(sprite);
  std::vector<QuadVertex> vertices;
  // Scales the slice border with the box: 1 at a height of 160, and no less than 0.25.
  m.PushScreenImage(vertices, texture, rect, std::max(rect.height / 160.0f, 0.25f));
  m.DrawTriangles(texture, colour, vertices.data(), static_cast<int>(vertices.size()));
}

void GlRenderer::DrawScreenText(std::string_view text, int pixelSize, const Rect& rect, TextAnchor alignment,
                                Color colour) {
  Impl& m = *impl_;
  m.UseQuadProgram(m.ScreenProjection());
  m.DrawText(text, pixelSize, rect, alignment, colour);
}

// Blocks until the GPU has carried out everything issued so far.
void GlRenderer::Finish() const { gl::Finish(); }

// Reads RGBA bytes from the bottom-left corner of the bound framebuffer and returns them with the
// top row first.
std::vector<uint8_t> GlRenderer::ReadPixels(int width, int height) const {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  if (width <= 0 || height <= 0) return pixels;
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's first row is the bottom one.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> swap(row);
  // Swaps rows from both ends towards the middle; with an odd height the middle row is already in
  // place.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = pixels.data() + static_cast<size_t>(y) * row;
    uint8_t* b = pixels.data() + static_cast<size_t>(height - 1 - y) * row;
    std::copy(a, a + row, swap.data());
    std::copy(b, b + row, a);
    std::copy(swap.data(), swap.data() + row, b);
  }
  return pixels;
}

}  // namespace curb
