/*
 * Fills a registry with two kinds of entries keyed by name. Readers add a screen component to a
 * scene object and wire its references from JSON; click actions find a component on a target
 * object and call one of its methods, passing the button's JSON argument where the method takes
 * one. The field and action names are a contract with the scene data, so a name changed here has
 * to change there too. Names that belong to a prop are built from the props list, which keeps the
 * panels, gift buttons and actions in step with it. RegisterScreenReaders runs the three groups.
 */
#include "screens/ScreenReaders.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "presentation/SceneActions.h"
#include "screens/BestRunLabel.h"
#include "screens/Emoji.h"
#include "screens/EmojiManager.h"
#include "screens/GameOverManager.h"
#include "screens/GameUIManager.h"
#include "screens/LoadingManager.h"
#include "screens/MainUIManager.h"
#include "screens/RankingListInfo.h"
#include "screens/RankingListManager.h"
#include "screens/SettingManager.h"
#include "screens/StoreManager.h"
#include "screens/TipsManager.h"

namespace curb {

namespace {

// The component is looked up at click time by its type, so one action serves whichever object the
// button targets. A miss is logged with the action and the target's name and gives null, which
// callers must check before the call.
template <class T>
T* On(GameObject& target, const char* action) {
  T* component = target.GetComponent<T>();
  if (!component) Log::Error(std::string("点击动作的目标上没有所需组件: ") + action + " -> " + target.name);
  return component;
}

// Prices and counts come with the button; a button without one does nothing.
std::optional<int> Amount(const Json& arg, const char* action) {
  // Only a JSON number passes. A missing argument or a string such as "50" is logged and yields no
  // amount, so a purchase or reward is skipped instead of running with a made-up zero.
  if (!arg.is_number()) {
    Log::Error(std::string("点击动作缺少数值参数: ") + action);
    return std::nullopt;
  }
  return AsInt(arg, action, 0);
}

// An operation without arguments.
template <class T>
void AddCall(ComponentRegistry& registry, const char* name, void (T::*operation)()) {
  // The lambda keeps the `name` pointer, not a copy of its text, so the text has to outlive the
  // registry entry. The registrations below pass string literals, which last for the whole run.
  registry.AddAction(name, [name, operation](GameObject& target, const Json&) {
    if (T* component = On<T>(target, name)) (component->*operation)();
  });
}

// An operation taking the button's amount.
template <class T>
void AddAmountCall(ComponentRegistry& registry, const char* name, void (T::*operation)(int)) {
  registry.AddAction(name, [name, operation](GameObject& target, const Json& arg) {
    // The component comes first and the amount is read only when it was found, so a wrongly wired
    // button logs one error, not two. An amount of 0 still reaches the operation, because the test
    // below asks whether there is a value, not whether it is nonzero.
    T* component = On<T>(target, name);
    std::optional<int> amount = component ? Amount(arg, name) : std::nullopt;
    if (amount) (component->*operation)(*amount);
  });
}

// "vipSpotParking" -> "VipSpotParking", for the names of a prop's actions.
std::string CapitalFirst(std::string_view name) {
  // Only a leading ASCII letter from a to z changes: 'v' is 118, and 118 - 97 + 65 gives 86, 'V'.
  // An empty name, or one that already starts with a capital, comes back as it was.
  std::string capital(name);
  if (!capital.empty() && capital[0] >= 'a' && capital[0] <= 'z') capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
  return capital;
}

// `key` may be a temporary string, since it serves only for the lookup here. The names handed on
// to the reference helpers are literals, so they stay valid for a reference that is wired later.
void ReadPropButton(SceneContext& context, const Json& data, const std::string& key, PropButton* button) {
  auto found = data.find(key);
  // A scene may leave the block out. The button then keeps the references it already had, and
  // nothing is logged here.
  if (found == data.end() || !found->is_object()) return;
  const Json& fields = *found;
  ComponentRef<Button>(context, fields, "propButton", &button->propButton);
  ComponentRef<Text>(context, fields, "propNumText", &button->propNumText);
  ObjectRef(context, fields, "videoIcon", &button->videoIcon);
  ObjectRef(context, fields, "propLockPanel", &button->propLockPanel);
  ObjectRef(context, fields, "propUnLockPanel", &button->propUnLockPanel);
  ObjectRef(context, fields, "useButton", &button->useButton);
}

// Follows the same rules as the prop button: a missing or non-object block leaves the panel's
// references untouched, and `key` is used for the lookup alone.
void ReadRevivePanel(SceneContext& context, const Json& data, const char* key, RevivePanel* panel) {
  auto found = data.find(key);
  if (found == data.end() || !found->is_object()) return;
  const Json& fields = *found;
  ObjectRef(context, fields, "closeButton", &panel->closeButton);
  ObjectRef(context, fields, "videoReviveButton", &panel->videoReviveButton);
  ObjectRef(context, fields, "useRevivePropButton", &panel->useRevivePropButton);
  ComponentRef<Text>(context, fields, "reviveNumText", &panel->reviveNumText);
}

// Every reader here adds its component before anything else, because the references are written
// straight into that component's fields through the addresses passed along.
void RegisterReaders(ComponentRegistry& registry) {
  registry.Add("LoadingManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* loading = object.AddComponent<LoadingManager>();
    ObjectRef(context, data, "loadingPanel", &loading->loadingPanel);
    ComponentRef<ProgressBar>(context, data, "loadingSlider", &loading->loadingSlider);
  });
  // Nothing is read from the data for this one; the entry only puts the component on the object.
  registry.Add("MainUIManager", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<MainUIManager>();
  });
  registry.Add("BestRunLabel", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<BestRunLabel>();
  });
  // The audio manager is not among the references: SettingManager::Start takes it from the play
  // context.
  registry.Add("SettingManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* settings = object.AddComponent<SettingManager>();
    ComponentRef<Text>(context, data, "soundText", &settings->soundText);
    ComponentRef<Text>(context, data, "musicText", &settings->musicText);
    ComponentRef<Text>(context, data, "symbolsText", &settings->symbolsText);
    ObjectRef(context, data, "settingPanel", &settings->settingPanel);
  });

  registry.Add("GameUIManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* hud = object.AddComponent<GameUIManager>();
    ComponentRef<TextLabel>(context, data, "surplusVisitorText", &hud->surplusVisitorText);
    ComponentRef<Text>(context, data, "gameMoneyText", &hud->gameMoneyText);
    ComponentRef<Text>(context, data, "gameCurrentLevelText", &hud->gameCurrentLevelText);
    ComponentRef<Text>(context, data, "gameOverCurrentLevelText", &hud->gameOverCurrentLevelText);
    ComponentRef<Text>(context, data, "runText", &hud->runText);
    // Each prop has its own block, keyed by its name plus "Panel": a prop named "abc" would be
    // read from "abcPanel". A prop added to the list therefore needs a matching block in the scene
    // data and a panel in the HUD.
    for (const PropInfo& prop : kProps)
      ReadPropButton(context, data, std::string(prop.name) + "Panel", &hud->PropPanel(prop.kind));
    ObjectRef(context, data, "visitorComingPanel_Normal", &hud->visitorComingPanel_Normal);
    ObjectRef(context, data, "visitorComingPanel_Hard", &hud->visitorComingPanel_Hard);
    ReadRevivePanel(context, data, "spotParkingRevivePanel", &hud->spotParkingRevivePanel);
    ReadRevivePanel(context, data, "visitorRefreshRevivePanel", &hud->visitorRefreshRevivePanel);
  });
  registry.Add("TipsManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* tips = object.AddComponent<TipsManager>();
    ObjectRef(context, data, "restartPanel", &tips->restartPanel);
    // Kept for good: a reference wired later still names its key.
    static const auto keys = [] {
      // Rows are placed by PropIndex(kind), the same index used for usePanels and giftButtons, so
      // the three arrays agree whatever order the props list has. A prompt name "abc" gives
      // "abcUsePanel" and "abcGiftButton".
      std::array<std::array<std::string, 2>, kPropCount> made;
      for (const PropInfo& prop : kProps)
        made[PropIndex(prop.kind)] = {std::string(prop.promptName) + "UsePanel", std::string(prop.promptName) + "GiftButton"};
      return made;
    }();
    for (const PropInfo& prop : kProps) {
      const size_t i = PropIndex(prop.kind);
      // The c_str() pointers stay good because the strings sit in a static constant array, which
      // is filled once and neither moved nor changed afterwards. Keys built inside this loop would
      // dangle as soon as the iteration ended.
      ObjectRef(context, data, keys[i][0].c_str(), &tips->usePanels[i]);
      ObjectRef(context, data, keys[i][1].c_str(), &tips->giftButtons[i]);
    }
    ObjectRef(context, data, "vipPanel", &tips->vipPanel);
    ObjectRef(context, data, "spotParkingRevivePanel", &tips->spotParkingRevivePanel);
    ObjectRef(context, data, "visitorRevivePanel", &tips->visitorRevivePanel);
    ObjectRef(context, data, "waittingUsePropRevivePanel", &tips->waittingUsePropRevivePanel);
    ComponentRef<Text>(context, data, "waittingUsePropReviveCountDownText", &tips->waittingUsePropReviveCountDownText);
    ObjectRef(context, data, "currentRewardPanel", &tips->currentRewardPanel);
    ComponentRef<Text>(context, data, "currentRewardText", &tips->currentRewardText);
  });
  registry.Add("GameOverManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* end = object.AddComponent<GameOverManager>();
    ObjectRef(context, data, "winPanel", &end->winPanel);
    ObjectRef(context, data, "losePanel", &end->losePanel);
    ComponentRef<Text>(context, data, "bestRunText", &end->bestRunText);
  });
  registry.Add("StoreManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* store = object.AddComponent<StoreManager>();
    ObjectRef(context, data, "storePanel", &store->storePanel);
    ComponentRef<Text>(context, data, "storeMoneyText", &store->storeMoneyText);
  });
}

