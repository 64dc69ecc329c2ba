/*
 * Opens a modal SDL error box without a parent window, reporting whether SDL showed it.
 */
#include "platform/window/ErrorBox.h"

#include <SDL.h>

namespace curb {

bool ShowErrorBox(const std::string& title, const std::string& message) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr) == 0;
}

}  // namespace curb
