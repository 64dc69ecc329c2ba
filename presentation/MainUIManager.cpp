#include "presentation/MainUIManager.h"

#include "economy/Constant.h"
#include "presentation/LoadingManager.h"

namespace curb {

namespace {
void ReportState(HostState num) {
  if (Constant::instance) Constant::instance->changeState(num);
}
}  // namespace

void MainUIManager::Start() {
  ReportState(HostState::Title);
  LoadingManager::LoadScene(world(), kGameScene);
  ReportState(HostState::LevelStart);
}

void MainUIManager::GameStart() {
  LoadingManager::LoadScene(world(), kGameScene);
  ReportState(HostState::LevelStart);
}

}  // namespace curb
