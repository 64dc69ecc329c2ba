#include "presentation/EmojiManager.h"

namespace curb {

void EmojiManager::Init() { StopAllCoroutines(); }

}  // namespace curb
