/*
 * Stages a crowded scene and turns per-frame timings into printed medians. The fill tops up
 * whatever vehicles the world already holds, and the camera pose is set separately. Frame samples
 * then collect in a buffer that is printed and emptied once per window, while a window counter
 * decides whether the next frames wait for the GPU.
 */
#include "app/curbside/BenchLot.h"

#include <algorithm>
#include <cstdio>

#include "core/Types.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "vehicles/CarController.h"

namespace curb {

int FillLotForBench(World& world, int vehicles, std::string& error) {
  int count = static_cast<int>(world.FindObjectsOfType<CarController>().size());
  const char* kinds[] = {"Bus", "Van", "Car"};
  // Counts only additions, so the grid starts at its first cell however many vehicles exist; i =
  // 13 gives column 1, row 1: x = -9.4, z = 4.6.
  for (int i = 0; count < vehicles; ++i) {
    const Template* recipe = world.templates().Find(kinds[i % 3]);
    if (!recipe) {
      error = "no vehicle template";
      // Vehicles added before this point stay in the world.
      return -1;
    }
    const float x = -11.5f + static_cast<float>(i % 12) * 2.1f;
    const float z = 2.5f + static_cast<float>(i / 12) * 2.1f;
    GameObject* object = world.Instantiate(*recipe, Vector3(x, 0, z), Euler(0, 90.0f * (i % 2), 0));
    if (auto* car = object->GetComponent<CarController>()) car->Initialize(static_cast<VisitorType>(i % kColourCount));
    ++count;
  }
  return count;
}

void ShowWholeLot(World& world) {
  Camera* camera = Camera::Main(world);
  if (!camera) return;
  camera->transform().SetPosition({0, 110.5f, -48.2f});
  camera->transform().SetEulerAngles({66, 0, 0});
  // The view axis meets y = 0 about 121 units away (110.5 / sin 66°), well inside this range.
  camera->farClip = 300;
}

namespace {

template <class Field>
double MedianOf(const std::vector<BenchFrame>& frames, Field field) {
  std::vector<double> values;
  for (const BenchFrame& frame : frames) values.push_back(frame.*field);
  if (values.empty()) return 0;
  // Partial ordering suffices: with 120 values, index 60 gets the 61st smallest, the upper of the
  // two middle ones.
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

}  // namespace

void BenchFrames::Add(const BenchFrame& frame, int vehicles, int meshes, int width, int height) {
  frames_.push_back(frame);
  if (static_cast<int>(frames_.size()) < kWindow) return;
  std::printf(
      "bench: {\"vehicles\":%d,\"meshes\":%d,\"width\":%d,\"height\":%d,\"frames\":%d,\"gpu_wait\":%s,"
      "\"interval_ms\":%.2f,\"update_ms\":%.2f,\"draw_ms\":%.2f,\"gpu_wait_ms\":%.2f}\n",
      vehicles, meshes, width, height, kWindow, waitsForGpu() ? "true" : "false",
      MedianOf(frames_, &BenchFrame::interval), MedianOf(frames_, &BenchFrame::update),
      MedianOf(frames_, &BenchFrame::draw), MedianOf(frames_, &BenchFrame::gpuWait));
  std::fflush(stdout);
  frames_.clear();
  // Advanced only after printing, because waitsForGpu() must still describe the window just
  // measured.
  ++window_;
}

}  // namespace curb
