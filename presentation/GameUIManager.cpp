#include "presentation/GameUIManager.h"

#include <memory>
#include <string>
#include <type_traits>

#include "core/LevelRun.h"
#include "level/LevelManager.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"
#include "presentation/RankingListManager.h"

namespace curb {


namespace {

template <class T>
GameObject* OwnerOf(T* field) {
  if (!field) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>)
    return field;
  else
    return &field->gameObject();
}

// Calls visit(mine.field, theirs.field) for every scene-set reference.
template <class Visit>
void VisitReferences(GameUIManager& mine, GameUIManager& theirs, Visit visit) {
  visit(mine.surplusVisitorText, theirs.surplusVisitorText);
  visit(mine.gameMoneyText, theirs.gameMoneyText);
  visit(mine.gameCurrentLevelText, theirs.gameCurrentLevelText);
  visit(mine.gameOverCurrentLevelText, theirs.gameOverCurrentLevelText);
  auto prop = [&visit](PropButton& a, PropButton& b) {
    visit(a.propButton, b.propButton);
    visit(a.propNumText, b.propNumText);
    visit(a.videoIcon, b.videoIcon);
    visit(a.propLockPanel, b.propLockPanel);
    visit(a.propUnLockPanel, b.propUnLockPanel);
    visit(a.useButton, b.useButton);
  };
  prop(mine.visitorRefreshPanel, theirs.visitorRefreshPanel);
  prop(mine.vehicleRefreshPanel, theirs.vehicleRefreshPanel);
  prop(mine.vipParckingPanel, theirs.vipParckingPanel);
  visit(mine.visitorComingPanel_Normal, theirs.visitorComingPanel_Normal);
  visit(mine.visitorComingPanel_Hard, theirs.visitorComingPanel_Hard);
  auto revive = [&visit](RevivePanel& a, RevivePanel& b) {
    visit(a.closeButton, b.closeButton);
    visit(a.videoReviveButton, b.videoReviveButton);
    visit(a.useRevivePropButton, b.useRevivePropButton);
    visit(a.reviveNumText, b.reviveNumText);
  };
  revive(mine.spotParkingRevivePanel, theirs.spotParkingRevivePanel);
  revive(mine.visitorRefreshRevivePanel, theirs.visitorRefreshRevivePanel);
  visit(mine.levelManager, theirs.levelManager);
}

}  // namespace

GameUIManager::~GameUIManager() {
  LeaveSlot(&PlayContext::gameUIManager, *this);
}

void GameUIManager::Awake() {
  GameObject& root = transform().root().gameObject();
  PlayContext& play = PlayContext::Of(world());
  if (!play.gameUIManager.Claim(this)) {
    play.gameUIManager->Adopt(*this);
    world().Destroy(&root);
    return;
  }
  play_ = &play;
  profileShown_ = play.profileChanged.Connect([this](ProfileValue which, int value) { ShowProfile(which, value); });
  runShown_ = play.runChanged.Connect([this](RunValue which, int value) { ShowRun(which, value); });
  world().DontDestroyOnLoad(&root);
  levelManager = world().FindObjectOfType<LevelManager>();
  TrackReferences();
  // A scene without a display of its own (the title scene) leaves the old
  // scene's references dead: forget them there too, and hide the display
  // until a scene that has one (a reload of the level scene) comes again.
  if (SceneManager* scenes = world().scenes()) {
    std::weak_ptr<GameObject> self = gameObject().weak();
    scenes->sceneLoaded.push_back([this, self](const std::string&) {
      if (!World::Alive(self)) return;
      DropDeadReferences();
      transform().root().gameObject().SetActive(displayInThisScene_);
      displayInThisScene_ = false;
    });
  }
}

void GameUIManager::OnDestroy() {
  LeaveSlot(&PlayContext::gameUIManager, *this);
}

void GameUIManager::Adopt(GameUIManager& copy) {
  DropDeadReferences();
  displayInThisScene_ = true;
  const GameObject* copyRoot = &copy.transform().root().gameObject();
  VisitReferences(*this, copy, [copyRoot](auto*& mine, auto* theirs) {
    GameObject* owner = OwnerOf(theirs);
    if (!owner || &owner->transform().root().gameObject() == copyRoot) return;
    mine = theirs;
  });
  // The copy did not get as far as looking the level manager up.
  levelManager = world().FindObjectOfType<LevelManager>();
  TrackReferences();
}

