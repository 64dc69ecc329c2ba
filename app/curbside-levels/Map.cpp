/*
 * Draws a level as a picture seen from above and percentage series as a line chart, and encodes
 * such a picture as a PNG file. LevelMapper keeps one headless game session for its whole life;
 * Draw loads the named level into it, ticks until the garages have let out their first vehicles,
 * and then reads vehicles and garages from the live world, so the map shows what the game built.
 * The level is reached through the global GameManager::instance, not through the session. Both
 * kinds of drawing paint back to front on a Canvas, whose Take hands over the finished RGBA buffer
 * for WriteMapPng.
 */
#include "app/curbside-levels/Map.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#define STB_EASY_FONT_IMPLEMENTATION
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

#include "app/curbside-levels/LevelTool.h"
#include "app/curbside/Bot.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "run/GameManager.h"
#include "level/VehicleGroupManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/OutputFile.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "vehicles/CarController.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb::levels {

namespace {

constexpr float kScale = 24;      // pixels per scene unit
constexpr float kMargin = 1.2f;   // the road around the lot, in units
constexpr int kTitle = 22;        // pixels above the lot
constexpr int kGarageRow = 26;    // pixels per garage below the lot
// Long enough for a garage's first vehicle to drive out to its exit.
constexpr int kSettleFrames = 75;

struct Rgb {
  uint8_t r, g, b;
};

// Indexed by ColourIndex. The last entry stands for visitor types that are no colour and is also
// the body of a disguised vehicle; DrawChart picks from the first eight only.
constexpr Rgb kColours[9] = {{214, 48, 49},  {46, 160, 67},  {52, 112, 224}, {142, 68, 173}, {241, 196, 15},
                             {235, 125, 30}, {240, 120, 180}, {28, 40, 120},  {35, 35, 35}};
constexpr Rgb kRoad{70, 72, 78}, kLot{150, 152, 156}, kInk{20, 20, 24}, kWhite{250, 250, 250}, kGarage{84, 98, 118};

// The colour-blind symbols of the nine colours (circle, triangle, square,
// diamond, star, plus, heart, cross, ring) on [-1, 1] squared, v upwards.
bool SymbolCovers(int colour, float u, float v) {
  // A colour outside 0 to 8 covers nothing, so its symbol is simply not drawn.
  const float r = std::hypot(u, v);
  switch (colour) {
    case 0: return r <= 0.8f;
    // The half width shrinks linearly from 0.93 at the bottom (1.5 * 0.62) to nothing at the top.
    case 1: return v >= -0.7f && v <= 0.8f && std::fabs(u) <= (0.8f - v) * 0.62f;
    case 2: return std::fabs(u) <= 0.65f && std::fabs(v) <= 0.65f;
    case 3: return std::fabs(u) + std::fabs(v) <= 0.9f;
    case 4: {
      // The quarter turn puts one of the five tips straight up. The edge then swings between 0.85
      // at a tip (cosine 1) and 0.38 halfway between two tips (cosine -1); the cube makes the tips
      // narrow.
      const float angle = std::atan2(v, u) - 1.5707963f;
      return r <= 0.38f + 0.47f * std::pow(0.5f + 0.5f * std::cos(5 * angle), 3.0f);
    }
    case 5: return (std::fabs(u) <= 0.26f && std::fabs(v) <= 0.8f) || (std::fabs(v) <= 0.26f && std::fabs(u) <= 0.8f);
    case 6:
      // Two discs form the lobes and a wedge the point. At v = 0.3 the wedge is 1.1 * 0.69 = 0.76
      // to each side, which meets the outer edge of the discs at 0.36 + 0.4.
      return std::hypot(u - 0.36f, v - 0.25f) <= 0.4f || std::hypot(u + 0.36f, v - 0.25f) <= 0.4f ||
             (v <= 0.3f && v >= -0.8f && std::fabs(u) <= (v + 0.8f) * 0.69f);
    case 7: return std::fabs(u) <= 0.75f && std::fabs(v) <= 0.75f && std::min(std::fabs(u - v), std::fabs(u + v)) <= 0.32f;
    case 8: return r >= 0.45f && r <= 0.82f;
  }
  return false;
}

class Canvas {
 public:
  // Filling through Rect also sets alpha to 255; the buffer itself starts as transparent black.
  Canvas(int width, int height, Rgb fill) : picture_{width, height, std::vector<uint8_t>(size_t(width) * height * 4)} {
    Rect(0, 0, width, height, fill);
  }

