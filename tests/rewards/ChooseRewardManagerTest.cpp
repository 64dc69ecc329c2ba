// The reward cards: the tier draw, the catalogue of effects by position, the
// card widgets, confirming one card, and the queue that carries out the
// deferred effects during the next level.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "economy/PlayerPrefsManager.h"
#include "economy/PropManager.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "screens/GameUIManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"
#include "rewards/ChooseRewardManager.h"
#include "rewards/RewardPanel.h"
#include "tests/run/LevelFixture.h"

namespace curb {
namespace {

using playtest::kFrame;
using playtest::LevelFixture;

// Exercises the reward cards from the bare tier function up to a confirmed card acting in the next
// level. The fixture fills the manager's card list and ticks once, which attaches the effects by
// position, so tests address a card by its index. An effect is then called straight from the list,
// or goes through rewardQueue, filled by hand or by WinWith, a toggle click and
// OnConfirmSelection. Effects that wait for a vehicle go on when Arrive raises the parked event;
// currentRewardExecuted and rewardQueueRunning show when they are through.
constexpr VisitorType R = VisitorType::Red;
constexpr VisitorType B = VisitorType::Blue;

using T = RewardType;

// Leaves the effect unset: the manager attaches it by the card's position in the list, not by type
// or tier.
RewardInfo MakeCard(RewardType type, RewardLevel level) {
  RewardInfo card;
  card.rewardType = type;
  card.rewardLevel = level;
  return card;
}

// The card list as the level scene lays it out, plus one card past the
// effect positions.
std::vector<RewardInfo> SceneCards() {
  // The order of the groups fixes the positions: group index times three plus tier. KingOfLuck is
  // group 6, so its top card is 6 * 3 + 2 = 20, which is kLuckTop. Moving a type here shifts the
  // cards and breaks the constants below.
  const RewardType groups[] = {T::VisitorRefresh,   T::VehicleRefresh,   T::VIP,        T::SuperReinforcement,
                               T::QueueCuttingMoment, T::EfficiencyIsKing, T::KingOfLuck, T::Manipulator};
  std::vector<RewardInfo> cards;
  for (RewardType type : groups)
    for (int tier = 0; tier < 3; ++tier) cards.push_back(MakeCard(type, static_cast<RewardLevel>(tier)));
  // These two stand outside the groups of three, at 24 and 25. The first gets an effect and the
  // second none, which gives the tests a card that cannot be applied.
  cards.push_back(MakeCard(T::TopCourtesy, RewardLevel::Higher));
  cards.push_back(MakeCard(T::GatherAClique, RewardLevel::Base));
  // Descriptions are localization keys built from the position. Only Reward/6/Desc is in the
  // fixture's table, so the test that reads a description does it on kVipOne.
  for (size_t i = 0; i < cards.size(); ++i) cards[i].description = "Reward/" + std::to_string(i) + "/Desc";
  return cards;
}

// Positions in SceneCards. The number word in a name is the strength of the effect, not the tier:
// 10 is a second tier card (3 * 3 + 1) that asks for three lifts, 12 a first tier card (4 * 3 + 0)
// that serves two arrivals.
constexpr int kVipOne = 6;
constexpr int kSuperReinforcementThree = 10;
constexpr int kQueueCuttingTwo = 12;
constexpr int kEfficiencyThree = 15;
constexpr int kLuckTop = 20;
constexpr int kManipulatorTop = 23;
constexpr int kTopCourtesy = 24;
constexpr int kWithoutEffect = 25;

// The level fixture with a profile, the props, the reward banner, prop
// count texts on the display, and the reward manager with three card widgets
// in one toggle group. Texts come from a small table of the keys used here.
class RewardTest : public ::testing::Test, public LevelFixture {
 protected:
  RewardTest() {
    LocalizationSetup setup;
    setup.language = "zh";
    LocalizationManager::Configure(setup);
    // The table is one object for the whole process, so it is loaded for each test and reset in
    // the destructor. The RewardType keys end in the type's number: 5 is the VIP title, 8 the
    // queue cutting one.
    LocalizationManager::GetInstance().Load(
        "Popup/PickAtLeastOneReward=必须最少选中一个效果奖励=Pick at least one reward\n"
        "Tips/RewardInProgress={0}功能正在进行中...={0} in effect...\n"
        "RewardType/5=VIP=VIP\nRewardType/8=插队时刻=Cut the Line\n"
        "Reward/6/Desc=获得1个VIP车位道具=Get 1 VIP Space\n",
        "test");
    world.SetStore(store.get());
    tips->vipSpotParkingUsePanel = Panel("VipUse");
    tips->currentRewardPanel = Panel("RewardBanner");
    tips->currentRewardText = world.CreateObject("BannerText", &tips->currentRewardPanel->transform())->AddComponent<Text>();
    for (PropButton* prop : {&hud->visitorRefreshPanel, &hud->vehicleRefreshPanel, &hud->vipParckingPanel})
      prop->propNumText = world.CreateObject("PropNum", &hud->transform())->AddComponent<Text>();
    world.FindObjectOfType<VisitorSpawnManager>()->visitorPrefab = visitorTemplate;

    // The list, backgrounds and widgets are set after AddComponent, so everything is built inside
    // one construction block. The list has to be complete before the first tick, because the
    // effects go to the cards it holds then.
    world.BeginConstruction();
    profile = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
    props = world.CreateObject("Props")->AddComponent<PropManager>();
    rewards = world.CreateObject("Rewards")->AddComponent<ChooseRewardManager>();
    rewards->allRewards = SceneCards();
    rewards->baseBG = "BaseCard";
    rewards->higherBG = "HigherCard";
    rewards->topLevelBG = "TopCard";
    GameObject* row = world.CreateObject("Cards");
    group = row->AddComponent<ToggleGroup>();
    // Lets the group stand with no card on, the state before the player's first pick.
    group->allowSwitchOff = true;
    for (int i = 0; i < 3; ++i) rewards->rewardPanels.push_back(Card(row, i));
    world.EndConstruction();
    end->chooseRewardManager = rewards;
    world.Tick(kFrame);  // the effects are attached at start
    // Drops what the setup logged, so log checks see the test's own lines.
    log.Clear();
  }
  ~RewardTest() override { LocalizationManager::Reset(); }