void GameUIManager::TrackReferences() {
  referenceChecks_.clear();
  VisitReferences(*this, *this, [this](auto*& field, auto*) {
    GameObject* owner = OwnerOf(field);
    if (!owner) return;
    std::weak_ptr<GameObject> alive = owner->weak();
    auto* tracked = field;
    // Only the value tracked: a field set again since then is left alone.
    referenceChecks_.push_back([&field, tracked, alive] {
      if (field == tracked && !World::Alive(alive)) field = nullptr;
    });
  });
}

void GameUIManager::DropDeadReferences() {
  for (const auto& check : referenceChecks_) check();
}

std::string GameUIManager::LevelCaption(int level) {
  if (level == 1) return Localize("Hud/Prepare");
  const int count = RankingListManager::kCityCount;
  const int city = ((level - 2) % count + count) % count;
  return LocalizeFormat("Hud/LevelCaption", {std::to_string(level - 1), Localize("City/" + std::to_string(city))});
}

namespace {
void Show(GameObject* object, bool visible) {
  if (object) object->SetActive(visible);
}

void ShowPropCount(PropButton& button, int value) {
  if (button.propNumText) button.propNumText->SetText(std::to_string(value));
  Show(button.useButton, value > 0);
}

void ShowRevives(RevivePanel& panel, int value) {
  const bool left = value >= 1;
  if (panel.reviveNumText) {
    panel.reviveNumText->gameObject().SetActive(left);
    if (left) panel.reviveNumText->SetText(LocalizeFormat("Panel/Revive/FreeLeft", {std::to_string(value)}));
  }
  Show(panel.closeButton, !left);
  Show(panel.videoReviveButton, !left);
  Show(panel.useRevivePropButton, left);
}
}  // namespace

void GameUIManager::ShowProfile(ProfileValue which, int value) {
  switch (which) {
    case ProfileValue::Money:
      if (gameMoneyText) gameMoneyText->SetText(std::to_string(value));
      return;
    case ProfileValue::VisitorRefreshNum:
      ShowPropCount(visitorRefreshPanel, value);
      return;
    case ProfileValue::VehicleRefreshNum:
      ShowPropCount(vehicleRefreshPanel, value);
      return;
    case ProfileValue::VipParckingNum:
      ShowPropCount(vipParckingPanel, value);
      return;
    case ProfileValue::ReviveNum:
      ShowRevives(spotParkingRevivePanel, value);
      ShowRevives(visitorRefreshRevivePanel, value);
      return;
  }
}

void GameUIManager::ShowRun(RunValue which, int value) {
  switch (which) {
    case RunValue::Level:
      ShowLevelCaptions(value);
      return;
    case RunValue::PassengersLeft:
      if (surplusVisitorText) surplusVisitorText->SetText(std::to_string(value));
      return;
  }
}

void GameUIManager::ShowLevelCaptions(int level) {
  const std::string caption = LevelCaption(level);
  if (gameCurrentLevelText) gameCurrentLevelText->SetText(caption);
  if (gameOverCurrentLevelText) gameOverCurrentLevelText->SetText(caption);
  captionLevel_ = level;
  captionLanguage_ = LocalizationManager::GetInstance().language;
}

void GameUIManager::Update() {
  // No table yet means no texts to follow (a scene built without one).
  const LevelRun* run = play_ ? play_->levelRun.get() : nullptr;
  if (!run || !LocalizationManager::HasInstance()) return;
  const int level = run->currentLevel();
  if (level == captionLevel_ && LocalizationManager::GetInstance().language == captionLanguage_) return;
  ShowLevelCaptions(level);
}

void GameUIManager::ShowVisitorComingPanel(bool openOrClose) {
  if (!openOrClose) {
    if (visitorComingPanel_Normal) visitorComingPanel_Normal->SetActive(false);
    if (visitorComingPanel_Hard) visitorComingPanel_Hard->SetActive(false);
    return;
  }
  const LevelRun* run = play_ ? play_->levelRun.get() : nullptr;
  const int level = run ? run->currentLevel() : 0;
  // Without a level manager every layout counts as a normal one.
  const bool normalLayout = !levelManager || levelManager->currentIsNormalLevel;
  GameObject* banner = level != 2 && normalLayout ? visitorComingPanel_Normal : visitorComingPanel_Hard;
  if (banner) banner->SetActive(true);
}

}  // namespace curb
