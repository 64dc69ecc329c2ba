/*
 * Turns text into JSON trees and reads typed values out of them, giving the caller's fallback
 * wherever the data does not fit. Text passes a size check and a nesting scan before the parser
 * sees it. The Read functions look a key up through Field or VectorField and convert what they
 * find, logging a mismatch on the way. The serializers near the end go through Quiet instead, so a
 * bad component becomes a fixed default without a log line. Floats are written through JsonFloat,
 * and no state is kept between calls.
 */
#include "platform/json/Json.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>

#include "platform/log/Log.h"

namespace curb {

namespace {

const char* TypeName(const Json& value) { return value.type_name(); }

// A JSON number as a float; nullopt for non-numbers and for magnitudes a float cannot hold.
std::optional<float> NumberAsFloat(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double v = value.get<double>();
  // The negated comparison also turns away NaN, which compares false with everything. 1e39 fits a
  // double but is refused here, because casting a double beyond float's range is undefined.
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(v);
}

// Produces a line such as: JSON field "speed" is string, expected a float; using the default. It
// only logs; returning the fallback is left to the caller.
void LogWrongType(std::string_view what, const Json& value, std::string_view wanted) {
  std::string message = "JSON field \"";
  message += what;
  message += "\" is ";
  message += TypeName(value);
  message += ", expected ";
  message += wanted;
  message += "; using the default";
  Log::Error(message);
}

// The field `key` of `object`, or nullptr when absent. A non-object parent is
// itself a type error worth a line.
const Json* Field(const Json& object, std::string_view key) {
  if (!object.is_object()) {
    // A null parent counts as an empty one, so reading from a default-constructed Json gives
    // fallbacks without a log line.
    if (!object.is_null()) LogWrongType(key, object, "an object holding it");
    return nullptr;
  }
  const auto it = object.find(key);
  // The pointer aims into `object`, so use it only while that tree lives unchanged.
  return it == object.end() ? nullptr : &*it;
}

// Component reader for vector-like objects: missing keeps `fallback` silently.
float Component(const Json& object, const char* name, float fallback, std::string_view owner) {
  const auto it = object.find(name);
  if (it == object.end()) return fallback;
  const std::optional<float> number = NumberAsFloat(*it);
  if (!number) {
    // The owner goes into the name, so a bad x inside "spawn" is logged as spawn.x. Only this
    // component falls back; its siblings are still read.
    LogWrongType(std::string(owner) + "." + name, *it, "a float");
    return fallback;
  }
  return *number;
}

// Tolerant component for the serializers (no logging, no throwing).
float Quiet(const Json& object, const char* name, float fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(name);
  if (it == object.end()) return fallback;
  // A string, a null or a number too large for a float ends up the same as a missing component.
  return NumberAsFloat(*it).value_or(fallback);
}

// Adds an object check to Field, so the vector readers can look components up directly. An array
// such as [1, 2, 3] is logged and gives nullptr, which makes the reader return its whole fallback.
const Json* VectorField(const Json& object, std::string_view key) {
  const Json* field = Field(object, key);
  if (field == nullptr) return nullptr;
  if (!field->is_object()) {
    LogWrongType(key, *field, "an object");
    return nullptr;
  }
  return field;
}

}  // namespace

namespace {

// The deepest nesting of arrays and objects in `text`, counted outside strings;
// stops counting once past `limit`.
int NestingDepth(std::string_view text, int limit) {
  // For [{"a": "]"}] the depth reaches 2, and the bracket inside the string is not counted.
  // Brackets are not matched by kind here; malformed text is left for the parser to report.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Steps over the escaped character, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // With a limit of 64, the 65th open level returns 65 at once, which is all the caller's
      // comparison needs.
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

void LogParseError(std::string_view what, std::string_view error) {
  std::string message = "Could not parse JSON of ";
  message += what;
  message += ": ";
  message += error;
  Log::Error(message);
}

#if !defined(__cpp_exceptions)
// Built without exceptions (the browser build), the parser hands its error,
// the same object it would throw, to the reader instead.
struct ErrorKeepingReader : nlohmann::detail::json_sax_dom_parser<Json> {
  // Passing false turns off the base parser's own throwing; errors arrive through parse_error
  // instead.
  explicit ErrorKeepingReader(Json& root) : json_sax_dom_parser(root, false) {}
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    // Keeps a copy of the text, as the exception object belongs to the parser. Returning false
    // then makes sax_parse stop and report failure.
    this->error = error.what();
    return false;
  }
  std::string error;
};
#endif

}  // namespace

// An empty optional means refused or malformed. The text null parses successfully to a null Json,
// so callers must test the optional and not the value inside.
std::optional<Json> ParseJson(std::string_view text, std::string_view what) {
  // Checked before parsing: deep nesting costs recursion in every reader that walks the tree.
  if (text.size() > kMaxJsonBytes) {
    // The limit itself is allowed: a text of exactly 8388608 bytes goes on to the nesting scan.
    Log::Error("Refusing JSON of " + std::string(what) + ": " + std::to_string(text.size()) + " bytes, more than " +
               std::to_string(kMaxJsonBytes));
    return std::nullopt;
  }
  if (NestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
    Log::Error("Refusing JSON of " + std::string(what) + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
               " levels");
    return std::nullopt;
  }
#if defined(__cpp_exceptions)
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& error) {
    LogParseError(what, error.what());
    return std::nullopt;
  }
#else
  Json result;
  ErrorKeepingReader reader(result);
  // The reader fills `result` as it goes, so on failure the partly built tree is dropped.
  if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
    LogParseError(what, reader.error);
    return std::nullopt;
  }
  return result;
