// A play in English shows no Chinese: ten level attempts by the bot with
// --lang en, and at each level start and each level end every active text
// on screen is read for Chinese characters.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// The code points of CJK scripts and their full-width punctuation.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

bool HasCjk(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 1;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (IsCjk(c)) return true;
    i += length;
  }
  return false;
}

TEST(EnglishScreenHelpers, ChineseIsFoundAndEnglishIsNot) {
  EXPECT_TRUE(HasCjk("第3站 - 北京"));
  EXPECT_TRUE(HasCjk("Sound：On"));  // a full-width colon
  EXPECT_FALSE(HasCjk("Stop 3 - Beijing… 100%"));
  EXPECT_FALSE(HasCjk(""));
}

std::string PathOf(const GameObject& object) {
  std::string path = object.name;
  for (const Transform* t = object.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
  return path;
}

class EnglishScreen : public ::testing::Test {
 protected:
  EnglishScreen() {
    static int counter = 0;
    data = fs::temp_directory_path() /
           ("curbside-english-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(data);
  }
  ~EnglishScreen() override {
    std::error_code ignored;
    fs::remove_all(data, ignored);
  }

  // Every active text and 3D label that shows Chinese, once each.
  void Look(World& world, const std::string& when) {
    auto note = [&](const GameObject& object, const std::string& text) {
      if (HasCjk(text)) offenders.insert(PathOf(object) + " = \"" + text + "\" (" + when + ")");
    };
    for (Text* text : world.FindObjectsOfType<Text>())
      if (text->enabled()) note(text->gameObject(), text->text);
    for (TextLabel* label : world.FindObjectsOfType<TextLabel>())
      if (label->enabled()) note(label->gameObject(), label->text);
    ++looks;
  }

  fs::path data;
  std::set<std::string> offenders;
  int looks = 0;
};

TEST_F(EnglishScreen, TenLevelsPlayedInEnglishShowNoChineseText) {
  Options options;
  options.headless = true;
  options.bot = true;
  options.levels = 10;
  options.seed = 5;
  options.lang = "en";
  options.data = data.string();
  Session session(options, CURBSIDE_RESOURCES);

  const PlaySummary summary = PlayWithBot(
      session, options,
      [&](const AttemptResult& attempt) {
        // Let the end panel finish opening, so its texts have been applied.
        for (int frame = 0; frame < 40; ++frame) session.Tick();
        Look(session.world(), "end of level " + std::to_string(attempt.level));
      },
      [&](GameManager&, bool) {
        session.Tick();
        Look(session.world(), "start of a level");
      });
  ASSERT_TRUE(summary.completed);
  EXPECT_EQ(summary.levels, 10);
  EXPECT_GE(looks, 19);
  std::string list;
  for (const std::string& offender : offenders) list += offender + "\n";
  EXPECT_TRUE(offenders.empty()) << list;
}

}  // namespace
}  // namespace curb
