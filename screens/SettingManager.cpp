/*
 * Runs the settings panel and its switches. Each switch changes the state where it lives, in the
 * audio manager or the store, and then calls Init, which rewrites all the labels from that state;
 * the labels hold nothing of their own. Start finds the audio manager, and Update passes key
 * presses to SettingKey.
 */
#include "screens/SettingManager.h"

#include "core/LevelRun.h"
#include "run/GameManager.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/scene/World.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "screens/LoadingManager.h"
#include "presentation/LocalizationManager.h"

namespace curb {

void SettingManager::Start() {
  audioManager = play_ ? play_->audioManager.get() : nullptr;
  if (!audioManager) Log::Warning("设置面板: 没有音频管理器, 开关无效");
  Init();
}

void SettingManager::Awake() {
  // The connection is kept in a member because the handler captures `this`.
  UIManager::Awake();
  // The labels follow a language switch.
  languageShown_ = LocalizationManager::languageChanged().Connect([this](const std::string&) { Init(); });
}

void SettingManager::Update() {
  const Input& input = world().input();
  if (input.GetKeyDown(Key::Escape) || input.GetKeyDown(Key::Back)) SettingKey();
}

void SettingManager::SettingKey() {
  if (panelOpen_) {
    OpenOrCloseSettingPanel(false);
    return;
  }
  // Over another pausing panel (a prompt, the win panel) the key does nothing:
  // closing the settings would unpause the level under it.
  const LevelRun* game = Run();
  if (game && !game->isPause()) OpenOrCloseSettingPanel(true);
}

void SettingManager::Init() {
  // Without an audio manager both count as not muted, so the labels read as on.
  const bool soundMuted = audioManager && audioManager->soundMute;
  const bool musicMuted = audioManager && audioManager->musicMute;
  if (soundText) soundText->SetText(Localize(soundMuted ? "Panel/Settings/SoundOff" : "Panel/Settings/SoundOn"));
  if (musicText) musicText->SetText(Localize(musicMuted ? "Panel/Settings/MusicOff" : "Panel/Settings/MusicOn"));
  if (symbolsText)
    symbolsText->SetText(Localize(colourSymbols() ? "Panel/Settings/SymbolsOn" : "Panel/Settings/SymbolsOff"));
}

bool SettingManager::colourSymbols() const {
  KeyValueStore* store = world().store();
  // Symbols are on by default: with no store, or no saved value, this gives true.
  return !store || store->GetInt(kColourSymbolsKey, 1) != 0;
}

void SettingManager::ColourSymbolsSwitch() {
  KeyValueStore* store = world().store();
  if (!store) {
    Log::Warning("设置面板: 没有存储, 无法切换颜色符号");
    return;
  }
  // On a fresh store colourSymbols() is true, so the first press writes 0 and the next one 1.
  store->SetInt(kColourSymbolsKey, colourSymbols() ? 0 : 1);
  store->Save();
  Init();
}

void SettingManager::OpenOrCloseSettingPanel(bool isopen) {
  // Only opening asks HudActs; closing must work at any time, or the level could stay paused.
  if (isopen && !HudActs()) return;
  // A missing panel never counts as open, so the key does not try to close it.
  panelOpen_ = isopen && settingPanel;
  OpenOrClosePanel(settingPanel, isopen, HostState::SettingPanel, true);
}

void SettingManager::SoundMute() {
  if (!audioManager) {
    Log::Warning("设置面板: 没有音频管理器, 无法切换音效");
    return;
  }
  audioManager->SoundMute();
  Init();
}

void SettingManager::MusicMute() {
  if (!audioManager) {
    Log::Warning("设置面板: 没有音频管理器, 无法切换音乐");
    return;
  }
  audioManager->MusicMute();
  Init();
}

void SettingManager::BackHome() {
  if (GameManager* game = play_ ? play_->gameManager.get() : nullptr) game->Unpause();
  SceneLoader::LoadScene(world(), "Main");
}

}  // namespace curb