  // Builds one card widget by hand; group has to exist already. Background and toggle sit on the
  // card object itself, the rest on child objects. Sharing one toggle group is what turns a card
  // off when another is picked.
  RewardPanel* Card(GameObject* row, int i) {
    GameObject* card = world.CreateObject("Card" + std::to_string(i), &row->transform());
    auto* panel = card->AddComponent<RewardPanel>();
    panel->rewardBG = card->AddComponent<Image>();
    panel->toggle = card->AddComponent<Toggle>();
    panel->toggle->SetGroup(group);
    panel->titleText = world.CreateObject("Title", &card->transform())->AddComponent<Text>();
    panel->rewardInfoText = world.CreateObject("Info", &card->transform())->AddComponent<Text>();
    panel->rewardIcon = world.CreateObject("Icon", &card->transform())->AddComponent<Image>();
    panel->mask = world.CreateObject("Mask", &card->transform());
    panel->selectBG = world.CreateObject("SelectBG", &card->transform());
    return panel;
  }

  // Neither this nor At checks its index: widgets run from 0 to 2, positions from 0 to 25.
  RewardPanel* CardAt(int i) const { return rewards->rewardPanels[static_cast<size_t>(i)]; }
  const RewardInfo& At(int position) const { return rewards->allRewards[static_cast<size_t>(position)]; }

  // The win panel open with the cards at these positions on its widgets.
  void WinWith(std::initializer_list<int> positions) {
    // Init comes after Win, so the widgets end up with the cards named here whatever Win put on
    // them. There is room for three positions at most.
    end->Win(true);
    int i = 0;
    for (int position : positions) CardAt(i++)->Init(At(position));
  }

  // What a vehicle tells as it reaches its slot; an effect may be waiting for it.
  void Arrive(CarController* car) {
    // Raising the event only announces the arrival; the tick after it gives a waiting effect its
    // turn to act. The same car may be announced twice and then counts as two arrivals.
    PlayContext::Of(world).vehicleParked.Raise(car);
    world.Tick(kFrame);
  }

