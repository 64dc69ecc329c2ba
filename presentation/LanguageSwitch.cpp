/*
 * Passes a click on to the process-wide manager, which holds the language.
 */
#include "presentation/LanguageSwitch.h"

#include "presentation/LocalizationManager.h"

namespace curb {

void LanguageSwitch::Switch() { LocalizationManager::GetInstance().SwitchLanguage(); }

}  // namespace curb
