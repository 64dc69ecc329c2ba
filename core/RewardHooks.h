#pragma once
// What the level end and the props need of the reward cards: the chance of
// a free prop use, a new deal and the next-level button of the win panel.
// ChooseRewardManager is the rewards; reached through the play context or
// found in the scene through this base.

namespace curb {

class RewardHooks {
 public:
  // `zeroConsumption`: the chance in percent that a prop use costs nothing.
  virtual float ZeroConsumption() const = 0;
  // Deals three new cards.
  virtual void RefreshReward() = 0;
  // Whether the win panel's `nextLevelButton` takes taps (nothing without one).
  virtual void SetNextLevelButtonInteractable(bool interactable) = 0;

 protected:
  ~RewardHooks() = default;
};

}  // namespace curb
