#pragma once
// One card widget on the win panel: the card's title, icon, text and tier
// background, a toggle in the cards' shared group, a dimming mask and a
// highlight for the selected card. Every part is set in the scene.

#include <string>

#include "platform/scene/Component.h"
#include "rewards/RewardInfo.h"

namespace curb {

class CanvasGroup;
class ChooseRewardManager;
class GameObject;
class Image;
class Text;
class Toggle;

class RewardPanel : public Component {
 public:
  static constexpr float kRefreshStartScale = 0.8f;
  static constexpr float kRefreshPeakScale = 1.2f;
  static constexpr float kRefreshGrowSeconds = 0.3f;
  static constexpr float kRefreshSettleSeconds = 0.2f;
  static constexpr float kBounceScale = 1.1f;
  static constexpr float kBounceSeconds = 0.15f;

  Text* titleText = nullptr;
  Image* rewardIcon = nullptr;
  Text* rewardInfoText = nullptr;
  Image* rewardBG = nullptr;
  Toggle* toggle = nullptr;
  GameObject* mask = nullptr;
  GameObject* selectBG = nullptr;
  RewardInfo rewardInfo;

  ChooseRewardManager* chooseRewardManager = nullptr;

  void Awake() override;

  // Shows `info` unselected (the group may have nothing selected again) and plays the refresh animation.
  void Init(const RewardInfo& info);
  void UpdateRewardInfo(const RewardInfo& info);
  // The toggle's listener: the selected card is highlighted, the others dimmed.
  void UpdateBackground(bool isSelected);
  // The background sprite of a tier; empty for an unknown one.
  std::string GetBackgroundSprite(RewardLevel level) const;
  // Fades in from 0.8 to 1.2 then settles at 1, on real time.
  void PlayRefreshAnimation();
  // 1.1 and back, on real time.
  void PlaySelectBounceAnimation();
  const RewardInfo& GetRewardInfo() const { return rewardInfo; }

 private:
  CanvasGroup* group_ = nullptr;
};

}  // namespace curb