  void Pixel(int x, int y, Rgb c) {
    // Drops points outside the picture, so callers may draw over an edge without checking.
    if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) return;
    uint8_t* p = &picture_.rgba[(size_t(y) * picture_.width + x) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
  }
  // The right and bottom edges are exclusive: x1 - x0 is the width in pixels, and an empty or
  // reversed range draws nothing.
  void Rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::max(0, y0); y < std::min(picture_.height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(picture_.width, x1); ++x) Pixel(x, y, c);
  }
  // Every pixel whose centre `inside` holds, within the given bounds.
  template <class Inside>
  void Shape(float x0, float y0, float x1, float y1, Rgb c, Inside inside) {
    // The bounds only limit the scan and are widened to whole pixels; `inside` alone decides what
    // is painted.
    for (int y = std::max(0, int(std::floor(y0))); y <= std::min(picture_.height - 1, int(std::ceil(y1))); ++y)
      for (int x = std::max(0, int(std::floor(x0))); x <= std::min(picture_.width - 1, int(std::ceil(x1))); ++x)
        if (inside(x + 0.5f, y + 0.5f)) Pixel(x, y, c);
  }
  // Pixel rows grow downwards while the symbols have v upwards, hence cy - y.
  void Symbol(float cx, float cy, float radius, int colour, Rgb c) {
    Shape(cx - radius, cy - radius, cx + radius, cy + radius, c,
          [&](float x, float y) { return SymbolCovers(colour, (x - cx) / radius, (cy - y) / radius); });
  }
  int TextWidth(const char* text, int scale) const { return stb_easy_font_width(const_cast<char*>(text)) * scale; }
  // Text with its top left at (x, y); `scale` whole pixels per font pixel.
  void Text(float x, float y, const char* text, Rgb c, int scale = 1) {
    // Room for 1000 quads of 64 bytes each; the font library stops there, and longer text is cut
    // off.
    static char buffer[64000];
    const int quads = stb_easy_font_print(0, 0, const_cast<char*>(text), nullptr, buffer, sizeof buffer);
    for (int q = 0; q < quads; ++q) {
      // A quad is four vertices of 16 bytes: three float coordinates and a colour. Vertices 0 and
      // 2 are opposite corners, which is all an upright rectangle needs. The text is laid out at
      // the origin and scaled here, so letters grow in whole pixels.
      const float* a = reinterpret_cast<const float*>(buffer + q * 64);
      const float* b = reinterpret_cast<const float*>(buffer + q * 64 + 32);
      Rect(int(x + a[0] * scale), int(y + a[1] * scale), int(x + b[0] * scale), int(y + b[1] * scale), c);
    }
  }
  // Text centred on (cx, cy) on a small white plate.
  void Label(float cx, float cy, const char* text, int scale = 1) {
    const int w = TextWidth(text, scale), h = 7 * scale;
    Rect(int(cx - w / 2.0f) - 2, int(cy - h / 2.0f) - 2, int(cx + w / 2.0f) + 2, int(cy + h / 2.0f) + 1, kWhite);
    Text(cx - w / 2.0f, cy - h / 2.0f, text, kInk, scale);
  }

  // Moves the buffer out, so this must be the last use of the canvas.
  MapPicture Take() { return std::move(picture_); }

 private:
  MapPicture picture_;
};

// Maps scene (x, z) to pixels with larger z higher up. In a level map z1 lies 1.2 units beyond the
// lot, so the lot's far edge falls at 22 + 1.2 * 24 = 50.8 pixels from the top.
struct View {
  float x0, z1;  // the scene point at the top left of the lot's area
  int top;
  float PixelX(float x) const { return (x - x0) * kScale; }
  float PixelY(float z) const { return top + (z1 - z) * kScale; }
};

