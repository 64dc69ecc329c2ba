#include "platform/window/Screenshot.h"

#include <stb_image_write.h>

#include "platform/log/Log.h"

namespace curb {

bool WritePng(const std::string& path, int width, int height, std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    Log::Error("截图数据无效: " + path);
    return false;
  }
  // Frames are opaque; a cleared alpha channel would read as holes in viewers.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    Log::Error("截图无法写入: " + path);
    return false;
  }
  return true;
}

}  // namespace curb
