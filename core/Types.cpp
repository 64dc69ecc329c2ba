/*
 * Turns enum values into text, with one switch per type. The text is the enumerator's own name,
 * and a value without a case gives "?". The returned views point at string literals, so they stay
 * valid for the whole run and nobody has to free them.
 */
#include "core/Types.h"

namespace curb {

std::string_view ToString(VisitorType type) {
  switch (type) {
    case VisitorType::Red: return "Red";
    case VisitorType::Green: return "Green";
    case VisitorType::Blue: return "Blue";
    case VisitorType::Purple: return "Purple";
    case VisitorType::Yellow: return "Yellow";
    case VisitorType::Orange: return "Orange";
    case VisitorType::Pink: return "Pink";
    case VisitorType::DarkBlue: return "DarkBlue";
    case VisitorType::Black: return "Black";
    // None is a named value like the others and gives "None", not the "?" below.
    case VisitorType::None: return "None";
  }
  // Reached only by a value that matches no case, such as a bad cast. Without a default label,
  // compilers can warn when a new enumerator is not handled here.
  return "?";
}

std::string_view ToString(CarType type) {
  switch (type) {
    case CarType::Bus: return "Bus";
    case CarType::Van: return "Van";
    case CarType::Car: return "Car";
  }
  return "?";
}

std::string_view ToString(CarState state) {
  switch (state) {
    case CarState::Idle: return "Idle";
    case CarState::Moving: return "Moving";
    case CarState::PickVisitor: return "PickVisitor";
  }
  return "?";
}

std::string_view ToString(CarPlace place) {
  switch (place) {
    case CarPlace::Pooled: return "Pooled";
    case CarPlace::InLot: return "InLot";
    case CarPlace::InGarage: return "InGarage";
    case CarPlace::Driving: return "Driving";
    case CarPlace::AtSlot: return "AtSlot";
    case CarPlace::Airlift: return "Airlift";
    case CarPlace::Leaving: return "Leaving";
  }
  return "?";
}

std::string_view ToString(VisitorState state) {
  switch (state) {
    case VisitorState::LineUp: return "LineUp";
    case VisitorState::Walking: return "Walking";
    case VisitorState::Riding: return "Riding";
  }
  return "?";
}

std::string_view ToString(SpotParkingType type) {
  switch (type) {
    case SpotParkingType::VIP: return "VIP";
    case SpotParkingType::Free: return "Free";
    case SpotParkingType::Video: return "Video";
  }
  return "?";
}

}  // namespace curb
