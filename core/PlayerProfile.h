#pragma once
// The player's profile as the folders below it see it: the tutorial flags,
// the held props and the load at the start of the level scene.
// PlayerPrefsManager is the profile; reached through the play context.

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
  virtual int visitorRefreshNum() const = 0;
  virtual int vehicleRefreshNum() const = 0;
  virtual int vipParckingNum() const = 0;
  virtual void SetVisitorRefreshNum(int value) = 0;
  virtual void SetVehicleRefreshNum(int value) = 0;
  virtual void SetVipParckingNum(int value) = 0;
  virtual void Init() = 0;

 protected:
  ~PlayerProfile() = default;
};

}  // namespace curb
