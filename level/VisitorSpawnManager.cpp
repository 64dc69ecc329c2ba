#include "level/VisitorSpawnManager.h"

namespace curb {

void VisitorSpawnManager::Init() { StopAllCoroutines(); }

void VisitorSpawnManager::Initialize(int level, const std::string& levelName) {
  (void)level;
  (void)levelName;
}

}  // namespace curb
