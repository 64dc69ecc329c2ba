#pragma once
// The player's profile as the folders below it see it (PlayerPrefsManager):
// the tutorial flags and the prop counts. Setters store at once. Reached
// through the play context.

namespace curb {

class PlayerProfile {
 public:
  virtual bool guideLevel1() const = 0;
  virtual bool guideLevel2() const = 0;
  virtual bool guideLevel3() const = 0;
  virtual bool guideLevel4() const = 0;
  virtual void SetGuideLevel1(bool value) = 0;
  virtual void SetGuideLevel2(bool value) = 0;
  virtual void SetGuideLevel3(bool value) = 0;
  virtual void SetGuideLevel4(bool value) = 0;
  // The flag of tutorial level 1..4 by its number; false, and nothing set,
  // for another number.
  bool guideLevel(int level) const;
  void SetGuideLevel(int level, bool value);
  virtual int visitorRefreshNum() const = 0;
  virtual int vehicleRefreshNum() const = 0;
  virtual int vipParckingNum() const = 0;
  virtual void SetVisitorRefreshNum(int value) = 0;
  virtual void SetVehicleRefreshNum(int value) = 0;
  virtual void SetVipParckingNum(int value) = 0;
  // Loads the profile from the store.
  virtual void Init() = 0;

 protected:
  ~PlayerProfile() = default;
};

}  // namespace curb
