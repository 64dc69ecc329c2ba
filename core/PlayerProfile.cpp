/*
 * Turns a level number into a call on the matching numbered virtual accessor and keeps no state
 * itself; both switches must cover the same levels.
 */
#include "core/PlayerProfile.h"

#include <string>

#include "platform/log/Log.h"

namespace curb {

bool PlayerProfile::guideLevel(int level) const {
  switch (level) {
    case 1: return guideLevel1();
    case 2: return guideLevel2();
    case 3: return guideLevel3();
    case 4: return guideLevel4();
    default: return false;
  }
}

void PlayerProfile::SetGuideLevel(int level, bool value) {
  switch (level) {
    case 1: SetGuideLevel1(value); break;
    case 2: SetGuideLevel2(value); break;
    case 3: SetGuideLevel3(value); break;
    case 4: SetGuideLevel4(value); break;
    // A dropped write leaves a warning in the log, while reading such a level quietly gives false.
    default: Log::Warning("没有第 " + std::to_string(level) + " 关的引导标记"); break;
  }
}

}  // namespace curb