// `grow` moves all four sides out by that many scene units, or in when negative; callers paint a
// grown copy first to get an outline.
void FillFootprint(Canvas& canvas, const View& view, const Footprint& f, Rgb c, float grow = 0) {
  const Vector2 right(f.forward.y, -f.forward.x);
  // The half diagonal bounds the plain footprint at whatever heading, so the scanned square needs
  // no rotated corners.
  const float reach = std::hypot(f.halfLength, f.halfWidth) + grow;
  const float cx = view.PixelX(f.centre.x), cy = view.PixelY(f.centre.y), r = reach * kScale;
  canvas.Shape(cx - r, cy - r, cx + r, cy + r, c, [&](float x, float y) {
    // Takes the pixel back to the scene, the inverse of PixelX and PixelY, and then measures it
    // along the footprint's own axes. A change to View's mapping has to be made here too.
    const Vector2 d(view.x0 + x / kScale - f.centre.x, view.z1 - (y - view.top) / kScale - f.centre.y);
    return std::fabs(glm::dot(d, f.forward)) <= f.halfLength + grow && std::fabs(glm::dot(d, right)) <= f.halfWidth + grow;
  });
}

// The arrow at a vehicle's front, pointing where it drives.
void Arrow(Canvas& canvas, const View& view, const Footprint& f, Rgb c) {
  const Vector2 right(f.forward.y, -f.forward.x);
  const float length = std::min(0.45f, f.halfLength * 0.6f);
  // The tip stays 0.06 units behind the front edge, so the arrow does not touch the outline.
  const Vector2 tip = f.centre + f.forward * (f.halfLength - 0.06f), base = tip - f.forward * length;
  const Vector2 corners[3] = {tip, base + right * (f.halfWidth * 0.65f), base - right * (f.halfWidth * 0.65f)};
  float px[3], py[3];
  for (int i = 0; i < 3; ++i) px[i] = view.PixelX(corners[i].x), py[i] = view.PixelY(corners[i].y);
  // The sign tells on which side of the line from a to b the point lies. A point is in the
  // triangle when all three signs agree; both signs are accepted, so the order of the corners does
  // not matter.
  auto side = [](float ax, float ay, float bx, float by, float x, float y) { return (bx - ax) * (y - ay) - (by - ay) * (x - ax); };
  canvas.Shape(std::min({px[0], px[1], px[2]}), std::min({py[0], py[1], py[2]}), std::max({px[0], px[1], px[2]}),
               std::max({py[0], py[1], py[2]}), c, [&](float x, float y) {
                 const float a = side(px[0], py[0], px[1], py[1], x, y), b = side(px[1], py[1], px[2], py[2], x, y),
                             d = side(px[2], py[2], px[0], py[0], x, y);
                 return (a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0);
               });
}

int ColourIndex(VisitorType type) { return IsColour(type) ? static_cast<int>(type) : 8; }

Footprint FootprintOf(const LotGeometry& lot, const CarController& car) {
  return VehicleFootprint(lot, static_cast<int>(car.carType), car.transform().position(), car.transform().rotation());
}

}  // namespace

LevelMapper::LevelMapper(const std::filesystem::path& resources, const LotGeometry& lot, uint64_t seed)
    : lot_(lot), resources_(resources) {
  // A player past the tutorial: no hand, no fixed first levels.
  data_ = FreshProfile();
  // Without a profile folder there is no session; Draw reports that as its error.
  if (data_.empty()) return;
  Options options;
  options.headless = true;
  options.seed = seed;
  options.resources = resources.string();
  options.data = data_.string();
  session_ = std::make_unique<Session>(options, resources.string());
  // A failed load is not reported here. Draw notices it by the missing game or vehicle group
  // manager.
  if (session_->LoadScene("Game")) session_->Tick();
}

LevelMapper::~LevelMapper() {
  // The session goes first because it was started on the folder that is removed next. The error
  // code form keeps a failed removal from throwing out of the destructor.
  session_.reset();
  std::error_code ignored;
  if (!data_.empty()) std::filesystem::remove_all(data_, ignored);
}

