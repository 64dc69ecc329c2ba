#include "app/curbside-levels/Numbers.h"

#include <charconv>
#include <system_error>

namespace curb::levels {

namespace {

template <class T>
bool WholeText(const std::string& text, T& out) {
  // from_chars takes no sign, space or exponent of its own accord, but a minus for a signed type.
  if (text.empty() || text.size() > 32) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

std::string Shown(const std::string& text) {
  // A long or binary argument is not echoed whole.
  std::string shown;
  for (char c : text.substr(0, 40)) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return text.size() > 40 ? shown + "..." : shown;
}

}  // namespace

std::optional<int64_t> WholeNumber(const std::string& option, const std::string& text, int64_t least, int64_t most,
                                   std::string& error) {
  int64_t value = 0;
  if (!WholeText(text, value) || value < least || value > most) {
    error = option + " takes a whole number from " + std::to_string(least) + " to " + std::to_string(most) + ", not \"" +
            Shown(text) + "\"";
    return std::nullopt;
  }
  return value;
}

std::optional<uint64_t> SeedNumber(const std::string& option, const std::string& text, std::string& error) {
  uint64_t value = 0;
  if (text.empty() || text.front() == '-' || !WholeText(text, value)) {
    error = option + " takes a whole number from 0 to 18446744073709551615, not \"" + Shown(text) + "\"";
    return std::nullopt;
  }
  return value;
}

}  // namespace curb::levels
