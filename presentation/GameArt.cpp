/*
 * Answers the renderer's questions about pictures, marks, ground and meshes. LookOf does most of
 * the work: it chooses a mesh by the renderer's mesh name, then adds pose, paint, rotor and colour
 * mark from the object's material, animator, parent and children. These are worked out afresh on
 * each call, so a look follows the scene without being told of changes; road meshes are the
 * exception and are cached in roads_.
 */
#include "presentation/GameArt.h"

#include <cmath>
#include <string>

#include "platform/animation/Animator.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "presentation/GameMeshes.h"
#include "presentation/GamePictures.h"

namespace curb {

namespace {

// The "_DiscardFactor" of a body that stays shut.
constexpr float kClosedBody = -2;

// A disguised vehicle shows its question tag; its colour symbol would give it away.
bool Disguised(const GameObject& body) {
  // The tag is searched for under the body's parent, beside the body itself. With no parent, no
  // tag or a hidden tag, the vehicle counts as undisguised and keeps its mark.
  const Transform* parent = body.transform().parent();
  if (!parent) return false;
  const Transform* tag = parent->Find("UnKnowCarTag");
  return tag && tag->gameObject().activeInHierarchy();
}

// Reads the colour from the sibling named "Body". Any missing link (parent, body, renderer or
// material) gives no colour, and alpha is dropped.
std::optional<Vector3> BodyColour(const GameObject& seats) {
  const Transform* parent = seats.transform().parent();
  const Transform* body = parent ? parent->Find("Body") : nullptr;
  const MeshRenderer* renderer = body ? body->gameObject().GetComponent<MeshRenderer>() : nullptr;
  const Material* material = renderer ? renderer->material() : nullptr;
  if (!material) return std::nullopt;
  return Vector3(material->color.r, material->color.g, material->color.b);
}

bool HasChildRenderer(GameObject& object) {
  // The search can return the object's own renderer too, hence the comparison.
  for (MeshRenderer* renderer : object.GetComponentsInChildren<MeshRenderer>())
    if (&renderer->gameObject() != &object) return true;
  return false;
}

Matrix4 PassengerPart(const MeshPart& part, const std::string& state, float phase) {
  // One animation cycle is one full sine wave. At phase 0.25 swing is 1, so while walking the left
  // leg turns 0.5 radians, the right leg -0.5, and the body rises 0.05. The lift uses the absolute
  // value and so peaks twice per cycle, once per step.
  const float swing = std::sin(phase * 2 * 3.14159265f);
  Matrix4 m(1.0f);
  float lift = 0;
  float angle = 0;
  const bool leg = part.role == MeshPartRole::LegLeft || part.role == MeshPartRole::LegRight;
  const bool arm = part.role == MeshPartRole::ArmLeft || part.role == MeshPartRole::ArmRight;
  const float side = part.role == MeshPartRole::LegLeft || part.role == MeshPartRole::ArmRight ? 1.0f : -1.0f;
  if (state == "Walk") {
    lift = std::fabs(swing) * 0.05f;
    if (leg) angle = 0.5f * swing * side;
    if (arm) angle = -0.4f * swing * side;
  } else if (state == "Ride") {
    lift = -0.7f;  // hips on the seat
    if (leg) angle = -1.5708f;
    if (arm) angle = -0.5f;
  }
  m = glm::translate(m, Vector3(0, lift, 0));
  if (angle != 0) {
    // Read from the bottom up: the part's pivot moves to the origin, the part turns about the x
    // axis, then it moves back. Without this the limb would swing around the model's origin and
    // not its joint.
    m = glm::translate(m, part.pivot);
    m = glm::rotate(m, angle, Vector3(1, 0, 0));
    m = glm::translate(m, -part.pivot);
  }
  return m;
}

}  // namespace

std::optional<Picture> GameArt::PictureFor(std::string_view name) { return GamePictures::Paint(name); }

std::vector<Picture> GameArt::Marks() {
  std::vector<Picture> marks;
  for (int i = 0; i < GamePictures::kSymbolCount; ++i) marks.push_back(GamePictures::Symbol(i));
  return marks;
}

MeshLook GameArt::LookOf(const MeshRenderer& renderer) {
  MeshLook look;
  GameObject& object = renderer.gameObject();
  if (renderer.mesh == "Road") {
    const auto* box = object.GetComponent<BoxCollider>();
    const Vector2 size = box ? Vector2(box->size.x, box->size.z) : Vector2(2.5f, 10);
    // Rounding to whole centimetres makes nearly equal sizes share a mesh: 2.5 by 10 becomes (250,
    // 1000). A std::map does not move its elements on insertion, so pointers handed out earlier
    // stay valid.
    const std::pair<int, int> key(static_cast<int>(std::lround(size.x * 100)), static_cast<int>(std::lround(size.y * 100)));
    auto found = roads_.find(key);
    if (found == roads_.end()) found = roads_.emplace(key, GameMeshes::Road(size)).first;
    look.mesh = &found->second;
  } else {
    look.mesh = GameMeshes::Find(renderer.mesh);
  }
  if (!look.mesh) return look;

  const Material* material = renderer.material();
  // A missing material or parameter falls back to the closed value, so a body counts as opened
  // only when its material says so.
  const float factor = material ? material->GetFloat("_DiscardFactor", kClosedBody) : kClosedBody;
  look.opened = std::fabs(factor - kClosedBody) > 1e-3f;

  if (renderer.mesh == "Man") {
    const Transform& t = object.transform();
    const Animator* animator = object.GetComponent<Animator>();
    // The animator may sit on the passenger's mesh object or on its direct parent; with neither,
    // the passenger stands idle.
    if (!animator && t.parent()) animator = t.parent()->gameObject().GetComponent<Animator>();
    const std::string state = animator ? animator->currentState() : "Idle";
    const float phase = animator ? animator->normalizedTime() : 0;
    // Standing still, the passenger is one piece.
    if (state == "Walk" || state == "Ride")
      look.pose = [state, phase](const MeshPart& part) { return PassengerPart(part, state, phase); };
  }
  // The floor of an opened body takes the body's colour, so the colour still shows from above.
  if (renderer.mesh.ends_with("Seats")) look.paint = BodyColour(object);

  // A helicopter whose scene gives it no rotor of its own turns the game's.
  if (renderer.mesh == "Helicopter" && !HasChildRenderer(object)) {
    // The angle is wrapped to one turn before it is narrowed to float, so the rotor stays smooth
    // however long the game runs. After 1 second, 500 degrees becomes 140.
    const float angle = glm::radians(static_cast<float>(std::fmod(renderer.world().time().time() * 500.0, 360.0)));
    const Matrix4 rotor = object.transform().localToWorldMatrix() * glm::translate(Matrix4(1.0f), Vector3(0, 0.9f, 0)) *
                          glm::rotate(Matrix4(1.0f), angle, Vector3(0, 1, 0));
    look.attached.push_back({GameMeshes::Find("HelicopterWing"), rotor});
  }

  if (look.mesh->symbolAt && material && !Disguised(object)) look.mark = ColourOfMaterial(material->name);
  return look;
}

GroundLook GameArt::GroundOf(const NavMeshSurface& surface) {
  if (surface.surface == "Vehicle") return {{0.34f, 0.35f, 0.38f}, -0.012f};
  return {{0.8f, 0.77f, 0.7f}, -0.01f};
}

std::optional<int> GameArt::ColourOfMaterial(std::string_view materialName) {
  // Longest names first: "DarkBlue" ends with "Blue".
  static constexpr std::pair<std::string_view, int> kNames[] = {
      {"DarkBlue", 7}, {"Purple", 3}, {"Yellow", 4}, {"Orange", 5}, {"Green", 1},
      {"Black", 8},    {"Blue", 2},   {"Pink", 6},   {"Red", 0},
  };
  // "CarRed" has six letters, its last three match "Red", and the result is 0. The length check
  // comes first because the unsigned subtraction would wrap for a shorter name and substr would
  // throw.
  for (const auto& [name, index] : kNames)
    if (materialName.size() >= name.size() && materialName.substr(materialName.size() - name.size()) == name)
      return index;
  return std::nullopt;
}

}  // namespace curb
