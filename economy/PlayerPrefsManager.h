#pragma once
// The player's profile. Every value is a property whose setter writes it
// through to the key-value store at once, flushes, and raises the context's
// `profileChanged` (a prop's count: `propCountChanged`) for what the display
// and the shop show of it; it writes no widget itself. The first live one is
// `instance`; a later copy removes its own object.
//
// Stored values are checked when read (see the limits below); a value out
// of range is clamped with a warning and written back.
//
// Keys: "Money", "Level", each prop's key of the props list
// ("VisitorRefreshNum", "VehicleRefreshNum", "VipParckingNum"), "ReviveNum",
// "guideLevel1".."guideLevel4", "superPropOpening" (flags as 1 or 0),
// "BestRun" (the furthest stop reached in any play; it only rises). The
// prop counts are written but never read back: each start of the level scene
// begins with none, or one of each after a super prop start.

#include <array>
#include <string>

#include "core/PlayContext.h"
#include "core/PlayerProfile.h"
#include "platform/scene/Component.h"

namespace curb {

class KeyValueStore;

class PlayerPrefsManager : public Component, public PlayerProfile {
 public:
  static constexpr InstanceOf<&PlayContext::playerPrefsManager> instance{};

  static constexpr int kDefaultMoney = 100;
  static constexpr int kDefaultLevel = 1;
  static constexpr int kDefaultReviveNum = 3;
  // What play can reach: coins come 70 at a time, the stored level is never
  // advanced and free revives are only ever spent. A stored value outside
  // these is bad data, clamped with a warning.
  static constexpr int kMaxMoney = 9'999'999;
  static constexpr int kMaxLevel = 9'999;


  // A play always starts at the warm-up; the stop a level is numbered by
  // is its level number less one.
  static int StopOf(int level) { return level - 1; }

  int money() const { return _money; }
  void SetMoney(int value);
  int level() const { return _level; }
  void SetLevel(int value);
  // The held count of each prop of the props list.
  int propNum(PropKind kind) const { return _propNums[PropIndex(kind)]; }
  void SetPropNum(PropKind kind, int value);
  // Adds `num` of a prop handed over where the player sees them arrive (a
  // reward card): the display shows "+num" over the count.
  void GainProps(PropKind kind, int num);
  int visitorRefreshNum() const override { return propNum(PropKind::VisitorRefresh); }
  void SetVisitorRefreshNum(int value) override { SetPropNum(PropKind::VisitorRefresh, value); }
  int vehicleRefreshNum() const override { return propNum(PropKind::VehicleRefresh); }
  void SetVehicleRefreshNum(int value) override { SetPropNum(PropKind::VehicleRefresh, value); }
  int vipParckingNum() const override { return propNum(PropKind::VipParcking); }
  void SetVipParckingNum(int value) override { SetPropNum(PropKind::VipParcking, value); }
  int reviveNum() const { return _reviveNum; }
  void SetReviveNum(int value);
  bool guideLevel1() const override { return _guideLevel1; }
  void SetGuideLevel1(bool value) override;
  bool guideLevel2() const override { return _guideLevel2; }
  void SetGuideLevel2(bool value) override;
  bool guideLevel3() const override { return _guideLevel3; }
  void SetGuideLevel3(bool value) override;
  bool guideLevel4() const override { return _guideLevel4; }
  void SetGuideLevel4(bool value) override;
  bool superPropOpening() const { return _superPropOpening; }
  void SetSuperPropOpening(bool value);
  // The best run: raised (and stored) when this play reaches a stop past it;
  // never lowered. The first pass of the best this play started with is the
  // new-best moment, once a play, and only when there was a best to pass.
  int bestRun() const { return _bestRun; }
  void RecordRun(int stop);
  bool newBestThisPlay() const { return newBestThisPlay_; }
  // The stored best run for a screen without a profile (the title), checked
  // as Init checks it; 0 without a store.
  static int ReadBestRun(KeyValueStore* store);

  // Loads the profile at the start of the level scene.
  void Init() override;
  // From stored level 2 on: the props count as unlocked and, once, one of
  // each is given. Below that they count as neither locked nor unlocked (the
  // display hides both looks) and nothing is given.
  void UnLockProp();
  bool propsUnlocked() const { return propsUnlocked_; }

  ~PlayerPrefsManager() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  KeyValueStore* Store() const;
  void Write(const std::string& key, int value) const;
  int Read(const std::string& key, int fallback) const;
  // The stored value clamped to [low, high], with a warning when it was outside.
  int ReadChecked(const std::string& key, int fallback, int low, int high) const;
  bool ReadFlag(const std::string& key) const;
  // Tells the display and the shop.
  void Changed(ProfileValue which, int value) const;

  PlayContext* play_ = nullptr;

  int _money = 0;
  int _level = 0;
  std::array<int, kPropCount> _propNums{};
  int _reviveNum = 0;
  bool _guideLevel1 = false;
  bool _guideLevel2 = false;
  bool _guideLevel3 = false;
  bool _guideLevel4 = false;
  bool _superPropOpening = false;
  int _bestRun = 0;
  bool propsUnlocked_ = false;
  // Init has run: the run's level reports count from then on.
  bool loaded_ = false;
  int bestAtPlayStart_ = 0;
  bool newBestThisPlay_ = false;
  Connection runShown_;
};

}  // namespace curb
