/*
 * Finds a font file, opens it at the sizes asked for, and measures or draws lines of text with it.
 * FindFontFile only picks a path; Open must then succeed before text has a width or a picture.
 * Measuring and drawing fetch their font through At, which opens a size on first use and keeps it
 * in fonts_ until another Open or destruction.
 */
#include "platform/render/gl/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/log/Log.h"

#ifdef CURBSIDE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace curb {

namespace {

[[maybe_unused]] constexpr const char* kFamily = "WenQuanYi Micro Hei";
constexpr const char* kPackagedPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr int kMinSize = 4, kMaxSize = 512;

// The error_code overload reports a bad path as false instead of throwing.
bool Readable(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

#ifdef CURBSIDE_HAVE_FONTCONFIG
std::optional<std::string> Match(const char* family) {
  if (!FcInit()) return std::nullopt;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  if (!pattern) return std::nullopt;
  // Ask for Chinese coverage so a Latin-only fallback is not taken.
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  // Substitution runs after the language is added and before matching, as FcFontMatch expects a
  // completed pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::optional<std::string> file;
  FcChar8* path = nullptr;
  // The path belongs to the match, so it is copied into a string before the pattern is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  // Nothing else asks fontconfig; its caches would outlive their use.
  FcFini();
  return file;
}
#endif

}  // namespace

// Owns one open font, so erasing a map entry closes it.
struct FontLibrary::FontHandle {
  TTF_Font* font = nullptr;
  ~FontHandle() {
    if (font) TTF_CloseFont(font);
  }
};

FontLibrary::FontLibrary() = default;

FontLibrary::~FontLibrary() {
  // Fonts have to be closed while SDL_ttf is still running, so the map is emptied before TTF_Quit.
  fonts_.clear();
  if (ttfStarted_) TTF_Quit();
}

std::optional<std::string> FontLibrary::FindFontFile(const std::string& preferred) {
  if (!preferred.empty()) {
    if (Readable(preferred)) return preferred;
    Log::Warning("字体文件不存在: " + preferred);
  }
#ifdef CURBSIDE_HAVE_FONTCONFIG
  // Fontconfig returns its closest font, which may be another family; without a readable match the
  // packaged path is tried.
  if (auto matched = Match(kFamily); matched && Readable(*matched)) return matched;
#endif
  if (Readable(kPackagedPath)) return std::string(kPackagedPath);
  return std::nullopt;
}

bool FontLibrary::Open(const std::string& path) {
  if (!ttfStarted_) {
    if (TTF_Init() != 0) {
      Log::Error(std::string("SDL_ttf 无法启动: ") + TTF_GetError());
      return false;
    }
    ttfStarted_ = true;
  }
  // A first open proves the file; later sizes open on demand.
  TTF_Font* probe = TTF_OpenFontIndex(path.c_str(), 32, 0);
  if (!probe) {
    Log::Error("字体无法打开: " + path + " (" + TTF_GetError() + ")");
    return false;
  }
  // Reached only once the probe has opened, so a failed Open keeps the previous font and path.
  // Sizes cached from the old file are dropped here.
  fonts_.clear();
  path_ = path;
  auto handle = std::make_unique<FontHandle>();
  handle->font = probe;
  fonts_[32] = std::move(handle);
  return true;
}

// The font for a size, or null before a successful Open or when the file fails at that size. Sizes
// are clamped first, so 600 and 512 share one entry.
FontLibrary::FontHandle* FontLibrary::At(int pixelSize) {
  if (path_.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, kMinSize, kMaxSize);
  auto& slot = fonts_[pixelSize];
  if (!slot) {
    auto handle = std::make_unique<FontHandle>();
    handle->font = TTF_OpenFontIndex(path_.c_str(), pixelSize, 0);
    if (!handle->font) {
      Log::Error("字体无法打开: " + path_ + " (" + TTF_GetError() + ")");
      // The lookup above already inserted an empty entry. Erasing it also ends the slot reference,
      // so nothing may touch slot afterwards.
      fonts_.erase(pixelSize);
      return nullptr;
    }
    slot = std::move(handle);
  }
  return slot.get();
}

float FontLibrary::LineWidth(std::string_view line, int pixelSize) {
  FontHandle* handle = At(pixelSize);
  if (!handle || line.empty()) return 0;
  // A string_view need not end in a zero byte, which SDL_ttf requires, hence the copy.
  const std::string text(line);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(handle->font, text.c_str(), &w, &h) != 0) return 0;
  return static_cast<float>(w);
}

float FontLibrary::LineHeight(int pixelSize) {
  FontHandle* handle = At(pixelSize);
  // Without a font the height is estimated, so size 20 gives 24.
  return handle ? static_cast<float>(TTF_FontLineSkip(handle->font)) : static_cast<float>(pixelSize) * 1.2f;
}

Vector2 FontLibrary::Measure(std::string_view text, int pixelSize) {
  if (text.empty()) return Vector2(0);
  float widest = 0;
  int lines = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    // For "ab\ncd" the first pass takes "ab" and the second, finding no newline, takes the rest:
    // two lines. A trailing newline counts as one more, empty line.
    widest = std::max(widest, LineWidth(text.substr(start, end == std::string_view::npos ? end : end - start), pixelSize));
    ++lines;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return Vector2(widest, static_cast<float>(lines) * LineHeight(pixelSize));
}

Picture FontLibrary::RenderLine(std::string_view line, int pixelSize) {
  Picture picture;
  FontHandle* handle = At(pixelSize);
  if (!handle || line.empty()) return picture;
  const std::string text(line);
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(handle->font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return picture;
  // ABGR8888 names a packed 32-bit value; on little-endian machines its bytes lie in memory as R,
  // G, B, A, the order the picture stores.
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(rendered);
  if (!surface) return picture;
  picture.width = surface->w;
  picture.height = surface->h;
  picture.rgba.resize(static_cast<size_t>(surface->w * surface->h) * 4);
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y) {
    // Surface rows are pitch bytes apart, which can exceed width * 4, so each row is copied
    // separately to leave out the padding.
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
    std::copy(row, row + surface->w * 4, picture.rgba.begin() + static_cast<ptrdiff_t>(y) * surface->w * 4);
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  return picture;
}

}  // namespace curb
