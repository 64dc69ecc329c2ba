#include "presentation/MainUIManager.h"

#include "economy/Constant.h"
#include "presentation/LoadingManager.h"

namespace curb {

namespace {
void ReportState(int num) {
  if (Constant::instance) Constant::instance->changeState(num);
}
}  // namespace

void MainUIManager::Start() {
  ReportState(1);
  LoadingManager::LoadScene(world(), kGameScene);
  ReportState(2);
}

void MainUIManager::GameStart() {
  LoadingManager::LoadScene(world(), kGameScene);
  ReportState(2);
}

}  // namespace curb
