/*
 * Registers the popup and cosmetic readers through one call.
 */
#include "presentation/PresentationReaders.h"

namespace curb {

void RegisterPresentationReaders(ComponentRegistry& registry) {
  RegisterPopupReaders(registry);
  RegisterCosmeticReaders(registry);
}

}  // namespace curb