#endif
}

std::string DumpJson(const Json& json, int indent) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Casting 0.1f straight to double would be written as 0.10000000149011612. Going through the
// float's shortest text, 0.1, and reading that as a double gives a value that is written as 0.1.
double JsonFloat(float value) {
  if (!std::isfinite(value)) return 0.0;  // JSON has no NaN or infinity
  char buffer[32];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
  // This libc++ (the browser build's) has no floating-point to_chars: the
  // fewest digits that read back as the same float, as to_chars gives.
  for (int digits = 1; digits <= 9; ++digits) {
    // Nine significant digits identify any float, so the loop finds a match by then; 0.1f already
    // matches with one.
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buffer, nullptr) == value) break;
  }
  return std::strtod(buffer, nullptr);
#else
  // to_chars writes no terminating zero, so the end pointer it returns bounds the read below.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double result = value;
  std::from_chars(buffer, written.ptr, result);
  return result;
#endif
}

// Integers pass as well: 3 reads as 3.0f. A number too large for a float is logged like a wrong
// type, as "number, expected a float".
float AsFloat(const Json& value, std::string_view what, float fallback) {
  const std::optional<float> number = NumberAsFloat(value);
  if (!number) {
    LogWrongType(what, value, "a float");
    return fallback;
  }
  return *number;
}