// Replaces whatever level the session was playing, so one mapper can draw many levels in turn.
// With `disguised` above 0 the game is asked to disguise that many vehicles. On failure the result
// is nullopt and `error` says why.
std::optional<MapPicture> LevelMapper::Draw(const std::string& name, int disguised, std::string& error) {
  // The game falls back to another level when one is missing: ask first.
  ResourceStore store(resources_);
  if (LayoutPath(name).empty() || !store.Exists(LayoutPath(name)) || !store.Exists(GaragePath(name))) {
    error = "no level " + name + " under " + resources_.string();
    return std::nullopt;
  }
  if (!session_) {
    error = "no temporary folder for the game's profile";
    return std::nullopt;
  }
  GameManager* game = GameManager::instance;
  if (!game || !game->vehicleGroupManager) {
    error = "the level scene has no level controller";
    return std::nullopt;
  }
  game->TestLoadTargetLevel(name);
  // The instance is fetched again after the load instead of relying on the earlier pointer.
  // Comparing the name catches a fallback to another level, and a vehicle total of 0 a level that
  // came out empty.
  game = GameManager::instance;
  if (!game || game->currentLevelName != name || game->vehicleGroupManager->totalCarNum == 0) {
    error = "level " + name + " cannot be built (see the log)";
    return std::nullopt;
  }
  if (disguised > 0) game->vehicleGroupManager->RandomSetUnKnowCar(disguised);
  // The queues and positions must be read after these ticks, or a garage's first vehicle would not
  // yet stand at its exit.
  for (int i = 0; i < kSettleFrames; ++i) session_->Tick();

  World& world = session_->world();
  // Null entries are left out here once; the position in this list gives the number in "G1", which
  // ties a garage on the map to its queue row below.
  std::vector<const UndergroundParking*> garages;
  if (game->undergroundParkingManager)
    for (const UndergroundParking* garage : game->undergroundParkingManager->undergroundParkings)
      if (garage) garages.push_back(garage);
  // Vehicles still queued are found in the world like the others, so they are collected to be
  // skipped when the lot is drawn.
  std::vector<const CarController*> inside;
  for (const UndergroundParking* garage : garages)
    inside.insert(inside.end(), garage->cars.begin(), garage->cars.end());

  // A lot 10 units wide gives (10 + 2.4) * 24 = 297.6, rounded up to 298 pixels. Two garages add 2
  // * 26 + 6 = 58 pixels to the height.
  const int lotWidth = int(std::ceil((lot_.maxX - lot_.minX + 2 * kMargin) * kScale));
  const int lotHeight = int(std::ceil((lot_.maxZ - lot_.minZ + 2 * kMargin) * kScale));
  const int height = kTitle + lotHeight + kGarageRow * static_cast<int>(garages.size()) + (garages.empty() ? 0 : 6);
  Canvas canvas(lotWidth, height, kRoad);
  const View view{lot_.minX - kMargin, lot_.maxZ + kMargin, kTitle};
  canvas.Rect(int(view.PixelX(lot_.minX)), int(view.PixelY(lot_.maxZ)), int(view.PixelX(lot_.maxX)), int(view.PixelY(lot_.minZ)), kLot);
  canvas.Text(6, 5, name.c_str(), kWhite, 2);

  // Garages: the body, and how many it still holds.
  for (size_t g = 0; g < garages.size(); ++g) {
    const Transform& t = garages[g]->transform();
    // The exit lies along the garage's local x axis, a quarter turn from Forward(). That is why
    // garageSize.x becomes the length of the body and garageSize.y its width.
    const Vector2 exit = Vector2((t.rotation() * Euler(0, 90, 0) * Forward()).x, (t.rotation() * Euler(0, 90, 0) * Forward()).z);
    const Footprint body{Vector2(t.position().x, t.position().z), glm::normalize(exit), lot_.garageSize.x / 2, lot_.garageSize.y / 2};
    FillFootprint(canvas, view, body, kInk, 0.05f);
    FillFootprint(canvas, view, body, kGarage);
    char label[32];
    std::snprintf(label, sizeof label, "G%zu %02zu", g + 1, garages[g]->cars.size());
    canvas.Label(view.PixelX(body.centre.x), view.PixelY(body.centre.y), label);
  }

  // Vehicles in the lot (a garage's at its exit too): colour, symbol, arrow, and what stands in the way.
  std::vector<CarController*> way;
  for (CarController* car : world.FindObjectsOfType<CarController>()) {
    // Leaves out vehicles that belong to no group and those that already have a parking spot.
    if (!car->currentVehicleGroup || car->currentSpotParking) continue;
    if (std::find(inside.begin(), inside.end(), car) != inside.end()) continue;
    const Footprint f = FootprintOf(lot_, *car);
    const int colour = ColourIndex(car->visitorType);
    // A disguised vehicle has its true colour as the rim and a dark body drawn 0.08 units smaller,
    // which leaves a rim of 0.14 units or about 3 pixels. Others get a thin dark outline around a
    // body in their colour.
    FillFootprint(canvas, view, f, car->isUnKnowCar ? kColours[colour] : kInk, 0.06f);
    FillFootprint(canvas, view, f, car->isUnKnowCar ? kColours[8] : kColours[colour], car->isUnKnowCar ? -0.08f : 0);
    Arrow(canvas, view, f, kWhite);
    // The label is the number of vehicles in `way`, or "x" when WayToTheRoad finds none.
    const bool out = car->WayToTheRoad(&way);
    const std::string count = out ? std::to_string(way.size()) : "x";
    const Vector2 middle = f.centre - f.forward * (f.halfLength * 0.05f);
    canvas.Label(view.PixelX(middle.x), view.PixelY(middle.y), count.c_str());
    const Vector2 rear = f.centre - f.forward * (f.halfLength * 0.62f);
    // The radius is at most 0.3 of the half length, and the centre sits at 0.62 of it, so the
    // symbol ends at 0.92 and stays within the rear of the body.
    const float radius = std::min(f.halfWidth, f.halfLength * 0.4f) * kScale * 0.75f;
    if (car->isUnKnowCar)
      canvas.Text(view.PixelX(rear.x) - 3, view.PixelY(rear.y) - 4, "?", kWhite);
    else
      canvas.Symbol(view.PixelX(rear.x), view.PixelY(rear.y), radius, colour, kWhite);
  }

  // Below the lot, each garage's queue in the order it lets them out.
  int y = kTitle + lotHeight + 4;
  for (size_t g = 0; g < garages.size(); ++g, y += kGarageRow) {
    char label[32];
    std::snprintf(label, sizeof label, "G%zu", g + 1);
    canvas.Text(6, y + 6, label, kWhite, 2);
    int x = 40;
    for (size_t i = 0; i < garages[g]->cars.size(); ++i, x += 24) {
      // The queue shows true colours, whether or not a vehicle is disguised.
      const int colour = ColourIndex(garages[g]->cars[i]->visitorType);
      canvas.Rect(x - 1, y + 1, x + 21, y + 23, kInk);
      canvas.Rect(x, y + 2, x + 20, y + 22, kColours[colour]);
      canvas.Symbol(x + 10, y + 12, 7, colour, kWhite);
    }
  }
  return canvas.Take();
}

