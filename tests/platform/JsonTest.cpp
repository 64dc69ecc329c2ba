/*
 * Checks the JSON layer in both directions: values are written, dumped to text, parsed again and
 * fetched through the Read functions, each of which takes a field name and a fallback. Three
 * outcomes are kept apart: a missing field gives the fallback silently, a field of the wrong type
 * gives it with an error in the log, and text that does not parse gives no document at all.
 * LogCapture objects are created just before the reads they watch, so that the lines they hold
 * belong to those reads.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/json/Json.h"
#include "platform/log/Log.h"

namespace curb {
namespace {

// The numbers matter because enumerations are stored as integers: a "carType" of 2 reads back as
// Car.
enum class Kind { Bus = 0, Van = 1, Car = 2 };

TEST(JsonTest, VectorsRotationsAndColoursRoundTrip) {
  const Vector2 v2(1.5f, -0.1f);
  const Vector3 v3(-3.0f, 0.0f, 8.25f);
  const Quaternion q(0.5f, 0.1f, 0.2f, 0.3f);  // (w, x, y, z)
  const Color c{0.2f, 0.4f, 0.6f, 0.8f};
  const Json written = {{"v2", v2}, {"v3", v3}, {"q", q}, {"c", c}, {"kind", Kind::Van}};

  // Field names on disk are x, y, z, w whatever glm's constructor order.
  EXPECT_EQ(written["q"]["w"].get<double>(), 0.5);
  // A plain widening of 0.1f would give about 0.100000001, which is not equal to 0.1. The check
  // holds because the stored number is the one its short decimal form stands for.
  EXPECT_EQ(written["q"]["x"].get<double>(), 0.1);
  EXPECT_EQ(written["kind"], 1) << "enumerations are integers";

  const std::optional<Json> read = ParseJson(DumpJson(written, 2), "round trip");
  ASSERT_TRUE(read);
  EXPECT_EQ(ReadVector2(*read, "v2", {}), v2);
  EXPECT_EQ(ReadVector3(*read, "v3", {}), v3);
  EXPECT_EQ(ReadQuaternion(*read, "q", Identity()), q);
  EXPECT_EQ(ReadColor(*read, "c", {}), c);
  EXPECT_EQ(ReadEnum(*read, "kind", Kind::Bus), Kind::Van);
  EXPECT_EQ(read->at("v3").get<Vector3>(), v3);
  EXPECT_EQ(read->at("q").get<Quaternion>(), q);
}

TEST(JsonTest, FloatsAreWrittenShortAndReadBackExactly) {
  const Json written = {{"p", Vector3(0.1f, 1e-7f, 123456.789f)}, {"f", JsonFloat(0.3f)}};
  // Keys come out in alphabetical order, not in the order written. The float nearest 123456.789
  // needs only the digits 123456.79 to be told from its neighbours.
  EXPECT_EQ(written.dump(), R"({"f":0.3,"p":{"x":0.1,"y":1e-07,"z":123456.79}})");
  const Json read = *ParseJson(written.dump(), "floats");
  EXPECT_EQ(ReadVector3(read, "p", {}), Vector3(0.1f, 1e-7f, 123456.789f));
  EXPECT_EQ(ReadFloat(read, "f", 0), 0.3f);
}

TEST(JsonTest, DumpingBrokenUtf8DoesNotThrow) {
  // The byte 0xFF cannot occur in UTF-8. The dump puts U+FFFD in its place, whose encoding is EF
  // BF BD.
  const Json record = {{"name", "bad \xff byte"}};
  EXPECT_EQ(DumpJson(record), "{\"name\":\"bad \xEF\xBF\xBD byte\"}");
}

TEST(JsonTest, ReadsALevelFileRecord) {
  const char* text = R"({
    "vehicles": [
      {"carType": 2, "position": {"x": -3, "y": 0, "z": 8}, "rotation": {"x": 0, "y": 1, "z": 0, "w": 0},
       "vehicleGroupIndex": 1, "comment": "unknown fields are ignored"}
    ]
  })";
  const std::optional<Json> level = ParseJson(text, "VehicleData_3");
  ASSERT_TRUE(level);
  const Json& entry = level->at("vehicles").at(0);
  EXPECT_EQ(ReadEnum(entry, "carType", Kind::Bus), Kind::Car);
  EXPECT_EQ(ReadVector3(entry, "position", {}), Vector3(-3, 0, 8));
  // The constructor takes w first, so a file entry with y = 1 and w = 0 becomes (0, 0, 1, 0).
  EXPECT_EQ(ReadQuaternion(entry, "rotation", Identity()), Quaternion(0, 0, 1, 0));
  EXPECT_EQ(ReadInt(entry, "vehicleGroupIndex", -1), 1);
}

TEST(JsonTest, MalformedTextLogsAndGivesNothing) {
  for (const char* text : {"", "{", "[1, 2", R"({"a": })", "nul", R"({"a": 1} trailing)", "{'a': 1}"}) {
    // A fresh capture for each text lets the test insist on exactly one line per failure.
    LogCapture log;
    EXPECT_FALSE(ParseJson(text, "Data/VehicleData/Simple_Common/VehicleData_3")) << text;
    ASSERT_EQ(log.lines().size(), 1u) << text;
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find("Data/VehicleData/Simple_Common/VehicleData_3"), std::string::npos);
    EXPECT_NE(log.lines()[0].text.find("parse error"), std::string::npos) << log.lines()[0].text;
  }
}

TEST(JsonTest, MissingFieldsGiveTheFallbackQuietly) {
  LogCapture log;
  const Json empty = Json::object();
  EXPECT_EQ(ReadInt(empty, "n", 4), 4);
  EXPECT_EQ(ReadFloat(empty, "f", 1.5f), 1.5f);
  EXPECT_EQ(ReadBool(empty, "b", true), true);
  EXPECT_EQ(ReadString(empty, "s", "zh"), "zh");
  EXPECT_EQ(ReadVector3(empty, "v", Vector3(1, 2, 3)), Vector3(1, 2, 3));
  EXPECT_EQ(ReadQuaternion(empty, "q", Identity()), Identity());
  // A vector missing a component keeps the fallback's component.
  const Json partial = *ParseJson(R"({"v": {"x": 9}, "q": {"y": 1}})", "partial");
  EXPECT_EQ(ReadVector3(partial, "v", Vector3(1, 2, 3)), Vector3(9, 2, 3));
  // Only y is given, so w = 1 comes from the identity fallback. The result is not normalised.
  EXPECT_EQ(ReadQuaternion(partial, "q", Identity()), Quaternion(1, 0, 1, 0));
  EXPECT_TRUE(log.lines().empty());
  // Tolerant conversions for whole values.
  EXPECT_EQ(partial.at("q").get<Quaternion>(), Quaternion(1, 0, 1, 0));
}

TEST(JsonTest, WrongTypesLogAndGiveTheFallback) {
  const Json data = *ParseJson(R"({
    "text": "7", "flag": 1, "fraction": 3.5, "whole": 3.0, "huge": 1e10, "number": 2,
    "list": [1, 2], "vector": {"x": "1", "y": 2, "z": null}, "farFloat": 1e300
  })", "types");
  struct Case {
    const char* what;
    // Does the read and compares it with the fallback. It is deferred until the loop below has a
    // LogCapture in place, so the errors of each case are caught separately.
    std::function<bool()> fellBack;
  };
  // Each fallback differs from what a lenient conversion would give: the flag 1 would turn into
  // true, not false. 1e10 exceeds a 32-bit integer and 1e300 exceeds a float. In "bad components"
  // the string x and the null z fall back to 4 each while the valid y stays, giving (4, 2, 4).
  const Case cases[] = {
      {"int from string", [&] { return ReadInt(data, "text", -1) == -1; }},
      {"int from fraction", [&] { return ReadInt(data, "fraction", -1) == -1; }},
      {"int beyond range", [&] { return ReadInt(data, "huge", -1) == -1; }},
      {"float from string", [&] { return ReadFloat(data, "text", 0.5f) == 0.5f; }},
      {"float beyond range", [&] { return ReadFloat(data, "farFloat", 0.5f) == 0.5f; }},
      {"bool from number", [&] { return ReadBool(data, "flag", false) == false; }},
      {"string from number", [&] { return ReadString(data, "number", "x") == "x"; }},
      {"vector from array", [&] { return ReadVector3(data, "list", Vector3(4)) == Vector3(4); }},
      {"bad components", [&] { return ReadVector3(data, "vector", Vector3(4)) == Vector3(4, 2, 4); }},
      {"field of a non-object", [&] { return ReadInt(data.at("list"), "x", 8) == 8; }},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_TRUE(c.fellBack()) << c.what;
    EXPECT_FALSE(log.lines().empty()) << c.what;
    for (const LogLine& line : log.lines()) EXPECT_EQ(line.level, LogLevel::Error) << c.what;
  }
  // 3.0 has no fraction to lose, unlike the 3.5 refused above.
  EXPECT_EQ(ReadInt(data, "whole", -1), 3) << "an integral float is an integer";
}

}  // namespace
}  // namespace curb
