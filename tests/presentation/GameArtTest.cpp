// The game's art, checked without a display: the meshes and pictures every
// scene names, the vehicle bodies against their seats and colliders, the
// colour symbols, and what the renderer is told about each mesh renderer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "presentation/GameArt.h"
#include "presentation/GameMeshes.h"
#include "presentation/GamePictures.h"

namespace curb {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Sets keep one entry for a name however many objects use it, so a missing mesh or picture is
// reported once.
struct SceneNames {
  std::set<std::string> meshes;
  std::set<std::string> sprites;
};

// Adds the names of this object and then of its children at any depth. An object without
// components or children is normal and adds nothing itself.
void Collect(const Json& object, SceneNames& names) {
  if (!object.is_object()) return;
  if (auto components = object.find("components"); components != object.end() && components->is_array()) {
    for (const Json& c : *components) {
      const std::string type = c.value("type", "");
      // A renderer without a mesh goes in as an empty name and so has to be found like any other.
      // Empty sprite names are left out, as an image may do without a picture.
      if (type == "MeshRenderer") names.meshes.insert(c.value("mesh", ""));
      if ((type == "SpriteRenderer" || type == "Image") && !c.value("sprite", "").empty())
        names.sprites.insert(c.value("sprite", ""));
      // This component names a picture for each language. Both are collected, or a picture missing
      // in one language would go unnoticed.
      if (type == "LocalizationImage")
        for (const char* key : {"zh", "en"})
          if (!c.value(key, "").empty()) names.sprites.insert(c.value(key, ""));
    }
  }
  if (auto children = object.find("children"); children != object.end() && children->is_array())
    for (const Json& child : *children) Collect(child, names);
}

SceneNames NamesInScenes() {
  SceneNames names;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(CURBSIDE_RESOURCES) / "Scenes")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream file(entry.path());
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
    // skips.
    const Json scene = Json::parse(file, nullptr, false);
    if (scene.is_discarded()) continue;  // the scene tests report broken files
    for (const char* list : {"objects", "templates"}) {
      if (!scene.contains(list)) continue;
      // A template keeps its recipe under "object", next to its name, while a scene object is the
      // description itself.
      for (const Json& item : scene[list]) Collect(item.contains("object") ? item["object"] : item, names);
    }
  }
  return names;
}

// Searches the templates in order and returns the recipe of the first match. An unknown name gives
// a null value, which callers have to rule out with is_object before reading from it.
Json Template(const std::string& name) {
  std::ifstream file(fs::path(CURBSIDE_RESOURCES) / "Scenes" / "Game.json");
  const Json scene = Json::parse(file);
  for (const Json& t : scene["templates"])
    if (t["name"] == name) return t["object"];
  return Json();
}

TEST(GameArt, EveryMeshAndPictureTheScenesNameIsBuilt) {
  const SceneNames names = NamesInScenes();
  // Without any names the loops below would pass without having checked a thing.
  ASSERT_FALSE(names.meshes.empty());
  for (const std::string& mesh : names.meshes)
    EXPECT_TRUE(mesh == "Road" || GameMeshes::Find(mesh)) << "no mesh for " << mesh << " (it would draw as a plain box)";
  for (const std::string& sprite : names.sprites) {
    // A picture may be painted in code or lie in the Sprites folder as a PNG; either one will do.
    const bool known = GamePictures::Paint(sprite).has_value();
    const bool file = fs::exists(fs::path(CURBSIDE_RESOURCES) / "Sprites" / (sprite + ".png"));
    EXPECT_TRUE(known || file) << "no picture for " << sprite << " (it would draw as a plain panel)";
  }
}

TEST(GameArt, BuiltMeshesAreWholeAndTheirPartsCoverTheirIndices) {
  std::vector<std::pair<std::string, MeshData>> meshes;
  for (const std::string& name : GameMeshes::Names()) meshes.emplace_back(name, *GameMeshes::Find(name));
  // Roads are built to size and not kept under a name, so one sample size is added by hand.
  meshes.emplace_back("Road 31 x 2.5", GameMeshes::Road({31, 2.5f}));
  for (const auto& [name, mesh] : meshes) {
    ASSERT_FALSE(mesh.indices.empty()) << name;
    EXPECT_EQ(mesh.indices.size() % 3, 0u) << name;
    // An index past the last vertex would make the renderer read outside the vertex data.
    for (uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size()) << name;
    // The parts must follow each other without gap or overlap. For 42 indices, parts of 30 and 12
    // have to start at 0 and 30 and end at 42. A mesh without parts fails as well, since `next`
    // stays 0.
    uint32_t next = 0;
    for (const MeshPart& part : mesh.parts) {
      EXPECT_EQ(part.firstIndex, next) << name;
      next = part.firstIndex + part.indexCount;
    }
    EXPECT_EQ(next, mesh.indices.size()) << name;
    // Normals must have length 1, or lighting would come out too bright or too dark.
    for (const MeshVertex& v : mesh.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f) << name;
  }
}