MapPicture DrawChart(const Chart& chart) {
  // Starting at 1 keeps the division below defined when there are no series or only empty ones.
  size_t count = 1;
  for (const ChartSeries& series : chart.series) count = std::max(count, series.values.size());
  constexpr int kLeft = 44, kRight = 16, kTop = 40, kBottom = 36, kPlotHeight = 300;
  // Aims at a plot about 900 pixels wide: 60 points get 15 pixels each, 10 points are held at 24,
  // and 300 points at 6, which makes the picture wider instead.
  const int step = std::max(6, std::min(24, 900 / static_cast<int>(count)));
  const int plotWidth = step * static_cast<int>(count - 1) + 1;
  // Doubled because the title is drawn at scale 2, with 6 pixels free on either side.
  const int titleWidth = stb_easy_font_width(const_cast<char*>(chart.title.c_str())) * 2 + 12;
  Canvas canvas(std::max(kLeft + plotWidth + kRight, titleWidth), kTop + kPlotHeight + kBottom, kRoad);
  canvas.Text(6, 6, chart.title.c_str(), kWhite, 2);
  const auto x = [&](size_t i) { return kLeft + static_cast<int>(i) * step; };
  // 100 percent falls on row 40 and 0 percent on row 340; 25 percent gives 40 + 225 = 265. Values
  // are not clamped to that range.
  const auto y = [&](double percent) { return kTop + static_cast<int>(std::lround((100 - percent) / 100 * kPlotHeight)); };
  // One row more than the plot height, so that the line for 0 percent still lies on the plot.
  canvas.Rect(kLeft, kTop, kLeft + plotWidth, kTop + kPlotHeight + 1, kLot);
  for (int percent = 0; percent <= 100; percent += 25) {
    canvas.Rect(kLeft, y(percent), kLeft + plotWidth, y(percent) + 1, percent == 50 ? kWhite : kGarage);
    char label[8];
    std::snprintf(label, sizeof label, "%d%%", percent);
    canvas.Text(kLeft - 6 - canvas.TextWidth(label, 1), y(percent) - 3, label, kWhite);
  }
  for (size_t i = 0; i < count; ++i) {
    // Marks the numbers 1, 5, 10, 15 and so on; i counts from 0.
    if ((i + 1) % 5 != 0 && i != 0) continue;
    canvas.Rect(x(i), kTop + kPlotHeight, x(i) + 1, kTop + kPlotHeight + 4, kWhite);
    const std::string label = std::to_string(i + 1);
    canvas.Text(x(i) - canvas.TextWidth(label.c_str(), 1) / 2.0f, kTop + kPlotHeight + 7, label.c_str(), kWhite);
  }
  canvas.Text(kLeft + plotWidth / 2.0f - 30, kTop + kPlotHeight + 20, "level number", kWhite);
  int legend = kLeft + 8;
  for (size_t s = 0; s < chart.series.size(); ++s) {
    const ChartSeries& series = chart.series[s];
    // Steps over every second colour, giving four distinct ones; a fifth series repeats the first.
    const Rgb colour = kColours[(s * 2) % 8];
    // Each point a dot, each pair of neighbours a line of dots between them.
    for (size_t i = 0; i < series.values.size(); ++i) {
      const double v = series.values[i];
      // NaN stands for a missing value: it gets no dot, and the line breaks on both sides of it.
      if (std::isnan(v)) continue;
      canvas.Rect(x(i) - 2, y(v) - 2, x(i) + 3, y(v) + 3, colour);
      if (i + 1 >= series.values.size() || std::isnan(series.values[i + 1])) continue;
      // As many dots as the longer side has pixels, so a steep line stays whole.
      const int rise = std::abs(y(series.values[i + 1]) - y(v)), dots = std::max(step, rise);
      for (int t = 0; t <= dots; ++t) {
        const double f = static_cast<double>(t) / dots;
        const int px = x(i) + static_cast<int>(std::lround(step * f));
        // The value is interpolated before rounding, with the same formula as `y`, so the line
        // ends on the dots.
        const int py = kTop + static_cast<int>(std::lround((100 - (v + (series.values[i + 1] - v) * f)) / 100 * kPlotHeight));
        canvas.Rect(px, py - 1, px + 1, py + 1, colour);
      }
    }
    // The plate covers plot lines under the entry. It ends 18 pixels past the text width and the
    // next begins at 24 - 3 = 21, leaving a gap of 3.
    canvas.Rect(legend - 3, kTop + 4, legend + 18 + canvas.TextWidth(series.name.c_str(), 1), kTop + 18, kWhite);
    canvas.Rect(legend, kTop + 8, legend + 10, kTop + 14, colour);
    canvas.Text(legend + 14, kTop + 7, series.name.c_str(), kInk);
    legend += 24 + canvas.TextWidth(series.name.c_str(), 1);
  }
  return canvas.Take();
}

bool WriteMapPng(const std::string& path, const MapPicture& picture, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0) {
    error = "the map is empty";
    return false;
  }
  // Made in memory first: stb's own file writer checks none of its writes.
  std::string png;
  // The encoder may deliver its output in several pieces, so each is appended.
  const auto append = [](void* out, void* data, int size) { static_cast<std::string*>(out)->append(static_cast<char*>(data), size); };
  if (!stbi_write_png_to_func(append, &png, picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4)) {
    error = "the picture could not be encoded";
    return false;
  }
  // Reached only with a complete picture in memory, so a failed encoding leaves the output path
  // untouched.
  return WriteOutputFile(path, png, std::nullopt, error);
}

}  // namespace curb::levels
