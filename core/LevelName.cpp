/*
 * Splits a level name at its two underscores, storing the parts only once all checks pass; the
 * two-part constructors join their arguments and go through the same parse.
 */
#include "core/LevelName.h"

#include <charconv>

namespace curb {

LevelName::LevelName(std::string_view text) : text_(text) {
  const size_t first = text.find('_');
  if (first == std::string_view::npos) return;
  const size_t second = text.find('_', first + 1);
  // Exactly two underscores are required: "Hard_4" and "Hard_Common_4_1" both stay invalid.
  if (second == std::string_view::npos || text.find('_', second + 1) != std::string_view::npos) return;
  const std::string_view tier = text.substr(0, first);
  const std::string_view kind = text.substr(first + 1, second - first - 1);
  const std::string_view number = text.substr(second + 1);
  if (tier.empty() || kind.empty() || number.empty()) return;
  tier_ = tier;
  kind_ = kind;
  category_ = text.substr(0, second);
  number_ = number;
  valid_ = true;
  int value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The end check rejects "3a", where parsing stops early, and the sign check rejects "-3". Such
  // names stay valid with index -1; "03" gives index 3.
  if (error == std::errc() && end == number.data() + number.size() && value >= 0) index_ = value;
}

LevelName::LevelName(std::string_view category, std::string_view number)
    : LevelName(std::string(category) + "_" + std::string(number)) {}

LevelName::LevelName(std::string_view category, int index) : LevelName(category, std::to_string(index)) {}

}  // namespace curb
