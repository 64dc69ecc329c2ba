#pragma once
// PNG files of rendered frames (stb_image_write from libstb).

#include <cstdint>
#include <string>
#include <vector>

namespace curb {

// RGBA rows top to bottom; false (and an error line) when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace curb
