/*
 * Checks how a level name's text splits into tier, kind, category and number, and that printing a
 * name gives its text back. A table drives the parsing, one text per row. A second test goes the
 * other way: it builds names from a category and a number, prints them and parses the result
 * again. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/LevelName.h"

namespace curb {
namespace {

// Every text prints back as given; only three non-empty parts name a level.
// The odd names are the ones the loader, the spawn files and the tool meet.
TEST(LevelNameTest, ParsesThreePartsAndPrintsEveryTextBack) {
  // A row holds a text and the answer expected from each accessor. An invalid text still prints
  // back, but its parts are empty, its index is -1 and it isn't hard.
  const struct {
    const char* text;
    bool valid;
    const char* tier;
    const char* kind;
    const char* category;
    const char* number;
    int index;
    bool hard;
  } cases[] = {
      {"Simple_Common_3", true, "Simple", "Common", "Simple_Common", "3", 3, false},
      {"First_Level_1", true, "First", "Level", "First_Level", "1", 1, false},
      {"Hard_Special_12", true, "Hard", "Special", "Hard_Special", "12", 12, true},
      {"Hard_Common_4", true, "Hard", "Common", "Hard_Common", "4", 4, true},
      {"Nowhere_Level_1", true, "Nowhere", "Level", "Nowhere_Level", "1", 1, false},
      // Any number text names a file; only digits give an index.
      {"Simple_Common_03", true, "Simple", "Common", "Simple_Common", "03", 3, false},
      {"Simple_Common_x", true, "Simple", "Common", "Simple_Common", "x", -1, false},
      {"Simple_Common_-2", true, "Simple", "Common", "Simple_Common", "-2", -1, false},
      // The tier is matched exactly.
      {"hard_Common_1", true, "hard", "Common", "hard_Common", "1", 1, false},
      {"Hardly_Common_1", true, "Hardly", "Common", "Hardly_Common", "1", 1, false},
      {"", false, "", "", "", "", -1, false},
      {"Level", false, "", "", "", "", -1, false},
      {"Level_", false, "", "", "", "", -1, false},
      {"A_1", false, "", "", "", "", -1, false},
      {"Simple_Common", false, "", "", "", "", -1, false},
      {"Simple_Common_", false, "", "", "", "", -1, false},
      {"Simple__1", false, "", "", "", "", -1, false},
      {"_Common_1", false, "", "", "", "", -1, false},
      {"Simple_Common_1_2", false, "", "", "", "", -1, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    const LevelName name(test.text);
    EXPECT_EQ(name.ToString(), test.text);
    EXPECT_EQ(name.valid(), test.valid);
    EXPECT_EQ(name.tier(), test.tier);
    EXPECT_EQ(name.kind(), test.kind);
    EXPECT_EQ(name.category(), test.category);
    EXPECT_EQ(name.number(), test.number);
    // Number and index are checked apart: "03" keeps its zero as the number while its index is 3,
    // and "x" gives -1 in a name that is still valid.
    EXPECT_EQ(name.index(), test.index);
    EXPECT_EQ(name.IsHard(), test.hard);
  }
  // A default-made name behaves like the empty text.
  EXPECT_FALSE(LevelName().valid());
  EXPECT_EQ(LevelName().ToString(), "");
}

TEST(LevelNameTest, CategoryAndNumberMakeTheNameTheyParseBackTo) {
  // Walks the class's own list, so a category added there is covered here too.
  for (const auto category : LevelName::kCategories) {
    SCOPED_TRACE(std::string(category));
    const LevelName name(category, 7);
    EXPECT_EQ(name.ToString(), std::string(category) + "_7");
    EXPECT_TRUE(name.valid());
    EXPECT_EQ(name.category(), category);
    EXPECT_EQ(name.index(), 7);
    // A name built from parts must equal the one parsed from its text, not just print alike.
    EXPECT_EQ(name, LevelName(name.ToString()));
    EXPECT_EQ(name.IsHard(), category.starts_with("Hard_"));
  }
  EXPECT_EQ(LevelName::First().ToString(), "First_Level_1");
  // The number may also be passed as text.
  EXPECT_EQ(LevelName(LevelName::kSimpleCommon, "10"), LevelName("Simple_Common_10"));
}

}  // namespace
}  // namespace curb
