#pragma once
// Bytes as lowercase hex for the store's line files (the crash journal, the
// writes kept at close): any key or value fits one space-free field.

#include <optional>
#include <string>

namespace curb {

// "-" for no bytes, so a line keeps its field count.
std::string HexText(const std::string& bytes);
// The bytes again; nullopt for anything HexText does not write.
std::optional<std::string> UnhexText(const std::string& text);

}  // namespace curb
