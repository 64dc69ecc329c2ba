/*
 * Opens a resizable SDL window with an OpenGL context and turns SDL's event queue into pointer and
 * key calls on Input. Open builds the window, the context and the GL entry points in that order,
 * and each step relies on the one before. PumpEvents then brings mouse and finger positions to
 * drawable pixels and shifts them to the content rectangle's corner, while Present shows the drawn
 * frame. Shutdown ends SDL as a whole, so it belongs after the last window is destroyed.
 */
#include "platform/window/SdlWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <optional>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/gl/GlApi.h"

namespace curb {

namespace {

std::optional<Key> KeyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_AC_BACK: return Key::Back;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    case SDLK_F5: return Key::F5;
    default: return std::nullopt;
  }
}

// Resolves names against the current context, so it serves gl::Load only once Open has created
// one.
void* LookUp(const char* name) { return SDL_GL_GetProcAddress(name); }

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's back (a phone's back gesture, the browser's back button): the
// page keeps one history entry of its own above the game and turns leaving it
// into this, which reaches the game as the desktop's Escape does.
extern "C" EMSCRIPTEN_KEEPALIVE void curbside_back_key() {
  // Down and up are queued together, so the key can't stay held. The zeroed event leaves repeat at
  // 0, which PumpEvents requires of a key press.
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    event.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&event);
  }
}
#endif

// Owns the SDL handles. Either may still be null when Open gives up halfway, hence the checks in
// the destructor.
struct SdlWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::optional<SDL_FingerID> finger;  // the finger that acts as the pointer

  ~Impl() {
    // The video subsystem (and the GL driver it loaded) stays until Shutdown.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }

  // Drawable pixels per window unit on each axis: a window 540 units wide with a 1080 pixel
  // surface gives 2. An axis of size zero gives 1 instead of dividing by zero.
  Vector2 Ratio() const {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    return Vector2(w > 0 ? static_cast<float>(dw) / static_cast<float>(w) : 1.0f,
                   h > 0 ? static_cast<float>(dh) / static_cast<float>(h) : 1.0f);
  }
};

SdlWindow::SdlWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlWindow::~SdlWindow() = default;

// Starts the video subsystem just to ask. SDL counts these starts, so the matching quit leaves an
// already open window's subsystem running.
bool SdlWindow::DisplayAvailable() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  // The offscreen and dummy drivers start successfully but show nothing, so success alone doesn't
  // prove a display.
  const bool available = !name.empty() && name != "offscreen" && name != "dummy" && SDL_GetNumVideoDisplays() > 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return available;
}

void SdlWindow::Shutdown() { SDL_Quit(); }

// On failure returns null with the reason in `error`; the local Impl then destroys whatever window
// or context was already made.
std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string& error) {
  // Touch screens send finger events; SDL's mouse copies of them would tap twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video: ") + SDL_GetError();
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
#ifdef __EMSCRIPTEN__
  // WebGL 2 is OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  const char* const contextName = "OpenGL ES 3.0 context";
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  const char* const contextName = "OpenGL 3.3 core context";
#endif
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                  options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!impl->window) {
    error = std::string("SDL window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(impl->window, 180, 320);
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    error = std::string(contextName) + ": " + SDL_GetError();
    return nullptr;
  }
  const char* missing = nullptr;
  if (!gl::Load(LookUp, &missing)) {
    error = std::string("OpenGL entry point missing: ") + (missing ? missing : "?");
    return nullptr;
  }
  std::unique_ptr<SdlWindow> window(new SdlWindow(std::move(impl)));
  const char* driver = SDL_GetCurrentVideoDriver();
  window->driver_ = driver ? driver : "";
  // True only when vsync was asked for and the driver accepted it; a refusal still leaves a usable
  // window.
  window->vsync_ = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  const auto* version = reinterpret_cast<const char*>(gl::GetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
  Log::Info(std::string("窗口: ") + window->driver_ + ", OpenGL " + (version ? version : "?") + ", " +
            (renderer ? renderer : "?"));
  return window;
}

// Drains the whole queue, even after a quit event, and returns false if one was seen. Sizes and
// the content rectangle are read once, so all events of a call share one mapping.
bool SdlWindow::PumpEvents(Input& input) {
  bool open = true;
  const Vector2 ratio = impl_->Ratio();
  const Vector2 drawable = drawableSize();
  // Window pixels to the content's; an unset content rectangle is the whole surface.
  const Vector2 origin = content_.width > 0 ? content_.min() : Vector2(0, 0);
  const Rect content = content_.width > 0 ? content_ : Rect{0, 0, drawable.x, drawable.y};
  // Presses on the bars are dropped. The others reach onPress first, in content coordinates, and
  // go no further when it returns true.
  auto press = [&](Vector2 at) {
    if (!content.Contains(at)) return;
    at -= origin;
    if (onPress && onPress(at)) return;
    input.PressPointer(at);
  };
  // Releases and moves aren't limited to the content, so a drag ending on a bar still lets go.
  // Coordinates can then be negative: with the content starting at x 656, a release at 600 arrives
  // as -56.
  auto release = [&](Vector2 at) { input.ReleasePointer(at - origin); };
  auto move = [&](Vector2 at) { input.MovePointer(at - origin); };
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: open = false; break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
          press(Vector2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)) * ratio);
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
          release(Vector2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)) * ratio);
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID)
          move(Vector2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)) * ratio);
        break;
      case SDL_FINGERDOWN:
        // The first finger down is the pointer until it lifts, even if its press lands on a bar;
        // further fingers are ignored meanwhile.
        if (!impl_->finger) {
          impl_->finger = event.tfinger.fingerId;
          // SDL gives finger positions as fractions of the window, so they scale by the drawable
          // size, not by the ratio: 0.5 on a 1080 pixel width is 540.
          press(Vector2(event.tfinger.x, event.tfinger.y) * drawable);
        }
        break;
      case SDL_FINGERUP:
        // An empty optional equals no id, so ignored fingers lifting change nothing. A finger
        // still resting on the screen doesn't take over; the next one to land does.
        if (impl_->finger == event.tfinger.fingerId) {
          impl_->finger.reset();
          release(Vector2(event.tfinger.x, event.tfinger.y) * drawable);
        }
        break;
      case SDL_FINGERMOTION:
        if (impl_->finger == event.tfinger.fingerId) move(Vector2(event.tfinger.x, event.tfinger.y) * drawable);
        break;
      case SDL_KEYDOWN:
        // Auto-repeat of a held key is skipped, so Input sees one press per hold.
        if (event.key.repeat == 0)
          if (auto key = KeyOf(event.key.keysym.sym)) input.SetKeyDown(*key);
        break;
      case SDL_KEYUP:
        if (auto key = KeyOf(event.key.keysym.sym)) input.SetKeyUp(*key);
        break;
      default: break;
    }
  }
  return open;
}

// At least 1 by 1, so callers can divide by either side even when the surface has no area.
Vector2 SdlWindow::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return Vector2(static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1)));
}

// Uses the vertical ratio, kept at 0.1 or more so it is never zero.
float SdlWindow::pixelsPerPoint() const { return std::max(impl_->Ratio().y, 0.1f); }

void SdlWindow::Present() { SDL_GL_SwapWindow(impl_->window); }

}  // namespace curb