int AsInt(const Json& value, std::string_view what, int fallback) {
  if (value.is_number_integer()) {
    // The parser stores non-negative integers as unsigned. Reading 18446744073709551615 as int64_t
    // would give -1 and slip through the range test, so each storage has its own check.
    if (value.is_number_unsigned()) {
      const auto v = value.get<uint64_t>();
      if (v <= static_cast<uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(v);
    } else {
      const auto v = value.get<int64_t>();
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return static_cast<int>(v);
    }
    LogWrongType(what, value, "an integer within int range");
    return fallback;
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // Both int limits are exact as doubles, so the cast cannot overflow. NaN fails the trunc
    // comparison, and infinity fails the range.
    if (std::trunc(v) == v && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
      return static_cast<int>(v);
    }
  }
  LogWrongType(what, value, "an integer");
  return fallback;
}

float ReadFloat(const Json& object, std::string_view key, float fallback) {
  const Json* field = Field(object, key);
  // Only an absent key is quiet: a field present with the value null reaches AsFloat and is
  // logged.
  return field == nullptr ? fallback : AsFloat(*field, key, fallback);
}

int ReadInt(const Json& object, std::string_view key, int fallback) {
  const Json* field = Field(object, key);
  return field == nullptr ? fallback : AsInt(*field, key, fallback);
}

bool ReadBool(const Json& object, std::string_view key, bool fallback) {
  const Json* field = Field(object, key);
  if (field == nullptr) return fallback;
  // Nothing is converted: 1 or "true" is logged and gives the fallback.
  if (!field->is_boolean()) {
    LogWrongType(key, *field, "a boolean");
    return fallback;
  }
  return field->get<bool>();
}

std::string ReadString(const Json& object, std::string_view key, std::string_view fallback) {
  const Json* field = Field(object, key);
  if (field == nullptr) return std::string(fallback);
  if (!field->is_string()) {
    LogWrongType(key, *field, "a string");
    return std::string(fallback);
  }
  return field->get<std::string>();
}

Vector2 ReadVector2(const Json& object, std::string_view key, Vector2 fallback) {
  const Json* field = VectorField(object, key);
  if (field == nullptr) return fallback;
  // With fallback (5, 5), the object {"x": 2} gives (2, 5).
  return Vector2(Component(*field, "x", fallback.x, key), Component(*field, "y", fallback.y, key));
}

Vector3 ReadVector3(const Json& object, std::string_view key, Vector3 fallback) {
  const Json* field = VectorField(object, key);
  if (field == nullptr) return fallback;
  return Vector3(Component(*field, "x", fallback.x, key), Component(*field, "y", fallback.y, key),
                 Component(*field, "z", fallback.z, key));
}

Quaternion ReadQuaternion(const Json& object, std::string_view key, Quaternion fallback) {
  const Json* field = VectorField(object, key);
  if (field == nullptr) return fallback;
  // Components are found by name, so their order in the file does not matter. The result is not
  // normalised, and a partial object mixes its values with the fallback's.
  return Quaternion(Component(*field, "w", fallback.w, key), Component(*field, "x", fallback.x, key),
                    Component(*field, "y", fallback.y, key), Component(*field, "z", fallback.z, key));
}

Color ReadColor(const Json& object, std::string_view key, Color fallback) {
  const Json* field = VectorField(object, key);
  if (field == nullptr) return fallback;
  // Channels are taken as they stand, with no clamping to 0..1.
  return Color{Component(*field, "r", fallback.r, key), Component(*field, "g", fallback.g, key),
               Component(*field, "b", fallback.b, key), Component(*field, "a", fallback.a, key)};
}

void to_json(Json& out, const Color& color) {
  out = Json{{"r", JsonFloat(color.r)}, {"g", JsonFloat(color.g)}, {"b", JsonFloat(color.b)},
             {"a", JsonFloat(color.a)}};
}

void from_json(const Json& in, Color& color) {
  // A value that is not an object at all reads as opaque white.
  color = Color{Quiet(in, "r", 1), Quiet(in, "g", 1), Quiet(in, "b", 1), Quiet(in, "a", 1)};
}

}  // namespace curb

namespace nlohmann {

using curb::JsonFloat;

void adl_serializer<curb::Vector2>::to_json(json& out, const curb::Vector2& value) {
  out = json{{"x", JsonFloat(value.x)}, {"y", JsonFloat(value.y)}};
}

void adl_serializer<curb::Vector2>::from_json(const json& in, curb::Vector2& value) {
  value = curb::Vector2(curb::Quiet(in, "x", 0), curb::Quiet(in, "y", 0));
}

void adl_serializer<curb::Vector3>::to_json(json& out, const curb::Vector3& value) {
  out = json{{"x", JsonFloat(value.x)}, {"y", JsonFloat(value.y)}, {"z", JsonFloat(value.z)}};
}

void adl_serializer<curb::Vector3>::from_json(const json& in, curb::Vector3& value) {
  value = curb::Vector3(curb::Quiet(in, "x", 0), curb::Quiet(in, "y", 0), curb::Quiet(in, "z", 0));
}

void adl_serializer<curb::Quaternion>::to_json(json& out, const curb::Quaternion& value) {
  // nlohmann::json sorts object keys, so the order listed here does not affect the written text.
  out = json{{"x", JsonFloat(value.x)}, {"y", JsonFloat(value.y)}, {"z", JsonFloat(value.z)},
             {"w", JsonFloat(value.w)}};
}

void adl_serializer<curb::Quaternion>::from_json(const json& in, curb::Quaternion& value) {
  // The defaults add up to the identity rotation, which is what an empty object or a non-object
  // gives.
  value = curb::Quaternion(curb::Quiet(in, "w", 1), curb::Quiet(in, "x", 0), curb::Quiet(in, "y", 0),
                           curb::Quiet(in, "z", 0));
}

}  // namespace nlohmann
