#pragma once
// A lot filled for measuring the drawn frame: idle vehicles of every kind and
// colour on a grid over the level's lot, and a camera pose that shows the
// whole lot, so every vehicle is drawn. The window benchmark and the browser's
// frame measurement (--bench-lot) stage the same picture.

#include <string>
#include <vector>

namespace curb {

class World;

// Adds vehicles until the scene holds `vehicles` of them; the count it holds
// after, or -1 (with `error`) when the vehicle templates are missing.
int FillLotForBench(World& world, int vehicles, std::string& error);
// Turns the main camera to show the whole lot.
void ShowWholeLot(World& world);

// One drawn frame, in milliseconds: from the last frame's start to this one's
// (the browser's animation frame interval), the game's update, the drawing
// (the draw calls issued), and the wait for the GPU to finish them.
struct BenchFrame {
  double interval = 0;
  double update = 0;
  double draw = 0;
  double gpuWait = 0;
};

// Frames in windows of kWindow; every other window waits for the GPU after
// drawing (the rest pipeline as in play). Each full window prints a
// "bench: {...}" line of medians on stdout.
class BenchFrames {
 public:
  static constexpr int kWindow = 120;
  // Whether the coming frame waits for the GPU.
  bool waitsForGpu() const { return window_ % 2 == 1; }
  void Add(const BenchFrame& frame, int vehicles, int meshes, int width, int height);

 private:
  int window_ = 0;
  std::vector<BenchFrame> frames_;
};

}  // namespace curb
