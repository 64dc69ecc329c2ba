#pragma once
// The props, as one list that the profile, the display, the shop, the prop
// use, the rewards and the bot walk. A new prop is one entry here plus its
// effect (PropManager carries it out).
//
//   for (const PropInfo& prop : kProps) profile.SetPropNum(prop.kind, 0);
//   const PropInfo& vip = PropOf(PropKind::VipParcking);
//
// `kind` is the entry's position: the list is in kind order, and the order
// is the one the profile loads, the display shows and the shop numbers
// (shop item n is the entry at n - 1).

#include <array>
#include <cstddef>
#include <string_view>

namespace curb {

// Kept in the order of the list; the prop-use looks store them as 0, 1, 2.
enum class PropKind : int { VisitorRefresh = 0, VehicleRefresh = 1, VipParcking = 2 };

struct PropInfo {
  PropKind kind;
  // The scene's name: "<name>Panel" on the display, "<name>Price" on the props.
  std::string_view name;
  // The profile's key for the held count; stored profiles rely on it: never rename.
  std::string_view storeKey;
  // Coins in the shop, and for a use by coins unless the scene sets another price.
  int price;
  // The prop button's picture.
  std::string_view sprite;
  // Keys of the language table.
  std::string_view titleKey;     // the prop button's caption
  std::string_view shopItemKey;  // the shop's line for it
  std::string_view shortageKey;  // a use with none held
  std::string_view boughtKey;    // bought in the shop
  std::string_view gotKey;       // "{0}" of it given (a gift)
  // Its button rests through the last chance too, not only while the lot is held.
  bool restsInLastChance = false;
  // The prompts' name for it: "<prompt>UsePanel" and "<prompt>GiftButton" in
  // the scene, "TipsManager.OpenOrCloseUse<Prompt>Prop" and
  // "TipsManager.Get<Prompt>Reward" on its buttons.
  std::string_view promptName = {};
  // The tutorial level whose guide gifts it on its use panel (0: none).
  int giftGuideLevel = 0;
};

inline constexpr std::array<PropInfo, 3> kProps = {{
    {PropKind::VisitorRefresh, "visitorRefresh", "VisitorRefreshNum", 100, "PropButtonVisitorRefresh",
     "Hud/Prop/VisitorRefresh", "Panel/Store/Item/VisitorRefresh", "Popup/NoVisitorRefreshProp",
     "Popup/BuyVisitorRefreshSuccess", "Popup/GotVisitorRefreshProp", false, "visitorRefresh", 2},
    {PropKind::VehicleRefresh, "vehicleRefresh", "VehicleRefreshNum", 100, "PropButtonVehicleRefresh",
     "Hud/Prop/VehicleRefresh", "Panel/Store/Item/VehicleRefresh", "Popup/NoVehicleRefreshProp",
     "Popup/BuyVehicleRefreshSuccess", "Popup/GotVehicleRefreshProp", true, "vehicleRefresh", 3},
    {PropKind::VipParcking, "vipParcking", "VipParckingNum", 120, "PropButtonVipParcking", "Hud/Prop/VipParcking",
     "Panel/Store/Item/VipParcking", "Popup/NoVipParckingProp", "Popup/BuyVipParckingSuccess",
     "Popup/GotVipParckingProp", false, "vipSpotParking", 4},
}};

inline constexpr int kPropCount = static_cast<int>(kProps.size());

// The position of `kind` in the list (and in arrays kept per prop).
constexpr size_t PropIndex(PropKind kind) { return static_cast<size_t>(kind); }

constexpr const PropInfo& PropOf(PropKind kind) { return kProps[PropIndex(kind)]; }

// A kind read from outside (a scene, a test table): false for values not in the list.
constexpr bool IsPropKind(int value) { return value >= 0 && value < kPropCount; }
constexpr bool IsPropKind(PropKind kind) { return IsPropKind(static_cast<int>(kind)); }

namespace props_detail {
constexpr bool InKindOrder() {
  for (int i = 0; i < kPropCount; ++i)
    if (static_cast<int>(kProps[static_cast<size_t>(i)].kind) != i) return false;
  return true;
}
}  // namespace props_detail
static_assert(props_detail::InKindOrder(), "kProps must list the props in PropKind order");

}  // namespace curb