// The opened body must show the seats and the passengers on them, and the
// body must fill its collider, or taps and collisions miss what is drawn.
TEST(GameArt, VehicleBodiesFitTheirCollidersAndOpenBelowTheirSeats) {
  for (const char* kind : {"Bus", "Van", "Car"}) {
    SCOPED_TRACE(kind);
    const Json recipe = Template(kind);
    ASSERT_TRUE(recipe.is_object());
    // The collider is taken by position, as the second component of the recipe. The assertion
    // after it catches a change in that order.
    const Json& box = recipe["components"][1];
    ASSERT_EQ(box["type"], "BoxCollider");
    // The collider gives full lengths and the mesh is measured from its centre to its far edge, so
    // the size is halved.
    const float halfX = box["size"]["x"].get<float>() * 0.5f, halfZ = box["size"]["z"].get<float>() * 0.5f;
    const MeshData* body = GameMeshes::Find(kind);
    ASSERT_NE(body, nullptr);
    // A small overhang is allowed, and up to 0.15 of shortfall: for a collider 2 wide, half is 1
    // and the body may end anywhere from 0.85 to 1.05.
    EXPECT_LE(body->max.x, halfX + 0.05f);
    EXPECT_LE(body->max.z, halfZ + 0.06f);
    EXPECT_GE(body->max.x, halfX - 0.15f) << "much narrower than its collider";
    EXPECT_GE(body->max.z, halfZ - 0.15f) << "much shorter than its collider";
    // An assertion, because the value is dereferenced for each seat below.
    ASSERT_TRUE(body->openCut.has_value());

    const MeshData* seats = GameMeshes::Find(std::string(kind) + "Seats");
    ASSERT_NE(seats, nullptr);
    for (const Json& child : recipe["children"]) {
      if (child["name"] != "SeatPoints") continue;
      for (const Json& point : child["children"]) {
        const Vector3 at(point["position"]["x"].get<float>(), point["position"]["y"].get<float>(),
                         point["position"]["z"].get<float>());
        // The opened body remains up to the height of the cut, so the cut has to lie below the
        // seat point for the passenger to be seen.
        EXPECT_LT(*body->openCut, at.y) << "the open body hides the passenger on " << point["name"];
        // Some seat cushion lies right under the seat point.
        bool cushion = false;
        // One vertex near the point is enough: within 0.02 in height and 0.25 to either side in x
        // and z.
        for (const MeshVertex& v : seats->vertices)
          cushion = cushion || (std::fabs(v.position.y - at.y) < 0.02f && std::fabs(v.position.x - at.x) < 0.25f &&
                                std::fabs(v.position.z - at.z) < 0.25f);
        EXPECT_TRUE(cushion) << "no seat under " << point["name"];
      }
    }
  }
}

// The numbers follow the order of the colours, and a name without a colour gives nothing.
// "BusDarkBlue" is the delicate case, since it also ends in "Blue": it must give 7 and not 2.
TEST(GameArtSymbols, MaterialNamesGiveTheirColour) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"BusRed", 0},   {"CarGreen", 1}, {"ManBlue", 2},     {"VanPurple", 3}, {"BusYellow", 4}, {"CarOrange", 5},
      {"ManPink", 6},  {"BusDarkBlue", 7}, {"VanBlack", 8}, {"Road", std::nullopt}, {"", std::nullopt},
      {"LotGround", std::nullopt},
  };
  for (const auto& [name, colour] : cases) EXPECT_EQ(GameArt::ColourOfMaterial(name), colour) << name;
}

// Colour-blind players tell the colours apart by shape alone.
TEST(GameArtSymbols, NineSymbolsAllDifferInShape) {
  std::vector<std::vector<bool>> masks;
  for (int i = 0; i < GamePictures::kSymbolCount; ++i) {
    const Picture symbol = GamePictures::Symbol(i);
    std::vector<bool> mask;
    // Only pixels that are both opaque and light enter the mask, so the comparison is of shape and
    // not of tint or shading.
    for (int y = 0; y < symbol.height; ++y)
      for (int x = 0; x < symbol.width; ++x) mask.push_back(symbol.At(x, y).a > 0.5f && symbol.At(x, y).r > 0.5f);
    masks.push_back(std::move(mask));
  }
  for (int a = 0; a < GamePictures::kSymbolCount; ++a) {
    for (int b = a + 1; b < GamePictures::kSymbolCount; ++b) {
      int differing = 0;
      // Counts the pixels set in one mask but not in the other; this needs symbols of equal size.
      for (size_t i = 0; i < masks[a].size(); ++i) differing += masks[a][i] != masks[b][i];
      // More than a twelfth of the pixels must differ: for a picture of 64 by 64 that is 4096 /
      // 12, so at least 342.
      EXPECT_GT(differing, static_cast<int>(masks[a].size() / 12)) << "symbols " << a << " and " << b << " look alike";
    }
  }
}

