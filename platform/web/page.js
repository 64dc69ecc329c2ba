// The window's side of the page (emcc --js-library).
mergeInto(LibraryManager.library, {
  // SDL sizes the canvas's drawing buffer at the device pixel ratio. Past 2
  // a phone's screen shows no finer picture, but the fill costs 2.25 times as
  // much at 3: the buffer follows the ratio up to 2. Taps are unaffected
  // (SDL maps them through the window's size, not the buffer's).
  emscripten_get_device_pixel_ratio: function () {
    return Math.min((typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0, 2.0);
  },
});
