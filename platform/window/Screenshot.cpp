#include "platform/window/Screenshot.h"

#include <stb_image_write.h>

#include "platform/log/Log.h"

namespace curb {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    Log::Error("截图数据无效: " + path);
    return false;
  }
  // Frames are opaque; a cleared alpha channel would read as holes in viewers.
  std::vector<uint8_t> opaque(rgba);
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  if (!stbi_write_png(path.c_str(), width, height, 4, opaque.data(), width * 4)) {
    Log::Error("截图无法写入: " + path);
    return false;
  }
  return true;
}

}  // namespace curb
