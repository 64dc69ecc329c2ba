#pragma once
// The three props: the passenger refresh (re-colours the queue), the vehicle
// refresh (reshuffles the parked fleet's colours) and the VIP slot (the next
// tapped vehicle is airlifted to the VIP slot). Each is carried out from a
// held prop (ByUse, free now and then by the reward chance of a free use),
// for coins (ByMoney), after a rewarded video (ByVideo) or as a reward card's
// effect (ByReward). QueueCuttingMoment fills one vehicle at once: the
// airlift's landing and a reward effect use it.
//
// The VIP prop is refused, with a popup, while the VIP slot holds or awaits a
// vehicle (one on its way, one chosen, or a choice still to be made): a second
// airlift would set its vehicle down on the first.

#include <array>
#include <functional>

#include "core/Fleet.h"
#include "core/Props.h"
#include "platform/scene/Component.h"

namespace curb {

class BusStopStotManager;
class CarController;
class GameManager;
class GameObject;
class PlayContext;
class Prompts;
class VehicleGroupManager;
class VisitorSpawnManager;
class VisitorController;

class PropManager : public Component, public CuttingMoments {
 public:
  // A use is free when a whole number drawn from 0 to kFreeUseDrawMax
  // (inclusive) is at most the free-use chance.
  static constexpr int kFreeUseDrawMax = 100;

  // Coin price of a prop by money: the props list's, unless the scene sets
  // "<name>Price" ("Game/Props").
  int Price(PropKind kind) const { return prices_[PropIndex(kind)]; }
  void SetPrice(PropKind kind, int price) { prices_[PropIndex(kind)] = price; }

  VisitorSpawnManager* visitorSpawnManager = nullptr;
  VehicleGroupManager* vehicleGroupManager = nullptr;
  BusStopStotManager* busStopStotManager = nullptr;
  Prompts* tipsManager = nullptr;

  void Awake() override;

  void VisitorSpawnByUse();
  void VisitorSpawnByMoney(int num);
  void VisitorSpawnByVideo();
  void VisitorSpawnByReward();

  void VehicleRefreshByUse();
  void VehicleRefreshByMoney(int num);
  void VehicleRefreshByVideo();
  // The free vehicle refresh; offered for rewards and scenes, nothing calls it yet.
  void VehicleRefreshByReward();

  void VipParckingByUse();
  void VipParckingByMoney(int num);
  void VipParckingByVideo();
  void VipParckingByReward();

  // The same for any prop of the props list.
  void UseByUse(PropKind kind);
  void UseByMoney(PropKind kind, int num);
  void UseByVideo(PropKind kind);
  void UseByReward(PropKind kind);

  // Boards at once the queued passengers of `car`'s colour, head first, up to
  // its free seats, and makes new passengers of that colour for the seats
  // left; they leave the queue out of turn.
  void QueueCuttingMoment(CarController* car) override;

  // The VIP slot holds or awaits a vehicle; the VIP prop waits until it is free.
  bool VipParckingBusy() const;
  // The draw of one use: `draw` in [0, kFreeUseDrawMax] against the free-use chance in percent.
  static bool UseIsFree(float zeroConsumption, int draw);

 private:
  void VisitorRefresh();
  void VehicleRefresh();
  void VisitorRefreshAndClose();
  void VehicleRefreshAndClose();
  // Choosing mode, the VIP use panel closed, the VIP choice panel opened.
  void ChooseVipCar();
  // True, with its popup, while the prop cannot be used now (the VIP slot is taken).
  bool Refused(PropKind kind) const;
  // The prop's effect once paid for, its use panel closed (by reward: only the effect).
  void Carry(PropKind kind, bool byReward);
  // Spends one held prop unless the draw makes this use free; false, with
  // the shortage popup, when none is held.
  bool SpendHeldProp(PropKind kind);
  // Takes the price; false, with the shortage popup, when the coins fall short.
  bool Pay(int num);
  // Runs `effect` once a rewarded video has been watched, then says so.
  void AfterVideo(std::function<void()> effect);
  void CloseUsePanel(PropKind which);

  PlayContext* play_ = nullptr;
  std::array<int, kPropCount> prices_ = [] {
    std::array<int, kPropCount> prices{};
    for (const PropInfo& prop : kProps) prices[PropIndex(prop.kind)] = prop.price;
    return prices;
  }();
};

}  // namespace curb
