#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context, portrait,
// resizable, high-DPI aware, vsync when the driver offers it. The event pump
// feeds the world's Input (mouse and the first finger as the pointer, keys)
// in drawable pixels, the same pixels the renderer draws and the UI lays out in.
// No SDL type appears here.

#include <functional>
#include <memory>
#include <string>

#include "platform/math/Math.h"
#include "platform/ui/Widgets.h"

namespace curb {

class Input;

struct WindowOptions {
  std::string title = "Curbside";
  int width = 540;
  int height = 960;
  bool vsync = true;
};

class SdlWindow {
 public:
  // Opens the window and its GL context and loads the GL entry points; null
  // with the reason in `error` when any of that fails.
  static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string& error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // The video driver SDL chose ("x11", "wayland", "offscreen"...).
  const std::string& driver() const { return driver_; }
  // A driver that shows nothing on a screen (offscreen, dummy).
  bool headlessDriver() const { return driver_ == "offscreen" || driver_ == "dummy"; }
  // Whether SDL finds a display to open a window on, without opening one.
  static bool DisplayAvailable();
  // Ends SDL (and unloads the GL driver) once every window, renderer and sound is gone.
  static void Shutdown();

  // Moves every pending event into `input`; false once the player closed the window.
  bool PumpEvents(Input& input);
  // A press the window owner takes for itself (an overlay); true keeps it from the game.
  std::function<bool(Vector2 drawablePoint)> onPress;

  // Pixels of the drawing surface (window size times the display's pixel ratio).
  Vector2 drawableSize() const;
  // Drawing-surface pixels per window point (a css pixel in the browser).
  float pixelsPerPoint() const;
  // The part of the surface the game draws in (Letterbox.h); pointer
  // positions are given relative to it, and a press on the bars is dropped.
  void SetContentRect(const Rect& content) { content_ = content; }
  const Rect& contentRect() const { return content_; }
  void Present();
  bool vsync() const { return vsync_; }

 private:
  struct Impl;
  explicit SdlWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::string driver_;
  bool vsync_ = false;
  Rect content_{0, 0, 0, 0};
};

}  // namespace curb
