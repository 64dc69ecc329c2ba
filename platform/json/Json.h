#pragma once
// JSON for plain records: field names as keys, enumerations as integers,
// vectors as objects {x, y, z(, w)}, colours as {r, g, b, a}.
// Include only from .cpp files that read or write data: nlohmann/json is slow to compile.
//
// Conversions never throw. Readers take a field from an object: a missing
// field gives the fallback quietly, a field of the wrong type logs an error
// and gives the fallback, so a broken file degrades to defaults.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/math/Math.h"

namespace curb {

using Json = nlohmann::json;

// Limits of every JSON text the game reads, far above any shipped file (76 KB,
// 18 levels deep): a text beyond either is refused whole with one error.
constexpr size_t kMaxJsonBytes = 8u << 20;
constexpr int kMaxJsonDepth = 64;

// Parses `text`; on failure (or past the limits) logs an error naming `what` (a file or resource) and the reason.
std::optional<Json> ParseJson(std::string_view text, std::string_view what);

// Text of `json`, indented by `indent` spaces per level (-1: one line). Invalid
// UTF-8 in strings is replaced rather than thrown, unlike Json::dump.
std::string DumpJson(const Json& json, int indent = -1);

// The double whose shortest decimal form is the float's, so 0.1f is written 0.1
// and still reads back as exactly 0.1f.
double JsonFloat(float value);

float ReadFloat(const Json& object, std::string_view key, float fallback);
// Accepts integral numbers within int range (3 and 3.0, not 3.5).
int ReadInt(const Json& object, std::string_view key, int fallback);
bool ReadBool(const Json& object, std::string_view key, bool fallback);
std::string ReadString(const Json& object, std::string_view key, std::string_view fallback);
// A component missing from the vector object keeps the fallback's component.
Vector2 ReadVector2(const Json& object, std::string_view key, Vector2 fallback);
Vector3 ReadVector3(const Json& object, std::string_view key, Vector3 fallback);
Quaternion ReadQuaternion(const Json& object, std::string_view key, Quaternion fallback);
Color ReadColor(const Json& object, std::string_view key, Color fallback);
// Enumerations are stored as their integer value. No range check is possible here,
// so give game enumerations a fixed underlying type (enum class) and check values where used.
template <typename Enum>
Enum ReadEnum(const Json& object, std::string_view key, Enum fallback) {
  static_assert(std::is_enum_v<Enum>);
  return static_cast<Enum>(ReadInt(object, key, static_cast<int>(fallback)));
}

// Same rules applied to a whole value (an array element, say); `what` names it in the log.
float AsFloat(const Json& value, std::string_view what, float fallback);
int AsInt(const Json& value, std::string_view what, int fallback);

void to_json(Json& out, const Color& color);
// Tolerant: a missing or non-number channel is 1.
void from_json(const Json& in, Color& color);

}  // namespace curb

// glm types live in namespace glm, so their conversions are serializer specialisations.
// Reading is tolerant: a missing or non-number component is 0 (w of a quaternion is 1).
namespace nlohmann {

template <>
struct adl_serializer<curb::Vector2> {
  static void to_json(json& out, const curb::Vector2& value);
  static void from_json(const json& in, curb::Vector2& value);
};

template <>
struct adl_serializer<curb::Vector3> {
  static void to_json(json& out, const curb::Vector3& value);
  static void from_json(const json& in, curb::Vector3& value);
};

// Stored as {x, y, z, w}; note glm's constructor takes (w, x, y, z).
template <>
struct adl_serializer<curb::Quaternion> {
  static void to_json(json& out, const curb::Quaternion& value);
  static void from_json(const json& in, curb::Quaternion& value);
};

}  // namespace nlohmann
