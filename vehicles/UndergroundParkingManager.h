#pragma once
// Owner of the level's underground garages. The garages, their belts and
// their release of one vehicle at a time come with the garage work; the
// level controller only holds the reference for now.

#include "platform/scene/Component.h"

namespace curb {

class UndergroundParkingManager : public Component {};

}  // namespace curb
