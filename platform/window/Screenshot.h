#pragma once
// PNG files of rendered frames (stb_image_write from libstb).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace curb {

// RGBA rows top to bottom; false (and an error line with the reason) when
// the file cannot be written whole or is a store file of `dataDir`'s (or
// any SQLite store), which is never overwritten (platform/storage/OutputFile.h).
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              const std::optional<std::filesystem::path>& dataDir = std::nullopt);

}  // namespace curb
