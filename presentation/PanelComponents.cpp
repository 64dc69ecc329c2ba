#include "presentation/PanelComponents.h"

#include <string>

#include "platform/json/Json.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"

namespace curb {

void RegisterPanelComponents(ComponentRegistry& registry) {
  (void)registry;
}

}  // namespace curb