// What the renderer is told about a vehicle and a passenger as the scene
// changes them: the mark gives the colour away unless the vehicle is
// disguised, the body opens with its material, the seats floor takes the
// body's colour, and only a moving passenger is posed.
TEST(GameArt, LooksFollowTheScene) {
  World world;
  GameArt art;
  GameObject* vehicle = world.CreateObject("Bus");
  auto* body = world.CreateObject("Body", &vehicle->transform())->AddComponent<MeshRenderer>();
  body->mesh = "Bus";
  body->SetMaterial(std::make_shared<Material>("BusDarkBlue", Color{0.1f, 0.2f, 0.6f, 1}));
  auto* seats = world.CreateObject("Seats", &vehicle->transform())->AddComponent<MeshRenderer>();
  seats->mesh = "BusSeats";
  // The seats have a white material of their own, so the blue paint expected below can only come
  // from the body.
  seats->SetMaterial(std::make_shared<Material>("Seats", Color{1, 1, 1, 1}));
  // This tag is what marks a vehicle as disguised. While it is inactive the colour may be shown.
  GameObject* tag = world.CreateObject("UnKnowCarTag", &vehicle->transform());
  tag->SetActive(false);

  MeshLook look = art.LookOf(*body);
  ASSERT_EQ(look.mesh, GameMeshes::Find("Bus"));
  EXPECT_EQ(look.mark, 7);
  EXPECT_FALSE(look.opened);
  EXPECT_EQ(art.LookOf(*seats).paint, Vector3(0.1f, 0.2f, 0.6f));

  // Nothing tells `art` about the change: LookOf reads the material again on each call, and the
  // same goes for the tag switched on below.
  body->material()->SetFloat("_DiscardFactor", -0.6f);
  EXPECT_TRUE(art.LookOf(*body).opened);
  tag->SetActive(true);
  EXPECT_EQ(art.LookOf(*body).mark, std::nullopt) << "a disguised vehicle shows its colour";

  struct Case {
    const char* state;
    bool posed;
  };
  // The state belongs to the Animator on the passenger, while the look is asked for the mesh on
  // its child, so LookOf has to search upwards for it.
  for (const Case& c : {Case{"Idle", false}, Case{"Walk", true}, Case{"Ride", true}}) {
    SCOPED_TRACE(c.state);
    GameObject* passenger = world.CreateObject("Visitor");
    passenger->AddComponent<Animator>(c.state);
    auto* figure = world.CreateObject("Man", &passenger->transform())->AddComponent<MeshRenderer>();
    figure->mesh = "Man";
    figure->SetMaterial(std::make_shared<Material>("ManRed", Color{1, 0, 0, 1}));
    const MeshLook man = art.LookOf(*figure);
    EXPECT_EQ(static_cast<bool>(man.pose), c.posed);
    EXPECT_EQ(man.mark, 0);
  }
}

// A road is built to its collider's footprint and shared by roads of the
// same size; a name the game has no mesh for is left to the renderer's box.
TEST(GameArt, RoadsFitTheirCollidersAndUnknownMeshesGetNone) {
  World world;
  GameArt art;
  // Returns the mesh by pointer, so that the checks below can tell a shared mesh from one that is
  // merely equal. The footprint is x and z of the size; y is the thickness.
  auto road = [&](Vector3 size) {
    GameObject* object = world.CreateObject("Road");
    object->AddComponent<BoxCollider>()->size = size;
    auto* renderer = object->AddComponent<MeshRenderer>();
    renderer->mesh = "Road";
    return art.LookOf(*renderer).mesh;
  };
  const MeshData* along = road({31, 0.1f, 2.5f});
  ASSERT_NE(along, nullptr);
  EXPECT_NEAR(along->max.x - along->min.x, 31, 1e-3f);
  EXPECT_NEAR(along->max.z - along->min.z, 2.5f, 1e-3f);
  EXPECT_EQ(road({31, 0.1f, 2.5f}), along);
  // The same two lengths the other way round are a different footprint, so the mesh must not be
  // shared.
  EXPECT_NE(road({2.5f, 0.1f, 31}), along);

  auto* unknown = world.CreateObject("Statue")->AddComponent<MeshRenderer>();
  unknown->mesh = "Statue";
  EXPECT_EQ(art.LookOf(*unknown).mesh, nullptr);
}

// Names outside the painted list still get their picture by pattern; any
// other name is left to the renderer's unknown panel.
TEST(GameArt, PicturesByPattern) {
  GameArt art;
  // The number at the end of the name becomes the caption, so a new age rating needs no entry in a
  // list.
  const std::optional<Picture> badge = art.PictureFor("My/Textrues/16");
  ASSERT_TRUE(badge.has_value());
  EXPECT_EQ(badge->caption, "16+");
  const std::optional<Picture> background = art.PictureFor("ShopBackground");
  ASSERT_TRUE(background.has_value());
  EXPECT_EQ(background->At(1, 1), (Color{1, 1, 1, 1}));
  EXPECT_EQ(art.PictureFor("NoSuchSprite"), std::nullopt);
  // There is one mark for each symbol, so a mark number returned by LookOf, such as 7, has a
  // picture to go with it.
  EXPECT_EQ(art.Marks().size(), static_cast<size_t>(GamePictures::kSymbolCount));
}

}  // namespace
}  // namespace curb