// Action names have the form "Component.Operation". The helper is picked by the method's
// parameters: AddSwitch for a bool, AddAmountCall for an int, AddPlain or AddCall for none. A
// lambda steps in where the argument needs work of its own.
void RegisterActions(ComponentRegistry& registry) {
  AddSwitch<SettingManager>(registry, "SettingManager.OpenOrCloseSettingPanel",
                            &SettingManager::OpenOrCloseSettingPanel);
  AddPlain<SettingManager>(registry, "SettingManager.SoundMute", &SettingManager::SoundMute);
  AddPlain<SettingManager>(registry, "SettingManager.ColourSymbolsSwitch", &SettingManager::ColourSymbolsSwitch);
  AddPlain<SettingManager>(registry, "SettingManager.MusicMute", &SettingManager::MusicMute);
  AddPlain<SettingManager>(registry, "SettingManager.BackHome", &SettingManager::BackHome);
  AddPlain<SettingManager>(registry, "SettingManager.Init", &SettingManager::Init);

  AddPlain<MainUIManager>(registry, "MainUIManager.GameStart", &MainUIManager::GameStart);
  // A lambda does not convert to a member function pointer, so this call takes the overload that
  // accepts a callable, not the AddCall template above.
  AddCall<LoadingManager>(registry, "LoadingManager.Load", [](LoadingManager& loading, const Json& arg) {
    // An empty scene name loads nothing, so the current scene stays.
    const std::string scene = ArgString(arg, "LoadingManager.Load");
    if (!scene.empty()) loading.Load(scene);
  });


  AddSwitch<GameOverManager>(registry, "GameOverManager.Win", &GameOverManager::Win);
  AddSwitch<GameOverManager>(registry, "GameOverManager.Lose", &GameOverManager::Lose);
  AddPlain<GameOverManager>(registry, "GameOverManager.NextLevel", &GameOverManager::NextLevel);

  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseRestart", &TipsManager::OpenOrCloseRestart);
  // Each prop's use panel and tutorial gift, named after the prop.
  for (const PropInfo& prop : kProps) {
    // With the prompt name "vipSpotParking" the two actions become
    // "TipsManager.OpenOrCloseUseVipSpotParkingProp" and "TipsManager.GetVipSpotParkingReward".
    const std::string name = CapitalFirst(prop.promptName);
    const PropKind kind = prop.kind;
    const std::string open = "TipsManager.OpenOrCloseUse" + name + "Prop";
    // The name and the kind are captured by copy: the action runs on a click, long after this
    // iteration's locals are gone.
    AddCall<TipsManager>(registry, open, [open, kind](TipsManager& tips, const Json& arg) {
      tips.OpenOrCloseUseProp(kind, ArgBool(arg, true, open));
    });
    const std::string gift = "TipsManager.Get" + name + "Reward";
    AddCall<TipsManager>(registry, gift, [gift, kind](TipsManager& tips, const Json& arg) {
      // Without a number GetPropReward is not called at all, so the gift stays unclaimed and this
      // action leaves the use panel open.
      if (std::optional<int> amount = Amount(arg, gift.c_str())) tips.GetPropReward(kind, *amount);
    });
  }
  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseSpotParkingRevive",
                         &TipsManager::OpenOrCloseSpotParkingRevive);
  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseVisitorRevive", &TipsManager::OpenOrCloseVisitorRevive);
  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseVipSpotParkingTipsPanel",
                         &TipsManager::OpenOrCloseVipSpotParkingTipsPanel);


  // The price is the button's argument, not a value held here. PayMoney turns a negative one down
  // before touching the balance.
  AddAmountCall(registry, "TipsManager.UnLockSpotParkingByMoney", &TipsManager::UnLockSpotParkingByMoney);
  AddCall(registry, "TipsManager.UnLockSpotParkingByVideo", &TipsManager::UnLockSpotParkingByVideo);
  AddCall(registry, "TipsManager.UnLockSpotParkingByUse", &TipsManager::UnLockSpotParkingByUse);
  AddAmountCall(registry, "TipsManager.UsingVisitorReviveByMoney", &TipsManager::UsingVisitorReviveByMoney);
  AddCall(registry, "TipsManager.UsingVisitorReviveByVideo", &TipsManager::UsingVisitorReviveByVideo);
  AddCall(registry, "TipsManager.UsingVisitorReviveByUse", &TipsManager::UsingVisitorReviveByUse);

  AddCall(registry, "GameOverManager.GetDoubleMoney", &GameOverManager::GetDoubleMoney);
  AddCall(registry, "GameOverManager.GetSuperPropOpening", &GameOverManager::GetSuperPropOpening);
  AddCall(registry, "GameOverManager.InitPropNum", &GameOverManager::InitPropNum);

  // Opening and closing share one action, so the argument has to be a real boolean. Anything else
  // is logged and ignored, because a guess could open the shop, and pause the level, from a close
  // button.
  registry.AddAction("StoreManager.OpenOrClosePanel", [](GameObject& target, const Json& arg) {
    constexpr const char* name = "StoreManager.OpenOrClosePanel";
    StoreManager* store = On<StoreManager>(target, name);
    if (!store) return;
    if (!arg.is_boolean()) {
      Log::Error(std::string("点击动作缺少开关参数: ") + name);
      return;
    }
    store->OpenOrClosePanel(arg.get<bool>());
  });
  // The amount means something different in these two: for BuyTools it is the item's number,
  // counted from 1, and for GetMoney it is the coins to pay out.
  AddAmountCall(registry, "StoreManager.BuyTools", &StoreManager::BuyTools);
  AddAmountCall(registry, "StoreManager.GetMoney", &StoreManager::GetMoney);
}

