#pragma once
// A level's map for a designer: the lot from above, drawn without a GPU.
// The level is built by the game itself (headless), so what the map shows is
// what a play starts with: every vehicle in its colour, with its colour's
// symbol, an arrow for where it drives and the number of vehicles standing
// in its way out ("x" when something that never moves does); a disguised one
// black with a "?" and a rim of its true colour; each garage with its count,
// and below the lot a row per garage with the vehicles it still holds, in
// the order they come out.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace curb {
class Session;
}

namespace curb::levels {

struct LotGeometry;

struct MapPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top first
};

class LevelMapper {
 public:
  // One game for every map drawn: the same seed deals the same colours.
  LevelMapper(const std::filesystem::path& resources, const LotGeometry& lot, uint64_t seed = 1);
  ~LevelMapper();
  LevelMapper(const LevelMapper&) = delete;
  LevelMapper& operator=(const LevelMapper&) = delete;

  // Builds `name` as a play would and draws it, `disguised` vehicles disguised
  // as the game picks them; nullopt with `error` when the level cannot be built.
  std::optional<MapPicture> Draw(const std::string& name, int disguised, std::string& error);

 private:
  const LotGeometry& lot_;
  std::filesystem::path resources_;
  std::filesystem::path data_;
  std::unique_ptr<Session> session_;
};

// A line chart in the map's looks: percentages (0 to 100) over level
// numbers 1, 2, ..., a line per series; NaN leaves a gap.
struct ChartSeries {
  std::string name;
  std::vector<double> values;  // values[i] at level number i + 1
};
struct Chart {
  std::string title;
  std::vector<ChartSeries> series;
};
MapPicture DrawChart(const Chart& chart);

// False with `error` (the reason) when the file cannot be written whole, or
// names a store file (platform/storage/OutputFile.h), which is never overwritten.
bool WriteMapPng(const std::string& path, const MapPicture& picture, std::string& error);

}  // namespace curb::levels
