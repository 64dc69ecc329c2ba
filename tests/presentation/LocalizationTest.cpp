// The language table and the current language: how the table file is read,
// which language a start picks, the switch rule, the filled-in texts, the
// components that follow a switch, and the shipped table itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "presentation/LanguageSwitch.h"
#include "presentation/LocalizationImage.h"
#include "presentation/LocalizationManager.h"
#include "presentation/LocalizationText.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// A resources folder holding only a language table.
class TableFolder {
 public:
  // The process id and the counter give each instance a folder of its own, even when two live at
  // once or several test programs run side by side. Anything left under that name is removed
  // first. The table is written in binary so that odd bytes and line feeds arrive unchanged, and
  // the temporary stream closes at the end of its statement, before the ResourceStore is made over
  // the folder.
  explicit TableFolder(const std::string& table) {
    static int counter = 0;
    root = fs::temp_directory_path() /
           ("curbside-lang-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root);
    fs::create_directories(root / "My");
    std::ofstream(root / "My" / "lang.txt", std::ios::binary) << table;
    resources = std::make_unique<ResourceStore>(root);
  }
  // The error_code overload reports a failed cleanup without throwing, since an exception leaving
  // a destructor would end the test program.
  ~TableFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
  std::unique_ptr<ResourceStore> resources;
};

// The manager is given raw pointers to the store and the resources, so the destructor resets it
// while both members are still alive. Members are destroyed only after that body has run, in
// reverse order, which leaves the log capture until last.
class Localization : public ::testing::Test {
 protected:
  ~Localization() override { LocalizationManager::Reset(); }

  // Sets the manager up on a fresh table and returns it. Passing nullopt for stored leaves the
  // store as it is, so a second Build in one test sees the language the first one saved. Replacing
  // the folder destroys the previous ResourceStore, which is why Configure has to follow before
  // the manager is used again.
  LocalizationManager& Build(const std::string& table, std::optional<std::string> stored,
                             const std::string& channel = "none", const std::string& language = "") {
    folder = std::make_unique<TableFolder>(table);
    if (stored) store->SetString("lang", *stored);
    LocalizationManager::Configure(
        {.resources = folder->resources.get(), .store = store.get(), .channel = [channel] { return channel; },
         .language = language});
    return LocalizationManager::GetInstance();
  }

