#pragma once
// The settings panel: sound and music switches with their labels, the
// colour symbols switch (kept in the store, read by the renderer), the
// language switch and the way back to the title scene. The labels are
// written here (not by LocalizationText, which would overwrite them), so
// they are written again when the language changes.

#include <string>

#include "core/Signal.h"
#include "screens/UIManager.h"

namespace curb {

class AudioManager;
class GameObject;
class Text;

class SettingManager : public UIManager {
 public:
  Text* soundText = nullptr;
  Text* musicText = nullptr;
  Text* symbolsText = nullptr;
  GameObject* settingPanel = nullptr;
  AudioManager* audioManager = nullptr;  // found at start

  // Labels from the audio manager's mute switches.
  void Init();
  // The shared panel animation, reporting SettingPanel and pausing while open.
  void OpenOrCloseSettingPanel(bool isopen);
  // Escape (or a phone's back key): opens the settings in play, closes them when open.
  void SettingKey();
  bool panelOpen() const { return panelOpen_; }
  void SoundMute();
  void MusicMute();
  // Colour symbols on vehicles and passengers, for colour-blind players.
  void ColourSymbolsSwitch();
  bool colourSymbols() const;
  // Unpauses and loads the title scene.
  void BackHome();

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  Connection languageShown_;
  bool panelOpen_ = false;
};

}  // namespace curb
