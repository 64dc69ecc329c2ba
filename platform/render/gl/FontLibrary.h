#pragma once
// Text by SDL2_ttf with one CJK-capable font (WenQuanYi Micro Hei), opened
// at each pixel size asked for. The font file is the one given (a setting),
// else the one fontconfig matches, else the Debian package's path.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math/Math.h"
#include "platform/render/Art.h"

namespace curb {

class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The font file to use: `preferred` when it names a readable file, else
  // fontconfig's match for the CJK family, else the packaged path; nullopt
  // when none exists.
  static std::optional<std::string> FindFontFile(const std::string& preferred = "");

  // False (and an error line) when SDL_ttf or the file fails.
  bool Open(const std::string& path);
  bool opened() const { return !path_.empty(); }

  // Width of one line and the line height, in pixels at `pixelSize`.
  float LineWidth(std::string_view line, int pixelSize);
  float LineHeight(int pixelSize);
  // The size a multi-line text needs (widest line, lines x line height).
  Vector2 Measure(std::string_view text, int pixelSize);
  // One line as white glyphs with their alpha; empty for an empty line or a failure.
  Picture RenderLine(std::string_view line, int pixelSize);

 private:
  struct FontHandle;
  FontHandle* At(int pixelSize);

  std::string path_;
  std::map<int, std::unique_ptr<FontHandle>> fonts_;
  bool ttfStarted_ = false;
};

}  // namespace curb
