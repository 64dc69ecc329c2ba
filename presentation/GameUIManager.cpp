#include "presentation/GameUIManager.h"

#include <memory>
#include <string>
#include <type_traits>

#include "core/play/GameManager.h"
#include "level/LevelManager.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"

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
  Slot<GameUIManager>& slot = PlayContext::Of(world()).gameUIManager;
  if (!slot.Claim(this)) {
    slot->Adopt(*this);
    world().Destroy(&root);
    return;
  }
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

void GameUIManager::ShowLevelCaptions(int level) {
  const std::string caption = GameManager::LevelCaption(level);
  if (gameCurrentLevelText) gameCurrentLevelText->SetText(caption);
  if (gameOverCurrentLevelText) gameOverCurrentLevelText->SetText(caption);
  captionLevel_ = level;
  captionLanguage_ = LocalizationManager::GetInstance().language;
}

void GameUIManager::Update() {
  // No table yet means no texts to follow (a scene built without one).
  if (!GameManager::instance || !LocalizationManager::HasInstance()) return;
  const int level = GameManager::instance->currentLevel();
  if (level == captionLevel_ && LocalizationManager::GetInstance().language == captionLanguage_) return;
  ShowLevelCaptions(level);
}

void GameUIManager::ShowVisitorComingPanel(bool openOrClose) {
  if (!openOrClose) {
    if (visitorComingPanel_Normal) visitorComingPanel_Normal->SetActive(false);
    if (visitorComingPanel_Hard) visitorComingPanel_Hard->SetActive(false);
    return;
  }
  const int level = GameManager::instance ? GameManager::instance->currentLevel() : 0;
  // Without a level manager every layout counts as a normal one.
  const bool normalLayout = !levelManager || levelManager->currentIsNormalLevel;
  GameObject* banner = level != 2 && normalLayout ? visitorComingPanel_Normal : visitorComingPanel_Hard;
  if (banner) banner->SetActive(true);
}

}  // namespace curb
