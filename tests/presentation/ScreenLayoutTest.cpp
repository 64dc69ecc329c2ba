// Every screen of the game, in Chinese and in English, at phone size: each
// text shown is laid out as the window build lays it out (the real font, the
// same line breaking) and must fit its rectangle; no Chinese line opens with
// a closing mark; the text on a button stands out from the button at 4.5 : 1.
// And while a level is played, in every window shape, no banner, toast, chip
// or countdown lies over a vehicle of the lot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/curbside/Options.h"
#include "app/curbside/Screens.h"
#include "app/curbside/Session.h"
#include "economy/Health.h"
#include "platform/log/Log.h"
#include "platform/render/Art.h"
#include "platform/render/gl/FontLibrary.h"
#include "platform/render/gl/TextLayout.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/window/Letterbox.h"
#include "presentation/GamePictures.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"
#include "run/GameManager.h"
#include "screens/GameUIManager.h"
#include "tests/app/TempDir.h"
#include "vehicles/CarController.h"

namespace curb {
namespace {

// Boots the game headless once per screen and language, steps it until the wanted screen stands,
// then measures each visible text on it. The test body hands a screen name and a language to
// Faults, which walks the graphics in draw order and returns one string per fault, so a single
// failure lists them all. The free helpers name objects, find the panel that groups neighbours,
// and work out contrast. The font library is shared by the whole suite and must be open before
// Faults runs, since line widths and heights come from it.
constexpr Vector2 kPhone{540, 960};

// Climbs the parents and puts each name in front, so the result reads from the root down, as in
// "Panels/StorePanel/Title".
std::string PathOf(const GameObject& object) {
  std::string path = object.name;
  for (const Transform* t = object.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
  return path;
}

// The panel or bar a widget belongs to: its ancestor two below the root ("Panels/StorePanel").
const GameObject* PanelOf(const GameObject& object) {
  const GameObject* panel = &object;
  // Runs from the object up to the root, so the root is last and the entry before it is the panel.
  // For Title in StorePanel in Panels the chain has three entries and index 1 is StorePanel. An
  // object without a parent counts as its own panel.
  std::vector<const GameObject*> chain;
  for (const Transform* t = &object.transform(); t; t = t->parent()) chain.push_back(&t->gameObject());
  if (chain.size() >= 2) panel = chain[chain.size() - 2];
  return panel;
}

// WCAG's relative luminance and contrast ratio.
float Channel(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
// The weights add up to 1, so white gives 1 and black 0. Alpha plays no part.
float Luminance(Color c) { return 0.2126f * Channel(c.r) + 0.7152f * Channel(c.g) + 0.0722f * Channel(c.b); }
// The lighter colour always goes on top, so the order of the arguments does not matter and the
// ratio is never below 1. White on black is 1.05 / 0.05 = 21.
float Contrast(Color a, Color b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Pins both ends of the scale and one real case: the yellow has a luminance of about 0.58, so
// white on it gives 1.05 / 0.63, about 1.67.
TEST(ScreenLayoutHelpers, ContrastFollowsTheWcagFormula) {
  EXPECT_NEAR(Contrast({1, 1, 1, 1}, {0, 0, 0, 1}), 21.0f, 0.01f);
  EXPECT_NEAR(Contrast({1, 1, 1, 1}, {1, 1, 1, 1}), 1.0f, 0.001f);
  // White on a warm yellow button is far below what a label needs.
  EXPECT_LT(Contrast({1, 1, 1, 1}, {0.98f, 0.75f, 0.2f, 1}), 2.0f);
}

// Compares whole UTF-8 sequences at position 0 only, so a mark further along the line does not
// count. An empty line gives false.
bool StartsWithClosingMark(const std::string& line) {
  for (const char* mark : {"，", "。", "！", "？", "、", "："})
    if (line.rfind(mark, 0) == 0) return true;
  return false;
}

class ScreenLayout : public ::testing::TestWithParam<const char*> {
 protected:
  // Runs once for all screens. When no font is found or it will not open, the pointer goes back to
  // null, which the test reads as a reason to skip.
  static void SetUpTestSuite() {
    fonts = new FontLibrary();
    const std::optional<std::string> file = FontLibrary::FindFontFile();
    if (!file || !fonts->Open(*file)) {
      delete fonts;
      fonts = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete fonts;
    fonts = nullptr;
  }

  // The colour a button shows behind its label: the picture's middle, tinted.
  static Color FaceOf(const Image& image) {
    Color tint = image.color();
    if (image.sprite.empty()) return tint;
    const Picture picture = GamePictures::Paint(image.sprite).value_or(UnknownPicture());
    if (picture.empty()) return tint;
    const Color middle = picture.At(picture.width / 2, picture.height / 2);
    return Color{middle.r * tint.r, middle.g * tint.g, middle.b * tint.b, 1};
  }

  // Every fault of one screen in one language, one line each.
  std::vector<std::string> Faults(const std::string& screen, const std::string& lang) {
    LogCapture quiet;
    apptest::TempDir data("layout-" + screen + "-" + lang);
    Options options;
    options.headless = true;
    options.lang = lang;
    options.data = data.path.string();
    Session session(options, CURBSIDE_RESOURCES);
    World& world = session.world();
    Health::EnsureShown(world);
    // Size and measure are set before the first staging tick, so the screen is laid out for the
    // phone and with the real font from the start.
    world.ui().SetScreenSize(kPhone);
    world.ui().SetTextMeasure([](std::string_view text, int size) { return fonts->Measure(text, size); });
    ScreenStager stager(world, screen);
    bool stands = false;
    // Step is asked before each tick, and the loop ends when it reports success, when the stager
    // fails, or after 3600 ticks. Only success sets the flag, so the other two endings share one
    // fault.
    for (int frame = 0; frame < 3600 && !(stands = stager.Step()) && !stager.failed(); ++frame) session.Tick();
    if (!stands) return {"the screen never came"};
    // The loop leaves without a tick once Step succeeds; this one lets the world act on that last
    // step before rectangles are read.
    session.Tick();

    std::vector<std::string> faults;
    // The visible part of a text already checked, kept so that later texts can be compared with
    // it.
    struct Ink {
      Rect box;
      const GameObject* panel;
      std::string where;
    };
    std::vector<Ink> inks;
    const std::vector<Graphic*> drawn = world.ui().GraphicsInDrawOrder();
    for (size_t index = 0; index < drawn.size(); ++index) {
      const auto* text = dynamic_cast<const Text*>(drawn[index]);
      if (!text || text->text.empty() || text->visibleAlpha() < 0.05f) continue;
      const GameObject& object = text->gameObject();
      const Rect rect = RectTransform::ScreenRectOf(object);
      if (rect.width <= 0.5f || rect.height <= 0.5f) continue;
      const Canvas* canvas = RectTransform::CanvasOf(object);
      const Rect unscaled = RectTransform::RectOf(object);
      const float canvasScale = canvas ? canvas->scaleFactor() : 1.0f;
      // Takes the canvas factor out, leaving the scale of the object and its parents. With 200
      // units, a canvas factor of 0.5 and 120 px on screen, it is 120 / 100 = 1.2, and a font size
      // of 40 is then drawn at 40 * 0.5 * 1.2 = 24 px.
      const float scale = unscaled.width > 0 ? rect.width / (unscaled.width * canvasScale) : 1.0f;
      int pixels = static_cast<int>(std::lround(static_cast<float>(text->fontSize) * canvasScale * scale));
      if (pixels < 2) continue;
      if (text->minFontSize > 0)  // drawn smaller when it would not fit, as the window build does
        pixels = FitPixelSize(
            text->text, rect.width, rect.height, pixels,
            std::max(2, static_cast<int>(std::lround(static_cast<float>(text->minFontSize) * canvasScale * scale))),
            [](std::string_view piece, int size) { return fonts->LineWidth(piece, size); },
            [](int size) { return fonts->LineHeight(size); });
      // Breaks at the final pixel size, so any shrinking has to come first; widths taken at the
      // larger size would break the lines elsewhere.
      const std::vector<std::string> lines =
          BreakLines(text->text, rect.width, [&](std::string_view piece) { return fonts->LineWidth(piece, pixels); });
      const std::string where = PathOf(object) + " \"" + text->text + "\"";
      float widest = 0;
      for (const std::string& line : lines) widest = std::max(widest, fonts->LineWidth(line, pixels));
      const float tall = fonts->LineHeight(pixels) * static_cast<float>(lines.size());
      // A pixel of slack: the glyphs' own side bearings.
      if (widest > rect.width + 1)
        faults.push_back(where + ": " + std::to_string(static_cast<int>(widest)) + " px wide in " +
                         std::to_string(static_cast<int>(rect.width)));
      if (tall > rect.height + 1)
        faults.push_back(where + ": " + std::to_string(lines.size()) + " lines, " + std::to_string(static_cast<int>(tall)) +
                         " px tall in " + std::to_string(static_cast<int>(rect.height)));
      // Starts at the second line, because the first does not follow a break. The message counts
      // lines from 1.
      for (size_t i = 1; i < lines.size(); ++i)
        if (StartsWithClosingMark(lines[i])) faults.push_back(where + ": line " + std::to_string(i + 1) + " opens with a mark");

      // Where the glyphs stand, and no button drawn later lies over them.
      const int column = static_cast<int>(text->alignment) % 3, row = static_cast<int>(text->alignment) / 3;
      // Alignment counts three columns to a row, so 5 means column 2, row 1: right and middle. The
      // ink is capped at the rectangle, as overflow has been reported above.
      const float inkWidth = std::min(widest, rect.width), inkHeight = std::min(tall, rect.height);
      const Rect ink{column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - inkWidth) / 2 : rect.x + rect.width - inkWidth,
                     row == 0 ? rect.y : row == 1 ? rect.y + (rect.height - inkHeight) / 2 : rect.y + rect.height - inkHeight,
                     inkWidth, inkHeight};
      // What a scroll view's viewport lets show of it.
      Rect shown = ink;
      // Cuts the ink by the viewport of each scroll view above it, so nested views narrow it step
      // by step. Sizes stop at zero when nothing overlaps.
      for (const Transform* t = object.transform().parent(); t; t = t->parent())
        if (const auto* scroll = t->gameObject().GetComponent<ScrollRect>(); scroll && scroll->viewport()) {
          const Rect view = scroll->viewport()->screenRect();
          const float x0 = std::max(shown.x, view.x), y0 = std::max(shown.y, view.y);
          const float x1 = std::min(shown.x + shown.width, view.x + view.width);
          const float y1 = std::min(shown.y + shown.height, view.y + view.height);
          shown = Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
      // A text scrolled wholly out of view skips all the checks below, contrast included.
      if (shown.width <= 0 || shown.height <= 0) continue;
      for (const Ink& other : inks) {
        // A positive gap is a distance, a negative one an overlap. Ink from 10 to 50 beside ink
        // from 52 to 90 has a gap of 2, which is under 3 and counts as running together if the two
        // also overlap in height.
        const float gapX = std::max(other.box.x - (shown.x + shown.width), shown.x - (other.box.x + other.box.width));
        const float gapY = std::max(other.box.y - (shown.y + shown.height), shown.y - (other.box.y + other.box.height));
        if (other.panel == PanelOf(object) && gapX < 3 && gapY < 0)
          faults.push_back(where + ": runs into " + other.where);
      }
      // Added after the comparison, so a text never meets itself and each pair is judged once.
      inks.push_back({shown, PanelOf(object), where});

      // Inside the box it sits in (a button, a row, a card), clear of its rim.
      for (const Transform* t = object.transform().parent(); t; t = t->parent()) {
        const GameObject& owner = t->gameObject();
        const auto* box = owner.GetComponent<Image>();
        // Disabled or nearly invisible images are passed over, so the box is the nearest one the
        // player can see.
        if (!box || !box->enabled() || box->visibleAlpha() < 0.05f) continue;
        const Rect face = RectTransform::ScreenRectOf(owner);
        // A text whose centre lies outside that image is not sitting in it, and the search ends
        // there.
        if (!face.Contains(rect.center())) break;
        // The margin grows with the box up to 6 px: a box 40 px high asks for 3.2 px, one of 75 px
        // or more for 6.
        const float pad = std::min(6.0f, face.height * 0.08f);
        if (ink.x < face.x + pad || ink.x + ink.width > face.x + face.width - pad || ink.y < face.y + pad ||
            ink.y + ink.height > face.y + face.height - pad)
          faults.push_back(where + ": touches the edge of " + PathOf(owner) + " (" + std::to_string(int(ink.x - face.x)) + ", " + std::to_string(int(face.x + face.width - ink.x - ink.width)) + ", " + std::to_string(int(ink.y - face.y)) + ", " + std::to_string(int(face.y + face.height - ink.y - ink.height)) + " px)");
        break;
      }
      // Whatever comes later in the list is drawn on top, so only those entries can cover this
      // text.
      for (size_t later = index + 1; later < drawn.size(); ++later) {
        const GameObject& other = drawn[later]->gameObject();
        if (!other.GetComponent<Button>() || !dynamic_cast<const Image*>(drawn[later]) ||
            drawn[later]->visibleAlpha() < 0.5f)
          continue;
        bool related = false;
        // True when the button is the text's own object or one of its ancestors; a label is not
        // hidden by the button it belongs to.
        for (const Transform* t = &object.transform(); t && !related; t = t->parent()) related = &t->gameObject() == &other;
        // A panel covers the HUD on purpose: only neighbours on one panel count.
        if (related || PanelOf(other) != PanelOf(object)) continue;
        const Rect face = RectTransform::ScreenRectOf(other);
        const float overlapX = std::min(ink.x + ink.width, face.x + face.width) - std::max(ink.x, face.x);
        const float overlapY = std::min(ink.y + ink.height, face.y + face.height) - std::max(ink.y, face.y);
        if (overlapX > 2 && overlapY > 2) faults.push_back(where + ": under the button " + PathOf(other));
      }

      // A label on a button: the picture right behind it (the nearest image at
      // or above that holds it) against the text, when a button is at or above.
      const Image* behind = nullptr;
      bool onButton = false;
      // Begins at the text's own object and stops at the first button, after that button's own
      // image has had its chance. Images above the button are never taken as the background.
      for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const GameObject& owner = t->gameObject();
        const auto* image = owner.GetComponent<Image>();
        if (!behind && image && image->enabled() && image->visibleAlpha() > 0.5f &&
            RectTransform::ScreenRectOf(owner).Contains(rect.center()))
          behind = image;
        if (owner.GetComponent<Button>()) {
          onButton = true;
          break;
        }
      }
      if (onButton && behind) {
        const float ratio = Contrast(text->color(), FaceOf(*behind));
        // The ratio is cut to four characters, not rounded: 3.217 reads as 3.21.
        if (ratio < 4.5f)
          faults.push_back(where + ": contrast " + std::to_string(ratio).substr(0, 4) + " : 1 on " + behind->sprite);
      }
    }
    return faults;
  }


  // While the level is played (not ended, no pausing panel, no revive
  // offered), the widgets that show over play and never hold it: the
  // level-start banners, a toast, the reward and VIP chips, the last-chance
  // countdown. None may lie over a vehicle standing in the lot.
  std::vector<std::string> CoverFaults(const std::string& screen, const std::string& lang, Vector2 window) {
    LogCapture quiet;
    apptest::TempDir data("cover-" + screen + "-" + lang);
    Options options;
    options.headless = true;
    options.lang = lang;
    options.data = data.path.string();
    Session session(options, CURBSIDE_RESOURCES);
    World& world = session.world();
    Health::EnsureShown(world);
    const Vector2 size = ContentRect(window).size();
    world.ui().SetScreenSize(size);
    ScreenStager stager(world, screen);
    bool stands = false;
    for (int frame = 0; frame < 3600 && !(stands = stager.Step()) && !stager.failed(); ++frame) session.Tick();
    if (!stands) return {"the screen never came"};
    session.Tick();
    GameManager* game = GameManager::instance;
    if (!game) return {};
    auto inPlay = [&] {
      const RunPhase& phase = game->phase();
      return !phase.ended() && !phase.Paused() && phase.state() != RunState::ReviveOffered;
    };
    if (!inPlay()) return {};

    // What stands over play now, and then a toast and both banners on top.
    std::vector<std::string> faults;
    auto check = [&](const char* when) {
      const Camera* camera = Camera::Main(world);
      if (!camera) {
        faults.push_back("no camera");
        return;
      }
      std::vector<std::pair<Rect, std::string>> vehicles;
      for (CarController* car : world.FindObjectsOfType<CarController>()) {
        if (!car->gameObject().activeInHierarchy() || car->carPlace() != CarPlace::InLot || !car->bodyCollider) continue;
        const Transform& t = car->transform();
        const Vector3 c = car->bodyCollider->center, h = car->bodyCollider->size * 0.5f;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (float sx : {-1.0f, 1.0f})
          for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
              const Vector3 at = camera->WorldToScreenPoint(t.TransformPoint(c + h * Vector3(sx, sy, sz)), size);
              x0 = std::min(x0, at.x), x1 = std::max(x1, at.x), y0 = std::min(y0, at.y), y1 = std::max(y1, at.y);
            }
        vehicles.push_back({Rect{x0, y0, x1 - x0, y1 - y0}, car->gameObject().name});
      }
      for (Graphic* graphic : world.ui().GraphicsInDrawOrder()) {
        const auto* image = dynamic_cast<const Image*>(graphic);
        if (!image || graphic->visibleAlpha() < 0.05f) continue;
        const GameObject& object = graphic->gameObject();
        static const char* const kOverPlay[] = {"VisitorComingNormal", "VisitorComingHard", "PopupToast(Clone)",
                                                "CurrentRewardPanel",  "VipPanel",          "WaittingUsePropRevivePanel",
                                                "UsePropTip", "GuideTip"};
        if (std::find_if(std::begin(kOverPlay), std::end(kOverPlay),
                         [&](const char* name) { return object.name == name; }) == std::end(kOverPlay))
          continue;
        const Rect widget = RectTransform::ScreenRectOf(object);
        if (widget.width < 1 || widget.height < 1) continue;
        for (const auto& [box, name] : vehicles) {
          const float overlapX = std::min(widget.x + widget.width, box.x + box.width) - std::max(widget.x, box.x);
          const float overlapY = std::min(widget.y + widget.height, box.y + box.height) - std::max(widget.y, box.y);
          if (overlapX > 1 && overlapY > 1) {
            faults.push_back(std::string(when) + ": " + PathOf(object) + " lies over " + name + " at " +
                             std::to_string(int(box.x)) + ", " + std::to_string(int(box.y)));
            break;
          }
        }
      }
    };
    check("as it stands");
    if (PopupTextManager* popups = PopupTextManager::instance) popups->ShowPopup(Localize("Popup/NoFreeSlot"));
    if (GameUIManager* hud = GameUIManager::instance.get())
      for (GameObject* banner : {hud->visitorComingPanel_Normal.get(), hud->visitorComingPanel_Hard.get()})
        if (banner) banner->SetActive(true);
    for (int frame = 0; frame < 36; ++frame) session.Tick();  // a toast's and a banner's way in
    check("with a toast and the banners");
    return faults;
  }

  // Static because the suite set-up fills it before any fixture object exists. Null means no
  // usable font.
  static FontLibrary* fonts;
};

FontLibrary* ScreenLayout::fonts = nullptr;

TEST_P(ScreenLayout, EveryTextFitsItsRectangleInBothLanguagesAndButtonsAreLegible) {
  // Must come first, since Faults uses the font library without checking it.
  if (!fonts) GTEST_SKIP() << "no CJK font found (fonts-wqy-microhei)";
  const std::string screen = GetParam();
  for (const char* lang : {"zh", "en"}) {
    SCOPED_TRACE(lang);
    std::string list;
    for (const std::string& fault : Faults(screen, lang)) list += "  " + fault + "\n";
    // An EXPECT, so a fault in Chinese does not keep the English pass from running.
    EXPECT_TRUE(list.empty()) << screen << " in " << lang << ":\n" << list;
  }
}

// The phone, a taller narrower phone and a landscape window (drawn as a
// portrait picture between bars), as the screenshots take them.
TEST_P(ScreenLayout, NothingOverPlayCoversAVehicleOfTheLot) {
  const std::string screen = GetParam();
  for (Vector2 window : {Vector2(540, 960), Vector2(450, 1000), Vector2(960, 640)})
    for (const char* lang : {"zh", "en"}) {
      SCOPED_TRACE(testing::Message() << lang << " " << window.x << " x " << window.y);
      std::string list;
      for (const std::string& fault : CoverFaults(screen, lang, window)) list += "  " + fault + "\n";
      EXPECT_TRUE(list.empty()) << screen << ":\n" << list;
    }
}

// The names are kept as bare pointers, so the text behind them must outlive the registered tests.
std::vector<const char*> ScreenNames() {
  std::vector<const char*> names;
  for (const ScreenInfo& screen : Screens()) names.push_back(screen.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayout, ::testing::ValuesIn(ScreenNames()),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // GoogleTest allows only letters, digits and underscores here, so
                           // dashes are replaced. Two screens differing only in that character
                           // would clash.
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace curb
