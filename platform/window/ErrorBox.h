#pragma once
// A message box for an error the player must see before the program ends
// (the game's own popups need the level scene). False when no display can show one.

#include <string>

namespace curb {

bool ShowErrorBox(const std::string& title, const std::string& message);

}  // namespace curb
