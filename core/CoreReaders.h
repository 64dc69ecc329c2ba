#pragma once

#include <nlohmann/json_fwd.hpp>

#include "core/Types.h"

namespace curb {

class ComponentRegistry;

// Scene-file readers for the components of core/.
void RegisterCoreReaders(ComponentRegistry& registry);

// A colour stored as an integer under "visitorType"; an unknown value keeps the fallback.
VisitorType ReadColour(const nlohmann::json& data, VisitorType fallback);

}  // namespace curb
