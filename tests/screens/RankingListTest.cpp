/*
 * Checks the loss panel's ranking list three ways: its fixed tables, a list in a small hand-built
 * world, and the list in the loaded level scene. Outside the table and scene tests, each test
 * builds a RankingList, asks its manager for the list of some level, and compares the entries with
 * the texts on the rows. Time moves in whole frames, so the rise animation can be sampled at
 * chosen moments. The language table sits behind a singleton: the helper loads it when built and
 * resets it when destroyed, so helpers that overlap in one test share it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "run/GameManager.h"
#include "screens/GameOverManager.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"
#include "screens/RankingListInfo.h"
#include "screens/RankingListManager.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRowHeight = 110;

// A loss-panel ranking list built by hand: a 520-high viewport over content
// holding `rows` rows of 110, each hanging from the content's top edge, and a
// language table whose English texts name the table entry ("C9", "N29").
class RankingList {
 public:
  // The language is configured and the table loaded before the first row exists, and the closing
  // tick comes only after every row is linked, so the first frame sees a complete panel. The seed
  // goes to the world and makes the random name picks repeatable.
  explicit RankingList(int rows = 7, uint64_t seed = 1) : world(WorldOptions{seed}) {
    LocalizationSetup setup;
    setup.language = "zh";
    LocalizationManager::Configure(setup);
    // A table line is key=Chinese=English. The rows show the second column under "zh" and the
    // third under "en".
    std::string table = "RankName/Me=我=Me\n";
    for (int i = 0; i < RankingListManager::kCityCount; ++i)
      table += "City/" + std::to_string(i) + "=" + std::string(RankingListManager::citys[i]) + "=C" + std::to_string(i) + "\n";
    for (int i = 0; i < RankingListManager::kNameCount; ++i)
      table += "RankName/" + std::to_string(i) + "=" + std::string(RankingListManager::possibleNames[i]) + "=N" +
               std::to_string(i) + "\n";
    LocalizationManager::GetInstance().Load(table, "test");

    GameObject* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    GameObject* panel = world.CreateObject("RankingList", &canvas->transform());
    panel->AddComponent<RectTransform>()->SetSizeDelta(Vector2(900, 520));
    ranking = panel->AddComponent<RankingListManager>();
    ranking->scrollRect = panel->AddComponent<ScrollRect>();
    GameObject* viewport = world.CreateObject("Viewport", &panel->transform());
    viewport->AddComponent<RectTransform>()->Stretch();
    GameObject* content = world.CreateObject("Content", &viewport->transform());
    ranking->contentPanel = content->AddComponent<RectTransform>();
    // Anchored along the top edge with the pivot at the top, the content keeps its top in place
    // and grows downwards with the number of rows.
    ranking->contentPanel->SetAnchors(Vector2(0, 1), Vector2(1, 1));
    ranking->contentPanel->pivot = Vector2(0.5f, 1);
    ranking->contentPanel->SetSizeDelta(Vector2(0, rows * kRowHeight));
    ranking->scrollRect->SetViewport(viewport->GetComponent<RectTransform>());
    ranking->scrollRect->SetContent(ranking->contentPanel);
    for (int i = 0; i < rows; ++i) {
      GameObject* row = world.CreateObject("Row" + std::to_string(i), &content->transform());
      auto* rect = row->AddComponent<RectTransform>();
      rect->SetAnchors(Vector2(0, 1), Vector2(1, 1));
      rect->pivot = Vector2(0.5f, 1);
      // Y grows upwards, so lower rows have more negative positions: row 2 rests at -220. The
      // animation tests compare against these places.
      rect->SetAnchoredPosition(Vector2(0, -i * kRowHeight));
      rect->SetSizeDelta(Vector2(0, kRowHeight));
      auto* info = row->AddComponent<RankingListInfo>();
      info->rankingListText = Label(row, "Rank");
      info->nameText = Label(row, "Name");
      info->cityText = Label(row, "City");
      info->currentLevelText = Label(row, "Level");
      // The order of this vector decides which entry a row shows. It stays as it is when the
      // animation changes the sibling order, so Row(2) keeps meaning the player's row.
      ranking->rankingListInfos.push_back(info);
    }
    world.Tick(kFrame);
  }
  ~RankingList() { LocalizationManager::Reset(); }

  Text* Label(GameObject* row, const char* name) {
    return world.CreateObject(name, &row->transform())->AddComponent<Text>();
  }
  RankingListInfo& Row(int i) const { return *ranking->rankingListInfos[i]; }
  float RowY(int i) const { return Row(i).gameObject().GetComponent<RectTransform>()->anchoredPosition().y; }
  // Adding 0.5 rounds to the nearest frame. 0.3 s comes to 18 frames even when the float division
  // lands just under 18, where a plain cast would give 17.
  void Advance(float seconds) { world.RunFrames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }

  // Declared before the world and therefore destroyed after it, so messages logged while the world
  // is torn down still have a capture to go to.
  LogCapture log;
  World world;
  RankingListManager* ranking = nullptr;
};

// Gives the position in the table, which is also the number in the English text ("N29"), or -1 for
// a name that is not listed.
int NameIndex(const std::string& name) {
  const auto& names = RankingListManager::possibleNames;
  auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// ---------------------------------------------------------------- the tables

TEST(RankingTables, HoldTheListedCitiesAndNames) {
  const auto& citys = RankingListManager::citys;
  const auto& names = RankingListManager::possibleNames;
  EXPECT_EQ(citys.size(), 70u);
  EXPECT_EQ(names.size(), 41u);
  EXPECT_EQ(citys[0], "厦门");
  EXPECT_EQ(citys[25], "鄂尔多斯");
  EXPECT_EQ(citys[40], "秦州");
  EXPECT_EQ(citys[41], "杨州");
  EXPECT_EQ(citys[69], "龙岩");
  EXPECT_EQ(names[0], "Nessa");
  EXPECT_EQ(names[27], "盖亚~");
  // One text stands in both tables. A lookup by text alone could not tell the city from the name,
  // so the language table keeps them under separate keys, City/52 and RankName/29.
  EXPECT_EQ(names[29], citys[52]);
  EXPECT_EQ(names[37], "79号");
  EXPECT_EQ(names[40], "Kun");
  // A set drops duplicates, so equal sizes prove that no entry occurs twice. Drawing unique names
  // relies on this: a repeated name would make the usable supply smaller than the table.
  EXPECT_EQ(std::set<std::string_view>(citys.begin(), citys.end()).size(), 70u);
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 41u);
}

// ---------------------------------------------------------------- building the list

TEST(RankingListBuild, LevelTenMatchesTheWorkedExample) {
  RankingList list;
  list.ranking->ShowRankingList(10);
  const std::vector<RankingEntry>& shown = list.ranking->rankingList;
  ASSERT_EQ(shown.size(), 7u);
  // Row by row these are the level asked for plus 1, 0, -1, -2, -3, -5 and -7. The player is in
  // the third row and is shown one level below the level asked for, here 9.
  const int levels[] = {11, 10, 9, 8, 7, 5, 3};
  const char* cities[] = {"宁波", "青岛", "天津", "重庆", "常州", "武汉", "福州"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].rank, 70499 + i);
    EXPECT_EQ(shown[i].level, levels[i]);
    EXPECT_EQ(shown[i].city, cities[i]);
    EXPECT_EQ(list.Row(i).rankingListText->text, std::to_string(70499 + i));
    EXPECT_EQ(list.Row(i).currentLevelText->text, std::to_string(levels[i]));
    EXPECT_EQ(list.Row(i).cityText->text, cities[i]);
    EXPECT_EQ(list.Row(i).nameText->text, shown[i].name);
  }
  EXPECT_EQ(shown[2].name, "我");
}

TEST(RankingListBuild, EveryLevelGivesAWellFormedList) {
  struct Case {
    int level;
    int playerRank;
  };
  // The expected ranks fit 7000000 divided by the squared level, rounded down, plus 501. Level 3
  // gives 777777 + 501 = 778278. From level 2646 on the quotient is 0 and the rank stays at 501.
  // The last case also guards the arithmetic, since 100000 squared does not fit in 32 bits.
  const Case cases[] = {{1, 7000501}, {2, 1750501}, {3, 778278}, {7, 143358}, {10, 70501},   {72, 1851},
                        {73, 1814},   {100, 1201},  {2645, 502}, {2646, 501}, {3000, 501}, {100000, 501}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Seeding with the level varies the random names from case to case while each case stays
    // repeatable.
    RankingList list(7, static_cast<uint64_t>(c.level));
    const std::vector<RankingEntry> entries = list.ranking->BuildRankingList(c.level);
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[2].rank, c.playerRank);
    EXPECT_EQ(entries[2].name, "我");
    EXPECT_EQ(entries[2].level, std::max(c.level - 1, 0));
    std::set<std::string> names;
    // How many levels each row lies behind the level asked for; -1 means one ahead. Results below
    // 0 are raised to 0.
    const int behind[] = {-1, 0, 1, 2, 3, 5, 7};
    for (int i = 0; i < 7; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(entries[i].rank, c.playerRank - 2 + i);
      EXPECT_EQ(entries[i].level, std::max(c.level - behind[i], 0));
      // The city follows from the row's own level: two less, not below 0, wrapped at the 70
      // cities. For level 72 the first row has level 73, and 71 % 70 picks city 1.
      EXPECT_EQ(entries[i].city, RankingListManager::citys[std::max(entries[i].level - 2, 0) % 70]);
      if (i == 2) continue;
      EXPECT_GE(NameIndex(entries[i].name), 0) << entries[i].name;
      names.insert(entries[i].name);
    }
    EXPECT_EQ(names.size(), 6u) << "no name twice, none is 我";
  }
}

TEST(RankingListBuild, LevelOneShowsLevelZeroAndXiamenBelowThePlayer) {
  RankingList list;
  const std::vector<RankingEntry> entries = list.ranking->BuildRankingList(1);
  EXPECT_EQ(entries[0].level, 2);
  EXPECT_EQ(entries[1].level, 1);
  // The player's level 1 - 1 is already 0, and the rows below would go negative without the lower
  // bound. Levels 0, 1 and 2 all lead to city 0, so the whole list shows one city.
  for (int i = 2; i < 7; ++i) EXPECT_EQ(entries[i].level, 0) << i;
  for (const RankingEntry& entry : entries) EXPECT_EQ(entry.city, "厦门");
}

TEST(RankingListBuild, ALevelBelowOneIsShownAsLevelOne) {
  RankingList list;
  list.ranking->ShowRankingList(0);
  EXPECT_TRUE(list.log.Contains("排行榜关卡号无效", LogLevel::Warning));
  ASSERT_EQ(list.ranking->rankingList.size(), 7u);
  // 7000501 is the rank for level 1, so the invalid level was replaced and not merely reported.
  EXPECT_EQ(list.ranking->rankingList[2].rank, 7000501);
}

TEST(RankingListBuild, ThePanelsRowsSetTheLength) {
  {
    // With two rows the list ends before the third place, which is the player's. The ranks are
    // still counted from the player's 70501, so the second row has 70500.
    RankingList two(2);
    two.ranking->ShowRankingList(10);
    ASSERT_EQ(two.ranking->rankingList.size(), 2u);
    EXPECT_EQ(two.ranking->rankingList[1].rank, 70500);
    for (const RankingEntry& entry : two.ranking->rankingList) EXPECT_NE(entry.name, "我");
    EXPECT_EQ(two.ranking->risingRow(), nullptr) << "no player row, no animation";
  }
  {
    // One name per row besides the player: 42 rows use every name once.
    RankingList full(42);
    full.ranking->ShowRankingList(10);
    std::set<std::string> names;
    for (const RankingEntry& entry : full.ranking->rankingList) names.insert(entry.name);
    EXPECT_EQ(names.size(), 42u);
    // Far down the list the distance to the player exceeds level 10, so the lower bound of 0
    // applies here too.
    EXPECT_EQ(full.ranking->rankingList.back().level, 0);
    EXPECT_FALSE(full.log.Contains("", LogLevel::Error));
  }
}

TEST(RankingListBuild, UniqueNamesRunOutWithAnErrorInsteadOfLooping) {
  RankingList list;
  std::set<std::string> used;
  // Marks every name but the last as used, so the random pick has a single possible result and can
  // be compared exactly.
  for (int i = 0; i < 40; ++i) used.insert(std::string(RankingListManager::possibleNames[i]));
  EXPECT_EQ(list.ranking->GetUniqueRandomName(used), "Kun");
  // The picker adds its choice to the set itself. Callers pass the same set again and must not
  // insert the name on their own.
  EXPECT_EQ(used.size(), 41u);
  EXPECT_EQ(list.ranking->GetUniqueRandomName(used), "");
  EXPECT_TRUE(list.log.Contains("排行榜名字已用完", LogLevel::Error));
}

// ---------------------------------------------------------------- the rows

TEST(RankingListRows, RowsBeyondAShortListKeepTheirTexts) {
  RankingList list;
  list.ranking->ShowRankingList(10);
  const std::string kept = list.Row(5).nameText->text;
  // Calls the row update directly with fewer entries than rows. Only rows 0 and 1 are written; the
  // others keep what level 10 put there, such as the player's 70501 in row 2.
  list.ranking->UpdateRankingUI({{1, "Moon", "北京", 20}, {2, "Kun", "上海", 19}});
  EXPECT_EQ(list.Row(0).nameText->text, "Moon");
  EXPECT_EQ(list.Row(1).cityText->text, "上海");
  EXPECT_EQ(list.Row(1).rankingListText->text, "2");
  EXPECT_EQ(list.Row(5).nameText->text, kept);
  EXPECT_EQ(list.Row(2).rankingListText->text, "70501");
}

TEST(RankingListRows, RowsShowTheTablesThroughTheLanguageTable) {
  RankingList list;
  LocalizationManager::GetInstance().setLang("en");
  list.ranking->ShowRankingList(10);
  const std::vector<RankingEntry>& shown = list.ranking->rankingList;
  EXPECT_EQ(list.Row(0).cityText->text, "C9");
  EXPECT_EQ(list.Row(6).cityText->text, "C1");
  EXPECT_EQ(list.Row(2).nameText->text, "Me");
  // The random name is found through its table index. That works because the entry still holds the
  // table text while the label shows the translation.
  EXPECT_EQ(list.Row(0).nameText->text, "N" + std::to_string(NameIndex(shown[0].name)));
  EXPECT_EQ(shown[0].city, "宁波") << "the entries keep the table texts";

  LocalizationManager::GetInstance().setLang("zh");
  // The rows are read one frame after the switch, without showing the list again.
  list.Advance(kFrame);
  EXPECT_EQ(list.Row(0).cityText->text, "宁波") << "a language switch rewrites the rows";
  EXPECT_EQ(list.Row(2).nameText->text, "我");
}

// ---------------------------------------------------------------- the animation

TEST(RankingListRows, ScrollPositionBringsARowIntoView) {
  RankingList list;  // 770 of content in a 520 viewport: 250 hidden
  struct Case {
    float targetY;
    float position;
  } cases[] = {{0, 1}, {-125, 0.5f}, {-250, 0}, {-400, 0}, {50, 1}};
  for (const Case& c : cases) EXPECT_NEAR(list.ranking->CalculateScrollPosition(c.targetY), c.position, 1e-5f) << c.targetY;

  // Three rows are 330 high in a viewport of 520, so there is no hidden part to divide by, and the
  // answer is the top position.
  RankingList roomy(3);  // everything in view
  EXPECT_FLOAT_EQ(roomy.ranking->CalculateScrollPosition(-110), 1);
}

TEST(RankingListRows, ThePlayersRowRisesIntoPlaceOnRealTimeWhileTheListScrolls) {
  RankingList list;
  list.world.time().timeScale = 0;  // the loss panel opens paused
  ScrollRect* scroll = list.ranking->scrollRect;
  scroll->SetVerticalNormalizedPosition(1);
  const float home = list.RowY(2);
  // Row 2 rests at -220, so the scroll should end at 1 - 220 / 250 = 0.12.
  const float scrollEnd = list.ranking->CalculateScrollPosition(home);
  Transform& row = list.Row(2).transform();

  list.ranking->ShowRankingList(10);
  // The rise starts at half the height of all rows, -385, which is 165 below the row's resting
  // place.
  EXPECT_FLOAT_EQ(list.RowY(2), -0.5f * 7 * kRowHeight);
  EXPECT_EQ(row.GetSiblingIndex(), row.parent()->childCount() - 1) << "drawn above the others";
  EXPECT_EQ(list.ranking->risingRow(), &list.Row(2));

  list.Advance(0.3f);
  EXPECT_NEAR(row.localScale().x, 1.15f, 1e-3f);
  list.Advance(1.2f);
  const float midway = list.RowY(2);
  EXPECT_GT(midway, -0.5f * 7 * kRowHeight);
  EXPECT_LT(midway, home);
  EXPECT_GT(scroll->verticalNormalizedPosition(), 0);
  // The scroll began at 1 but is now below its goal of 0.12. It therefore goes to the lower end
  // first and climbs from there together with the row.
  EXPECT_LT(scroll->verticalNormalizedPosition(), scrollEnd);

  list.Advance(1.6f);  // 3.1 s: the rise is over, the row settles back
  EXPECT_NEAR(list.RowY(2), home, 0.5f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), scrollEnd, 1e-3f);
  list.Advance(0.2f);
  EXPECT_FLOAT_EQ(list.RowY(2), home);
  EXPECT_EQ(row.localScale(), Vector3(1));
  EXPECT_EQ(list.ranking->risingRow(), nullptr);
  // Checks every row, since the animation must leave the neighbours and the spacing as they were.
  for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(list.RowY(i), -i * kRowHeight) << i;
}

TEST(RankingListRows, ShowingAgainMidRiseStartsFromTheRowsPlace) {
  RankingList list;
  const float home = list.RowY(2);
  list.ranking->ShowRankingList(10);
  list.Advance(1);
  // The first rise is still running and row 2 is away from its resting place. Taking its current
  // position as the new goal would leave it there for good, so the original place has to survive
  // the restart.
  list.ranking->ShowRankingList(20);
  EXPECT_FLOAT_EQ(list.RowY(2), -0.5f * 7 * kRowHeight);
  list.Advance(3.5f);
  EXPECT_FLOAT_EQ(list.RowY(2), home);
  EXPECT_EQ(list.Row(2).transform().localScale(), Vector3(1));
}

TEST(RankingListRows, DestroyingTheListMidRiseIsSafe) {
  RankingList list;
  list.ranking->ShowRankingList(10);
  list.Advance(1);
  list.world.Destroy(&list.ranking->gameObject());
  // Four seconds outlast the rest of the rise. An animation step that was not cancelled would
  // reach for the destroyed row within this time.
  list.Advance(4);
  EXPECT_FALSE(list.log.Contains("", LogLevel::Error));
}

// ---------------------------------------------------------------- the level scene

TEST(RankingScene, TheLossPanelShowsTheListForTheLevelLost) {
  scenetest::GameScene scene;
  ASSERT_TRUE(scene.loaded);
  // Only load errors that mention the ranking count here, so trouble in another part of the scene
  // does not fail this test.
  EXPECT_EQ(scene.loadErrors.find("Ranking"), std::string::npos) << scene.loadErrors;
  auto* ranking = scene.world.FindObjectOfType<RankingListManager>(true);
  ASSERT_NE(ranking, nullptr);
  GameObject* panels = scene.world.Find("Panels");
  ASSERT_NE(panels, nullptr);
  Transform* losePanel = panels->transform().Find("LosePanel");
  ASSERT_NE(losePanel, nullptr);
  // As a child of the loss panel the list is shown and hidden with it.
  EXPECT_TRUE(ranking->transform().IsChildOf(*losePanel));
  EXPECT_NE(ranking->scrollRect, nullptr);
  EXPECT_NE(ranking->contentPanel, nullptr);
  ASSERT_EQ(ranking->rankingListInfos.size(), 7u);
  for (RankingListInfo* row : ranking->rankingListInfos) {
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->rankingListText, nullptr);
    EXPECT_NE(row->nameText, nullptr);
    EXPECT_NE(row->cityText, nullptr);
    EXPECT_NE(row->currentLevelText, nullptr);
  }

  ASSERT_NE(GameOverManager::instance, nullptr);
  // The level has to be set before Lose, which builds the list from the current level. Level 10
  // gives the player rank 70501 and shows level 9.
  scene.game->SetCurrentLevel(10);
  GameOverManager::instance->Lose(true);
  ASSERT_EQ(ranking->rankingList.size(), 7u);
  EXPECT_EQ(ranking->rankingList[2].rank, 70501);
  EXPECT_EQ(ranking->rankingListInfos[2]->rankingListText->text, "70501");
  EXPECT_EQ(ranking->rankingListInfos[2]->currentLevelText->text, "9");
  scene.Advance(3.5f);
  EXPECT_EQ(ranking->risingRow(), nullptr) << "the rise ends while the level is paused";
}

}  // namespace
}  // namespace curb