  LogCapture log;
  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  std::unique_ptr<TableFolder> folder;
};

TEST_F(Localization, ReadsTheTableKeepingTheFirstOfARepeatedKeyAndSkippingBrokenLines) {
  LocalizationManager& table = Build(
      "Hud/Level=第{0}关=Level {0}\n"
      "Broken line without fields\n"
      "OnlyTwo=两个\n"
      "=无键=No key\n"
      "Hud/Level=第{0}级=Tier {0}\n"
      "Extra=多=More=ignored\n"
      "\n"
      "Win=胜利=Victory",
      std::nullopt);
  EXPECT_EQ(table.GetValue("Hud/Level"), "第{0}关");
  EXPECT_EQ(table.GetValue("Extra"), "多");
  EXPECT_EQ(table.GetValue("Win"), "胜利") << "the last line needs no line feed";
  EXPECT_EQ(table.GetValue("OnlyTwo"), "");
  EXPECT_EQ(table.GetValue("Missing"), "");
  EXPECT_EQ(table.dic1.size(), 3u);
  EXPECT_TRUE(log.Contains("第2行格式错误", LogLevel::Warning));
  EXPECT_TRUE(log.Contains("第3行格式错误", LogLevel::Warning));
  EXPECT_TRUE(log.Contains("第4行格式错误", LogLevel::Warning));
  EXPECT_TRUE(log.Contains("第5行键重复", LogLevel::Warning));

  // Switching needs no second read of the table: the same entries now answer from the English
  // column.
  table.setLang("en");
  EXPECT_EQ(table.GetValue("Hud/Level"), "Level {0}");
  EXPECT_EQ(table.GetValue("Extra"), "More");
  table.setLang("fr");
  EXPECT_EQ(table.GetValue("Win"), "Victory") << "any language but zh reads English";
}

// Each row adds or changes one influence. For example, "none" with "zh" stored and "en" for the
// run gives "en", while "overseas" with "zh" stored gives "zh" because the channel counts only
// when nothing else is set.
TEST_F(Localization, AStartPicksTheRunLanguageThenTheStoredOneThenTheChannelDefault) {
  struct Case {
    const char* channel;
    std::optional<std::string> stored;
    const char* runLanguage;
    const char* language;
  };
  const Case cases[] = {
      {"overseas", std::nullopt, "", "en"}, {"xiaomi", std::nullopt, "", "zh"}, {"none", std::nullopt, "", "zh"},
      {"overseas", "zh", "", "zh"},         {"none", "en", "", "en"},          {"none", "zh", "en", "en"},
      {"overseas", "en", "zh", "zh"},
  };
  for (const Case& c : cases) {
    // Each start saves the language it picked. Without this, the second row would find the "en"
    // saved by the first and never reach the "zh" default of its channel.
    store->DeleteAll();
    LocalizationManager& manager = Build("", c.stored, c.channel, c.runLanguage);
    EXPECT_EQ(manager.language, c.language) << c.channel << " " << c.stored.value_or("-") << " " << c.runLanguage;
    // The pick is written back whatever it came from, so a run language also replaces the stored
    // one.
    EXPECT_EQ(store->GetString("lang"), c.language);
  }
}

TEST_F(Localization, TheSwitchGoesFromZhToEnAndFromAnythingElseToZh) {
  const std::pair<const char*, const char*> cases[] = {{"zh", "en"}, {"en", "zh"}, {"fr", "zh"}, {"", "zh"}};
  for (const auto& [from, to] : cases) {
    // A stored language other than zh or en is replaced at start, so set it in play.
    LocalizationManager& manager = Build("", std::nullopt);
    manager.setLang(from);
    World world;
    // The component goes through the shared manager, so a world with a single bare object is
    // enough to test it.
    world.CreateObject("LangButton")->AddComponent<LanguageSwitch>()->Switch();
    EXPECT_EQ(manager.language, to) << from;
    EXPECT_EQ(store->GetString("lang"), to) << from;
  }
}

TEST(LocalizeFormat, FillsNumberedPlaceholdersAndLeavesTheRest) {
  // The rows fix these rules: numbers may come in any order and repeat ("{1}{0}{1}" gives "bab"),
  // a number may have several digits, a number without an argument stays as written, and so do
  // braces that are empty, hold something other than a number or are never closed.
  const std::tuple<const char*, std::vector<std::string>, const char*> cases[] = {
      {"第{0}站 - {1}", {"3", "武汉"}, "第3站 - 武汉"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{0} and {2}", {"x"}, "x and {2}"},
      {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
      {"{} {x} {0", {"a"}, "{} {x} {0"},
      {"", {"a"}, ""},
  };
  for (const auto& [text, args, expected] : cases) EXPECT_EQ(FormatText(text, args), expected) << text;
}

TEST_F(Localization, TextsAndImagesFollowASwitchOnTheNextFrame) {
  Build("Title=标题=Title\n", std::string("zh"));
  World world;
  GameObject* label = world.CreateObject("Label");
  Text* text = label->AddComponent<Text>();
  label->AddComponent<LocalizationText>()->key = "Title";
  GameObject* picture = world.CreateObject("Picture");
  Image* image = picture->AddComponent<Image>();
  auto* localized = picture->AddComponent<LocalizationImage>();
  localized->zh = "BannerZh";
  localized->en = "BannerEn";
  // The components write the sprite and the text when a frame runs, so the checks come after one
  // frame.
  world.RunFrames(1);
  EXPECT_EQ(text->text, "标题");
  EXPECT_EQ(image->sprite, "BannerZh");

  LocalizationManager::GetInstance().SwitchLanguage();
  // The hand-made change comes after the switch and before the frame, so the frame has to both
  // notice the new language and overwrite the foreign text.
  text->SetText("changed by hand");
  world.RunFrames(1);
  EXPECT_EQ(text->text, "Title");
  EXPECT_EQ(image->sprite, "BannerEn");

  // With "fr" neither picture applies and the English one stays, yet the component still records
  // "fr" in its key as the language it last handled.
  LocalizationManager::GetInstance().setLang("fr");
  world.RunFrames(1);
  EXPECT_EQ(image->sprite, "BannerEn") << "an unknown language keeps the picture";
  EXPECT_EQ(localized->key, "fr");
}

// The text is asked of the table again whenever anything it reads changed.
TEST_F(Localization, ATextFollowsItsKeyItsTableAndAnyHandWrittenChange) {
  Build("Title=标题=Title\n", std::string("zh"));
  World world;
  GameObject* label = world.CreateObject("Label");
  Text* text = label->AddComponent<Text>();
  auto* localized = label->AddComponent<LocalizationText>();
  localized->key = "Title";
  world.RunFrames(1);
  ASSERT_EQ(text->text, "标题");

  // Neither key, language nor table changes here, so a component that compared only those would
  // leave the foreign text standing.
  text->SetText("changed by hand");
  world.RunFrames(1);
  EXPECT_EQ(text->text, "标题") << "no switch: the table's text comes back";

  LocalizationManager::GetInstance().Load("Other=别的=Other\n", "extra");
  localized->key = "Other";
  world.RunFrames(1);
  EXPECT_EQ(text->text, "别的") << "a new key";

  // Configuring the manager anew swaps the table under a living component. Its key is still
  // "Other", so only the changed content can turn 别的 into 另一个.
  Build("Title=标题=Title\nOther=另一个=Another\n", std::string("zh"));
  world.RunFrames(1);
  EXPECT_EQ(text->text, "另一个") << "a new table";

  // The first lookup misses and gives an empty text. The load that follows changes neither the key
  // nor the language, so the component must not hold on to the earlier miss.
  localized->key = "Late";
  world.RunFrames(1);
  EXPECT_EQ(text->text, "");
  LocalizationManager::GetInstance().Load("Late=晚=Late\n", "extra");
  world.RunFrames(1);
  EXPECT_EQ(text->text, "晚") << "a key loaded after the text first asked for it";
}

// Outside data is checked: lines that are not UTF-8 or absurdly long are
// skipped with one line each, a stored language other than zh/en falls back
// to the channel's, and a key the game asks for and the table lacks is named once.
TEST_F(Localization, BadTablesAndStoredLanguagesAreLoggedAndSkipped) {
  // The text alone fills the limit; "Long=" and "=Long" add ten bytes and push the line over it.
  const std::string longText(LocalizationManager::kMaxLineBytes, 'x');
  // Three lines break UTF-8 in different ways: a lone lead byte, a three-byte character cut after
  // two bytes, and an encoded surrogate, which UTF-8 forbids. They stand between valid lines to
  // show that reading carries on after them.
  LocalizationManager& table = Build(
      "Good=好=Good\n"
      "Latin1=caf\xe9=Cafe\n"
      "Cut=\xe5\xa5=Cut\n"
      "Surrogate=\xed\xa0\x80=S\n"
      "Long=" + longText + "=Long\n"
      "Last=末=Last\n",
      std::string("fr"));
  // Only Good and Last survive: three lines fail the encoding check and one the length check.
  EXPECT_EQ(table.dic1.size(), 2u);
  EXPECT_EQ(table.GetValue("Last"), "末");
  EXPECT_TRUE(log.Contains("第2行不是 UTF-8", LogLevel::Error)) << "the first bad line is named";
  EXPECT_TRUE(log.Contains("共有 3 行不是 UTF-8", LogLevel::Error));
  EXPECT_TRUE(log.Contains("第5行超过", LogLevel::Warning));
  // "fr" is refused as a stored language, so the "none" channel decides and "zh" replaces it in
  // the store.
  EXPECT_EQ(table.language, "zh");
  EXPECT_TRUE(log.Contains("存档中的语言 \"fr\" 不是 zh 或 en", LogLevel::Warning));
  EXPECT_EQ(store->GetString("lang"), "zh");

  // A text may ask for its key every frame, so three lookups of one missing key must leave a
  // single log line.
  for (int frame = 0; frame < 3; ++frame) table.GetValue("Hud/Missing");
  EXPECT_EQ(log.Count("语言表缺少键: \"Hud/Missing\""), 1);

  log.Clear();
  // The file exists and can be read but yields no entry, which is logged as an error, not as a
  // warning about one line.
  Build("# only a comment\n", std::nullopt);
  EXPECT_TRUE(log.Contains("语言表为空", LogLevel::Error));
}

// Every key the game's code and scenes ask for by name is in the shipped table.
TEST(LanguageTable, HoldsEveryKeyTheCodeAndScenesAskFor) {
  LogCapture quiet;
  ResourceStore resources(CURBSIDE_RESOURCES);
  ScopedLocalization scope(&resources, "zh");
  const LocalizationManager& table = LocalizationManager::GetInstance();
  // CURBSIDE_RESOURCES must name the resources folder without a trailing slash, as parent_path
  // would otherwise return that same folder and not the source root.
  const fs::path root = fs::path(CURBSIDE_RESOURCES).parent_path();
  // Finds calls whose first argument is a literal key. A key held in a variable is not seen by
  // this scan.
  const std::regex inCode(R"(Locali[sz]e(?:Format)?\("([^"]+)\")");
  // Matches only where "key" directly follows the component's name in the scene file. The "re"
  // delimiter is needed because the pattern itself contains a parenthesis followed by a quote,
  // which would end a plain raw string.
  const std::regex inScene(R"re("LocalizationText",\s*"key":\s*"([^"]+)")re");
  int keys = 0;
  auto scan = [&](const fs::path& folder, const std::regex& pattern, const char* extension) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().extension() != extension) continue;
      std::ifstream in(entry.path());
      // The iterators below point into this string, so it has to be a named variable that outlives
      // the loop.
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].str().back() == '/') continue;  // a prefix the code completes ("City/" + n)
        ++keys;
        EXPECT_TRUE(table.HasKey((*it)[1].str())) << (*it)[1].str() << " in " << entry.path().filename();
      }
    }
  };
  // Every game folder and the programs; a folder that moves must move here too, not drop out unseen.
  for (const char* folder :
       {"core", "presentation", "vehicles", "level", "run", "economy", "rewards", "screens", "app"}) {
    ASSERT_TRUE(fs::is_directory(root / folder)) << folder << " is not a folder";
    scan(root / folder, inCode, ".cpp");
  }
  scan(root / "resources" / "Scenes", inScene, ".json");
  // If a pattern stopped matching, no key would be checked and the test would pass on nothing.
  // This lower bound catches that.
  EXPECT_GT(keys, 20);
}

TEST_F(Localization, WithoutASetupTextsAreEmptyAndNothingBreaks) {
  // Makes the unconfigured state certain, whatever ran earlier in the same process.
  LocalizationManager::Reset();
  EXPECT_EQ(Localize("Hud/Level"), "");
  EXPECT_TRUE(log.Contains("语言管理未配置", LogLevel::Warning));
}

// CJK ideographs, their punctuation and the full-width forms, in UTF-8.
bool HasChinese(const std::string& text) {
  // Writing the bound as i + 2 < size keeps short and empty strings out without an unsigned
  // underflow. Moving one byte at a time is harmless, because a continuation byte never passes the
  // lead test below.
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if ((lead & 0xF0) != 0xE0) continue;
    // Joins the 4, 6 and 6 payload bits of a three-byte character. 第 is E7 AC AC: 0x7000, 0xB00
    // and 0x2C make 0x7B2C, which lies in the first range.
    const unsigned code = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                          (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
    if ((code >= 0x3000 && code <= 0x9FFF) || (code >= 0xFF00 && code <= 0xFFEF)) return true;
  }
  return false;
}

// The shipped table: every line reads cleanly, both texts are there, the
// English one has no Chinese left, and both carry the same placeholders.
TEST(LanguageTable, EveryShippedLineHasBothLanguagesWithTheSamePlaceholders) {
  LogCapture log;
  ResourceStore resources(CURBSIDE_RESOURCES);
  ScopedLocalization scope(&resources, "zh");
  const LocalizationManager& table = LocalizationManager::GetInstance();
  // The capture is declared before the localization scope so that it hears the table being loaded.
  // Broken, repeated and overlong lines are all logged as warnings.
  for (const LogLine& line : log.lines()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;
  ASSERT_GT(table.dic1.size(), 50u);
  const std::regex placeholder(R"(\{\d+\})");
  // Collects a set, so the two languages may order or repeat their placeholders differently, but
  // neither may lack a number the other uses.
  auto placeholders = [&placeholder](const std::string& text) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
      found.insert(it->str());
    return found;
  };
  for (const auto& [key, chinese] : table.dic1) {
    // Both maps are expected to hold the same keys; at() throws and fails the test if the English
    // side lacks one.
    const std::string& english = table.dic2.at(key);
    EXPECT_FALSE(chinese.empty()) << key;
    EXPECT_FALSE(english.empty()) << key;
    EXPECT_FALSE(HasChinese(english)) << key << ": " << english;
    EXPECT_EQ(placeholders(chinese), placeholders(english)) << key;
    // English is the last field used, so a file saved with Windows line ends would leave its
    // carriage return there.
    EXPECT_EQ(english.find('\r'), std::string::npos) << key;
  }
}

// Texts that once told the player something else than what happens: the
// unlock line also shows for a passenger revive, the coin video pays a flat
// 70 instead of the card (a plain win pays nothing to double), the free-use
// cards are about props.
TEST(LanguageTable, ShippedTextsSayWhatThePlayerGets) {
  ResourceStore resources(CURBSIDE_RESOURCES);
  ScopedLocalization scope(&resources, "zh");
  const LocalizationManager& table = LocalizationManager::GetInstance();
  struct Case {
    const char* key;
    const char* chinese;
    const char* english;
  };
  // Both columns are compared word for word, so whoever edits one of these texts in the table has
  // to edit it here as well.
  const Case cases[] = {
      {"Popup/UnlockNoMoney", "金币不足，解锁失败", "Not enough coins"},
      {"Panel/Win/DoubleMoney", "不要卡，看视频领70金币", "No card: watch a video for 70 coins"},
      {"Popup/DoubleReward", "恭喜获得双倍奖励", "70 coins collected!"},
      {"Panel/Vip/Choose", "请选择一辆车", "Tap a vehicle to fly it to the VIP Space"},
      {"Reward/18/Desc", "高级奖励概率+8%，顶级奖励概率+3%", "Advanced cards 8% and top cards 3% more likely"},
      {"Reward/19/Desc", "高级奖励概率+14%，顶级奖励概率+5%", "Advanced cards 14% and top cards 5% more likely"},
      {"Reward/20/Desc", "高级奖励概率+19%，顶级奖励概率+7%", "Advanced cards 19% and top cards 7% more likely"},
      {"Reward/21/Desc", "使用道具时有额外3%的概率不消耗道具", "Props get a further 3% chance of being used for free"},
      {"Reward/22/Desc", "使用道具时有额外5%的概率不消耗道具", "Props get a further 5% chance of being used for free"},
      {"Reward/23/Desc", "使用道具时有额外7%的概率不消耗道具", "Props get a further 7% chance of being used for free"},
      {"Video/NoReward", "现在关闭将没有奖励", "Close now and you get no reward"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Stops before at() could throw on a missing key, while the trace above names the key in the
    // failure.
    ASSERT_TRUE(table.HasKey(c.key));
    EXPECT_EQ(table.dic1.at(c.key), c.chinese);
    EXPECT_EQ(table.dic2.at(c.key), c.english);
  }
}

// The game program: the channel decides the first language, --lang overrides it.
TEST(LanguageAtStart, OverseasStartsInEnglishAndLangOverridesTheChannel) {
  const fs::path data = fs::temp_directory_path() / ("curbside-lang-start-" + std::to_string(::getpid()));
  struct Case {
    const char* channel;
    const char* lang;
    const char* language;
  };
  for (const Case& c : {Case{"overseas", "", "en"}, Case{"xiaomi", "", "zh"}, Case{"none", "en", "en"},
                        Case{"overseas", "zh", "zh"}}) {
    // Each round starts from an empty data folder, so nothing kept by an earlier round can
    // influence the language.
    fs::remove_all(data);
    Options options;
    options.headless = true;
    options.data = data.string();
    options.channel = c.channel;
    options.lang = c.lang;
    // The session lives for one round, so it is gone before its data folder is removed, both at
    // the next round and after the loop.
    Session session(options, CURBSIDE_RESOURCES);
    EXPECT_EQ(LocalizationManager::GetInstance().language, c.language) << c.channel << " " << c.lang;
    // Looking up a real key shows that the shipped table was loaded along with the language
    // setting.
    EXPECT_EQ(Localize("Hud/Prepare"), std::string(c.language) == "en" ? "Warm-up" : "准备阶段");
  }
  std::error_code ignored;
  fs::remove_all(data, ignored);
}

}  // namespace
}  // namespace curb
