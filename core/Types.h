#pragma once
// The vocabulary every part of the game speaks. The numeric values are stored
// in level files and the profile: never renumber them.

#include <cstdint>
#include <string_view>

namespace curb {

enum class VisitorType : int32_t {
  Red = 0,
  Green = 1,
  Blue = 2,
  Purple = 3,
  Yellow = 4,
  Orange = 5,
  Pink = 6,
  DarkBlue = 7,
  Black = 8,  // also how a disguised vehicle is drawn
  None = 9,   // no colour available; never given to a passenger or vehicle
};

constexpr int kColourCount = 9;

enum class CarType : int32_t { Bus = 0, Van = 1, Car = 2 };

enum class CarState : int32_t { Idle = 0, Moving = 1, PickVisitor = 2 };

// Where a vehicle is, and so the one owner that holds it: the pool, its lot
// group, its garage's queue, its slot (from the moment it leaves the lot for
// it), the airlift, or nobody while it drives off or vanishes.
enum class CarPlace : int32_t { Pooled = 0, InLot = 1, InGarage = 2, Driving = 3, AtSlot = 4, Airlift = 5, Leaving = 6 };

enum class VisitorState : int32_t { LineUp = 0, Walking = 1, Riding = 2 };

enum class SpotParkingType : int32_t { VIP = 0, Free = 1, Video = 2 };

// True for the nine real colours, false for None and values out of range.
constexpr bool IsColour(VisitorType type) {
  const auto value = static_cast<int32_t>(type);
  return value >= 0 && value < kColourCount;
}

std::string_view ToString(VisitorType type);
std::string_view ToString(CarType type);
std::string_view ToString(CarState state);
std::string_view ToString(CarPlace place);
std::string_view ToString(VisitorState state);
std::string_view ToString(SpotParkingType type);

}  // namespace curb
