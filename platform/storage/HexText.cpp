/*
 * Converts bytes to lowercase hex and back, with a lone dash standing for no bytes in both
 * directions.
 */
#include "platform/storage/HexText.h"

namespace curb {

std::string HexText(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2 + 1);
  for (unsigned char c : bytes) {
    // High half first, so byte 0x4f becomes "4f"; unsigned char keeps the index within 0 to 15.
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out.empty() ? "-" : out;
}

std::optional<std::string> UnhexText(const std::string& text) {
  if (text == "-") return std::string();
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    // "4f" gives 4, then 4 * 16 + 15 = 79.
    for (size_t j = i; j < i + 2; ++j) {
      const char c = text[j];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= c - '0';
      else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
      else return std::nullopt;
    }
    out += static_cast<char>(value);
  }
  return out;
}

}  // namespace curb
