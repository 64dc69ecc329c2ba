#pragma once
// PNG files of rendered frames (stb_image_write from libstb).

#include <cstdint>
#include <string>
#include <vector>

namespace curb {

// RGBA rows top to bottom, taken (made opaque in place: a copy of a frame is
// megabytes at the peak); false (and an error line) when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, std::vector<uint8_t> rgba);

}  // namespace curb
