#pragma once
// A level's name, "Simple_Common_3": a tier, a kind and a number joined by
// "_". Tier and kind together are the category, the pool and the folder the
// level's files live in; the number names the files inside it. Parsed once:
// anything but three non-empty parts is invalid and names no level file,
// yet still prints back as it was given, so logs show what came in.
//
//   const LevelName name("Hard_Common_4");
//   name.category();  // "Hard_Common"
//   name.index();     // 4
//   name.IsHard();    // true: the hard banner
//   LevelName(LevelName::kSimpleCommon, 2).ToString();  // "Simple_Common_2"

#include <array>
#include <string>
#include <string_view>

namespace curb {

class LevelName {
 public:
  static constexpr std::string_view kFirstLevel = "First_Level";
  static constexpr std::string_view kSimpleCommon = "Simple_Common";
  static constexpr std::string_view kSimpleSpecial = "Simple_Special";
  static constexpr std::string_view kHardCommon = "Hard_Common";
  static constexpr std::string_view kHardSpecial = "Hard_Special";
  // Every category, in the order the level data and the level tool read them.
  static constexpr std::array<std::string_view, 5> kCategories = {kFirstLevel, kSimpleCommon, kSimpleSpecial,
                                                                   kHardCommon, kHardSpecial};
  // Levels of this tier are announced with the hard banner (case-sensitive).
  static constexpr std::string_view kHardTier = "Hard";

  // Invalid and empty.
  LevelName() = default;
  explicit LevelName(std::string_view text);
  // category + "_" + number, parsed like any other text.
  LevelName(std::string_view category, std::string_view number);
  LevelName(std::string_view category, int index);

  // "First_Level_1", where every play begins.
  static LevelName First() { return LevelName(kFirstLevel, 1); }

  bool valid() const { return valid_; }
  // The parts; all empty when the name is invalid.
  const std::string& tier() const { return tier_; }
  const std::string& kind() const { return kind_; }
  const std::string& category() const { return category_; }
  const std::string& number() const { return number_; }
  // The number as an integer; -1 when invalid or not plain decimal digits
  // (the loader accepts any number text and simply finds no file for it).
  int index() const { return index_; }
  bool IsHard() const { return tier_ == kHardTier; }

  // The text as given, valid or not.
  const std::string& ToString() const { return text_; }
  bool operator==(const LevelName& other) const { return text_ == other.text_; }

 private:
  std::string text_, tier_, kind_, category_, number_;
  int index_ = -1;
  bool valid_ = false;
};

}  // namespace curb
