#include "platform/window/Screenshot.h"

#include <stb_image_write.h>

#include "platform/log/Log.h"
#include "platform/storage/OutputFile.h"

namespace curb {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              const std::optional<std::filesystem::path>& dataDir) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    Log::Error("截图数据无效: " + path);
    return false;
  }
  // Frames are opaque; a cleared alpha channel would read as holes in viewers.
  std::vector<uint8_t> opaque(rgba);
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  // Made in memory first: stb's own file writer checks none of its writes.
  std::string png;
  const auto append = [](void* out, void* data, int size) { static_cast<std::string*>(out)->append(static_cast<char*>(data), size); };
  std::string error = "the picture could not be encoded";
  if (!stbi_write_png_to_func(append, &png, width, height, 4, opaque.data(), width * 4) ||
      !WriteOutputFile(path, png, dataDir, error)) {
    Log::Error("截图无法写入: " + error);
    return false;
  }
  return true;
}

}  // namespace curb