// The manager gets the list of row components; each row's own texts are wired separately by
// ReadRankingListInfo, on the row's object.
void ReadRankingListManager(GameObject& object, const Json& data, SceneContext& context) {
  auto* ranking = object.AddComponent<RankingListManager>();
  ComponentRef<ScrollRect>(context, data, "scrollRect", &ranking->scrollRect);
  ComponentRef<RectTransform>(context, data, "contentPanel", &ranking->contentPanel);
  ComponentListRef<RankingListInfo>(context, data, "rankingListInfos", &ranking->rankingListInfos);
}

void ReadRankingListInfo(GameObject& object, const Json& data, SceneContext& context) {
  auto* row = object.AddComponent<RankingListInfo>();
  ComponentRef<Text>(context, data, "rankingListText", &row->rankingListText);
  ComponentRef<Text>(context, data, "nameText", &row->nameText);
  ComponentRef<Text>(context, data, "cityText", &row->cityText);
  ComponentRef<Text>(context, data, "currentLevelText", &row->currentLevelText);
}

// The emoji bubbles and the ranking list.
void RegisterPopupScreens(ComponentRegistry& registry) {
  registry.Add("EmojiManager", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<EmojiManager>();
  });
  registry.Add("Emoji", [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<Emoji>(); });
  registry.Add("RankingListManager", ReadRankingListManager);
  registry.Add("RankingListInfo", ReadRankingListInfo);
}

}  // namespace

// The groups do not use each other's entries, so their order carries no meaning. A new screen
// needs a reader, and an action for each of its buttons.
void RegisterScreenReaders(ComponentRegistry& registry) {
  RegisterReaders(registry);
  RegisterActions(registry);
  RegisterPopupScreens(registry);
}

}  // namespace curb