  // Counts over the whole list of shown messages, which keeps growing, so callers compare with the
  // count taken before their action.
  int Shown(const std::string& key) const {
    const std::vector<std::string>& shown = popups->shownMessages();
    return static_cast<int>(std::count(shown.begin(), shown.end(), Localize(key)));
  }

  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  PlayerPrefsManager* profile = nullptr;
  PropManager* props = nullptr;
  ChooseRewardManager* rewards = nullptr;
  ToggleGroup* group = nullptr;
};

// ---------------------------------------------------------------- the draw

TEST(RewardDrawTier, ADrawBelowTheTopChanceIsTopBelowTheHigherChanceAdvancedElseBasic) {
  struct Case {
    float r, higher, top;
    RewardLevel tier;
  };
  // The tiers share one scale, with the higher chance counted from 0 and including the top one: at
  // 18 and 3, a draw below 3 is top, from 3 to below 18 advanced, the rest basic. Both limits are
  // exclusive, so 3.0 is no longer top and a top chance of 0 yields no top card even for a draw of
  // 0.
  const Case cases[] = {
      {2.9f, 18, 3, RewardLevel::TopLevel}, {3.0f, 18, 3, RewardLevel::Higher}, {17.99f, 18, 3, RewardLevel::Higher},
      {18.0f, 18, 3, RewardLevel::Base},    {0, 18, 0, RewardLevel::Higher},     {99.99f, 100, 40, RewardLevel::Higher},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseRewardManager::DrawTier(c.r, c.higher, c.top), c.tier) << c.r << " " << c.higher << " " << c.top;
}

TEST_F(RewardTest, EveryDrawShowsThreeTypesAndFullLuckLeavesNoBasicCard) {
  // Collected over all 300 draws, 900 cards, because a top card is too rare at the starting chance
  // of 3 to be expected in a single draw.
  std::set<RewardLevel> tiersSeen;
  for (int draw = 0; draw < 300; ++draw) {
    const std::vector<RewardInfo> cards = rewards->GetRandomRewards(3);
    ASSERT_EQ(cards.size(), 3u);
    std::set<RewardType> types;
    for (const RewardInfo& card : cards) {
      types.insert(card.rewardType);
      tiersSeen.insert(card.rewardLevel);
    }
    // The set drops duplicates, so a size of three means no type was drawn twice.
    EXPECT_EQ(types.size(), 3u);
  }
  EXPECT_EQ(tiersSeen.size(), 3u);

  // The caps are 100 and 40. With the higher chance at 100 no draw is left for the basic tier.
  rewards->higherProbability = ChooseRewardManager::constMaxHigherProbability;
  rewards->topLevelProbability = ChooseRewardManager::constMaxTopLevelProbability;
  for (int draw = 0; draw < 300; ++draw)
    for (const RewardInfo& card : rewards->GetRandomRewards(3)) EXPECT_NE(card.rewardLevel, RewardLevel::Base);
}

TEST_F(RewardTest, AListThatCannotFillTheDrawGivesWhatItHasAndSaysSo) {
  struct Case {
    const char* name;
    std::vector<RewardInfo> cards;
    float higher;
    size_t drawn;
  };
  // A type is used once per draw, so three cards of two types give two. With the higher chance at
  // 100 basic cards match no drawn tier and the result is empty; the draw has to end there instead
  // of searching on.
  const Case cases[] = {
      {"two types only",
       {MakeCard(T::VIP, RewardLevel::Base), MakeCard(T::VIP, RewardLevel::Higher), MakeCard(T::KingOfLuck, RewardLevel::Base)},
       18,
       2},
      {"only basic cards once every draw is advanced or top",
       {MakeCard(T::VIP, RewardLevel::Base), MakeCard(T::KingOfLuck, RewardLevel::Base)},
       100,
       0},
      {"no cards", {}, 18, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    rewards->allRewards = c.cards;
    rewards->higherProbability = c.higher;
    EXPECT_EQ(rewards->GetRandomRewards(3).size(), c.drawn);
    // The warning belongs to a list that has cards but too few that fit. An empty list gives an
    // empty draw silently.
    EXPECT_EQ(log.Contains("奖励卡牌不足", LogLevel::Warning), !c.cards.empty());
  }
}

// ---------------------------------------------------------------- the catalogue

TEST_F(RewardTest, EachPositionCarriesItsEffectWithItsStrength) {
  // The measure is read before and after the effect and only the difference is compared, so prop
  // counts may go on growing from case to case.
  struct Case {
    int position;
    std::function<float()> measure;
    float change;
  };
  auto visitorProps = [this] { return static_cast<float>(profile->visitorRefreshNum()); };
  auto vehicleProps = [this] { return static_cast<float>(profile->vehicleRefreshNum()); };
  auto vipProps = [this] { return static_cast<float>(profile->vipParckingNum()); };
  auto fewerVehicles = [this] { return static_cast<float>(rewards->reduceNumberOfVehicles); };
  auto higher = [this] { return rewards->higherProbability; };
  auto top = [this] { return rewards->topLevelProbability; };
  auto freeUse = [this] { return rewards->zeroConsumption; };
  // Cards 18 to 20 appear twice because luck raises both chances. Positions 9 to 14 are left out,
  // as their effects wait for a choice or an arrival; 24 has its own test below.
  const Case cases[] = {
      {0, visitorProps, 1},  {1, visitorProps, 2},  {2, visitorProps, 3},  {3, vehicleProps, 1},  {4, vehicleProps, 2},
      {5, vehicleProps, 3},  {6, vipProps, 1},      {7, vipProps, 2},      {8, vipProps, 3},      {15, fewerVehicles, 3},
      {16, fewerVehicles, 4}, {17, fewerVehicles, 5}, {18, higher, 8},      {18, top, 3},          {19, higher, 14},
      {19, top, 5},          {20, higher, 19},      {20, top, 7},          {21, freeUse, 3},      {22, freeUse, 5},
      {23, freeUse, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // Puts the chances, the free use and the done flag back first, so a case doesn't build on the
    // one before and a true flag afterwards comes from this very effect.
    rewards->higherProbability = ChooseRewardManager::constHigherProbability;
    rewards->topLevelProbability = ChooseRewardManager::constTopLevelProbability;
    rewards->zeroConsumption = 0;
    rewards->currentRewardExecuted = false;
    const float before = c.measure();
    // Fatal on purpose: an unset effect must end the test before the next line calls it.
    ASSERT_TRUE(At(c.position).effect);
    At(c.position).effect();
    EXPECT_FLOAT_EQ(c.measure() - before, c.change);
    // The fleet cards act before the next level is built and never wait in the queue.
    EXPECT_EQ(rewards->currentRewardExecuted, c.position < 15 || c.position > 17);
  }
  EXPECT_FALSE(At(kWithoutEffect).effect);
}

// The display is the one to show a prop card's gift: "+n" rises from that
// prop's count, and from no other.
TEST_F(RewardTest, APropCardFloatsItsNumberFromThatPropsCountAlone) {
  // The fixture sets no template for floating texts. This one needs the Text component, since that
  // is where the lambda below reads the number.
  popups->floatingTextTemplate = world.templates().Add({"FloatText", [](GameObject& root) {
                                                          root.AddComponent<RectTransform>();
                                                          root.AddComponent<Text>();
                                                        }});
  // The floating texts now showing over the count of `kind`.
  auto floats = [this](PropKind kind) {
    // Looks through the children of the count text and skips inactive ones, so a finished text
    // that is merely hidden does not count as showing.
    std::vector<std::string> shown;
    Transform& count = hud->PropPanel(kind).propNumText->transform();
    for (int i = 0; i < count.childCount(); ++i)
      if (const Text* text = count.GetChild(i)->gameObject().GetComponent<Text>();
          text && count.GetChild(i)->gameObject().activeInHierarchy())
        shown.push_back(text->text);
    return shown;
  };
  struct Case {
    int position;
    PropKind kind;
    const char* floated;
  };
  const Case cases[] = {{0, PropKind::VisitorRefresh, "+1"}, {4, PropKind::VehicleRefresh, "+2"},
                        {8, PropKind::VipParcking, "+3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    At(c.position).effect();
    // Checks all props for each card: the right count must carry exactly one text, and a text over
    // another count fails as well.
    for (const PropInfo& prop : kProps) {
      EXPECT_EQ(floats(prop.kind), prop.kind == c.kind ? std::vector<std::string>{c.floated} : std::vector<std::string>{});
      if (prop.kind == c.kind) {
        EXPECT_EQ(hud->PropPanel(prop.kind).propNumText->text, std::to_string(profile->propNum(prop.kind)));
      }
    }
    Advance(PopupTextManager::kFloatSeconds + 0.1f);  // gone before the next case
  }
}

// A second world made later holds the current context; a card still pays
// into the profile of its own world.
TEST_F(RewardTest, APropCardPaysIntoItsOwnWorldsProfileWhileAnotherWorldLives) {
  World other;
  auto* otherProfile = other.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
  // Without this the test would prove nothing: an effect that used the current instance would only
  // be caught if that instance is the other world's profile.
  ASSERT_EQ(PlayerPrefsManager::instance.get(), otherProfile) << "the later world is the current one";
  At(kVipOne).effect();
  EXPECT_EQ(profile->vipParckingNum(), 1);
  EXPECT_EQ(otherProfile->vipParckingNum(), 0);
}

TEST_F(RewardTest, LuckAndFreeUseGrowUpToTheirLimits) {
  // Each top luck card adds 19 and 7 to the starting 18 and 3. The fifth would bring the higher
  // chance to 113, held at 100; the sixth would bring the top chance to 45, held at 40.
  const float higher[] = {37, 56, 75, 94, 100, 100};
  const float top[] = {10, 17, 24, 31, 38, 40};
  for (int card = 0; card < 6; ++card) {
    At(kLuckTop).effect();
    EXPECT_FLOAT_EQ(rewards->higherProbability, higher[card]) << "card " << card + 1;
    EXPECT_FLOAT_EQ(rewards->topLevelProbability, top[card]) << "card " << card + 1;
  }
  // Eight cards of 7 would make 56; the limit holds it at 50.
  for (int card = 0; card < 8; ++card) At(kManipulatorTop).effect();
  EXPECT_FLOAT_EQ(rewards->zeroConsumption, 50);
}

TEST_F(RewardTest, TopCourtesyOpensTheNextLockedSlotAndReportsDoneEvenWithNoneLeft) {
  SpotParking* first = slots->spotParkings[Video1];
  SpotParking* second = slots->spotParkings[Video2];
  At(kTopCourtesy).effect();
  EXPECT_TRUE(first->isUnlocked);
  EXPECT_FALSE(second->isUnlocked);

  // Opens the second slot by hand, so the card finds nothing to open. It must still set the flag,
  // cleared here first, or a queue would wait for it without end.
  second->UnLockSpotParking();
  rewards->currentRewardExecuted = false;
  At(kTopCourtesy).effect();
  EXPECT_TRUE(rewards->currentRewardExecuted);
}

// ---------------------------------------------------------------- the card widgets

TEST_F(RewardTest, ACardShowsItsTextsAndTierAndFadesInOnRealTime) {
  // One card of each tier, for the three backgrounds: 6 is basic, 10 advanced and 12 + 2 = 14 top.
  WinWith({kVipOne, kSuperReinforcementThree, kQueueCuttingTwo + 2});
  EXPECT_EQ(world.time().timeScale, 0) << "the win panel pauses the level";
  EXPECT_EQ(CardAt(0)->titleText->text, "VIP");
  EXPECT_EQ(CardAt(0)->rewardInfoText->text, "获得1个VIP车位道具");
  EXPECT_EQ(CardAt(0)->rewardBG->sprite, "BaseCard");
  EXPECT_EQ(CardAt(1)->rewardBG->sprite, "HigherCard");
  EXPECT_EQ(CardAt(2)->rewardBG->sprite, "TopCard");
  auto* fade = CardAt(0)->gameObject().GetComponent<CanvasGroup>();
  EXPECT_FLOAT_EQ(fade->alpha(), 0);
  EXPECT_FLOAT_EQ(CardAt(0)->transform().localScale().x, RewardPanel::kRefreshStartScale);
  // The level is paused with a time scale of 0, so the fade can only finish within these 0.6
  // seconds if it ignores that scale.
  Advance(0.6f);
  EXPECT_FLOAT_EQ(fade->alpha(), 1);
  EXPECT_FLOAT_EQ(CardAt(0)->transform().localScale().x, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(CardAt(i)->mask->activeSelf());
    EXPECT_FALSE(CardAt(i)->selectBG->activeSelf());
  }
}

TEST_F(RewardTest, PickingACardHighlightsItDimsTheOthersAndKeepsOnePicked) {
  WinWith({kVipOne, kLuckTop, kManipulatorTop});
  CardAt(1)->toggle->Click();
  EXPECT_TRUE(CardAt(1)->selectBG->activeSelf());
  EXPECT_FALSE(CardAt(1)->mask->activeSelf());
  EXPECT_TRUE(CardAt(0)->mask->activeSelf());
  EXPECT_TRUE(CardAt(2)->mask->activeSelf());

  // Clicking a toggle that is on would normally switch it off; after the first pick the group must
  // refuse that, so a confirm always finds a card.
  CardAt(1)->toggle->Click();
  EXPECT_TRUE(CardAt(1)->toggle->isOn()) << "a picked card can be changed but not taken back";

  CardAt(2)->toggle->Click();
  EXPECT_FALSE(CardAt(1)->toggle->isOn());
  EXPECT_TRUE(CardAt(1)->mask->activeSelf());
  EXPECT_FALSE(CardAt(1)->selectBG->activeSelf());
  EXPECT_TRUE(CardAt(2)->selectBG->activeSelf());

  // New cards start unpicked again.
  rewards->RefreshReward();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(CardAt(i)->toggle->isOn());
  // Unless the refresh allows an empty group again, the new cards could not all start switched
  // off.
  EXPECT_TRUE(group->allowSwitchOff);
}

// ---------------------------------------------------------------- confirming

TEST_F(RewardTest, ConfirmingWithoutAnApplicableCardShowsThePopupAndStays) {
  struct Case {
    const char* name;
    int picked;  // -1: none
  };
  // The picked number is a widget index, not a position: widget 2 holds kWithoutEffect. Both cases
  // must end alike, with one new popup, the panel open, the level unchanged and nothing queued.
  for (const Case& c : {Case{"nothing picked", -1}, Case{"a card without effect", 2}}) {
    SCOPED_TRACE(c.name);
    WinWith({kVipOne, kLuckTop, kWithoutEffect});
    if (c.picked >= 0) CardAt(c.picked)->toggle->Click();
    const int shown = Shown("Popup/PickAtLeastOneReward");
    rewards->OnConfirmSelection();
    EXPECT_EQ(Shown("Popup/PickAtLeastOneReward"), shown + 1);
    EXPECT_TRUE(end->isWinPanelOpened);
    EXPECT_EQ(game->currentLevel(), 1);
    EXPECT_TRUE(rewards->rewardQueue.empty());
  }
}

TEST_F(RewardTest, TheConfirmedCardActsOnce2_01SecondsOfRealTimeIntoTheNextLevel) {
  WinWith({kVipOne, kLuckTop, kManipulatorTop});
  CardAt(0)->toggle->Click();
  rewards->OnConfirmSelection();
  rewards->OnConfirmSelection();  // a second press while the panel closes
  // Level 2 and not 3: the second press neither advances the level again nor, as the count of 1
  // further down shows, pays the card twice.
  EXPECT_EQ(game->currentLevel(), 2);
  EXPECT_FALSE(end->isWinPanelOpened);
  EXPECT_TRUE(log.Contains("VIP基础"));

  game->Hold(RunHold::Panel, game);  // the delay runs on real time
  // Two seconds are just short of the 2.01 second delay, so the prop count must not have moved;
  // the single frame after it crosses the mark.
  Advance(2.0f);
  EXPECT_EQ(profile->vipParckingNum(), 0);
  world.Tick(kFrame);
  EXPECT_EQ(profile->vipParckingNum(), 1);
  EXPECT_FLOAT_EQ(rewards->higherProbability, ChooseRewardManager::constHigherProbability) << "only the picked card";
  EXPECT_TRUE(log.Contains("执行VIP奖励"));
  EXPECT_TRUE(log.Contains("所有奖励执行/下发完毕"));
  EXPECT_FALSE(rewards->rewardQueueRunning());
}

// ---------------------------------------------------------------- deferred effects

TEST_F(RewardTest, QueueCuttingFillsTheNextTwoArrivalsAtOnceButNotTheThird) {
  // The hold also makes the last check meaningful: with boarding stopped, the third vehicle can
  // only stay empty if the reward is over.
  game->Hold(RunHold::Panel, game);  // no normal boarding: every rider came by the reward
  Queue(B);
  Queue(R);
  Queue(R);
  // Queued by hand and started directly, which skips the win panel and the delay after a confirm.
  rewards->rewardQueue.push_back(At(kQueueCuttingTwo));
  rewards->ExecuteRewards();
  EXPECT_TRUE(tips->currentRewardPanel->activeSelf());
  EXPECT_EQ(tips->currentRewardText->text, "插队时刻功能正在进行中...");

  CarController* first = Park(Free1, R);
  Arrive(first);
  EXPECT_TRUE(first->IsFull());
  EXPECT_EQ(game->currentVisitors.size(), 1u) << "both reds left the queue behind the blue head";
  EXPECT_TRUE(rewards->rewardQueueRunning());

  CarController* second = Park(Free2, R);
  Arrive(second);
  // Only the blue visitor was still waiting, yet this red vehicle fills too: the effect must
  // provide matching riders itself when the queue has none.
  EXPECT_TRUE(second->IsFull());
  EXPECT_FALSE(rewards->isExecuteVisitorRefreshRewarding);
  EXPECT_EQ(rewards->currentArriveCar, nullptr);
  world.Tick(kFrame);  // the queue moves on at its next check
  EXPECT_FALSE(rewards->rewardQueueRunning());

  CarController* third = Park(Free3, R);
  Arrive(third);
  EXPECT_TRUE(third->visitors.empty());
}

TEST_F(RewardTest, GatherACliqueRefreshesTheQueueOnEachArrival) {
  game->Hold(RunHold::Panel, game);
  Queue(B);
  Queue(B);
  // Started directly because the card at position 25 carries no effect. The argument is the number
  // of arrivals it serves.
  rewards->StartCoroutine(rewards->GatherAClique(2));
  CarController* car = Park(Free1, R);
  Arrive(car);
  // Both waiting visitors were blue; after a red vehicle arrives they must all be red.
  for (const VisitorController* visitor : game->currentVisitors) EXPECT_EQ(visitor->visitorType, R);
  EXPECT_TRUE(rewards->isExecuteVisitorRefreshRewarding);
  Arrive(car);
  EXPECT_FALSE(rewards->isExecuteVisitorRefreshRewarding);
  EXPECT_TRUE(rewards->currentRewardExecuted);
}

TEST_F(RewardTest, SuperReinforcementAsksForAVehicleThreeTimesEachAfterTheLastChoiceClosed) {
  rewards->rewardQueue.push_back(At(kSuperReinforcementThree));
  rewards->ExecuteRewards();
  for (int lift = 0; lift < 3; ++lift) {
    SCOPED_TRACE(lift);
    ASSERT_TRUE(RunUntil([&] { return slots->isChoosingCar && tips->vipPanel->activeSelf(); }, 2));
    // The player picks a vehicle; the choice panel takes its time to close.
    slots->isChoosingCar = false;
    // The choice flag is already down while the panel is still closing. The next lift must watch
    // the panel too, or it would open a choice in the middle of the closing.
    tips->OpenOrCloseVipSpotParkingTipsPanel(false);
    Advance(0.2f);
    EXPECT_FALSE(slots->isChoosingCar) << "the next lift waits for the panel to close";
    if (lift == 0) {
      // The lifted vehicle holds the VIP slot until it leaves.
      slots->spotParkings[Vip]->SetCurrentCar(Park(Free4, R));
      // A full second is enough for the panel to close, so only the occupied VIP slot can still
      // hold the next lift back.
      Advance(1);
      EXPECT_FALSE(slots->isChoosingCar) << "the next lift waits for the VIP slot";
      slots->spotParkings[Free4]->Init();
      slots->spotParkings[Vip]->SetCurrentCar(nullptr);
    }
  }
  // After the third choice the queue must end by itself, without asking a fourth time.
  EXPECT_TRUE(RunUntil([&] { return !rewards->rewardQueueRunning(); }, 1));
  EXPECT_FALSE(slots->isChoosingCar);
}

TEST_F(RewardTest, CardsConfirmedWhileAnEffectStillWaitsFollowItInOrder) {
  WinWith({kQueueCuttingTwo, kLuckTop, kManipulatorTop});
  CardAt(0)->toggle->Click();
  rewards->OnConfirmSelection();
  // Past the 2.01 second delay, so the queue cutting effect has started and now waits for its two
  // arrivals.
  Advance(2.1f);
  ASSERT_TRUE(rewards->isExecuteVisitorRefreshRewarding);

  WinWith({kVipOne, kLuckTop, kManipulatorTop});
  CardAt(0)->toggle->Click();
  rewards->OnConfirmSelection();
  Advance(2.1f);
  EXPECT_EQ(profile->vipParckingNum(), 0) << "waits behind the effect in progress";

  game->Hold(RunHold::Panel, game);
  // The two arrivals use up the queue cutting effect; the tick after them lets the queue move on
  // to the VIP card, which then pays its one prop.
  Arrive(Park(Free1, R));
  Arrive(Park(Free2, R));
  world.Tick(kFrame);
  EXPECT_EQ(profile->vipParckingNum(), 1);
  EXPECT_FALSE(rewards->rewardQueueRunning());
}

}  // namespace
}  // namespace curb
