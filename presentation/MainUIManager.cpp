#include "presentation/MainUIManager.h"

#include "presentation/LoadingManager.h"
#include "presentation/Feedback.h"

namespace curb {

void MainUIManager::Start() {
  Feedback(world()).ReportState(HostState::Title);
  LoadingManager::LoadScene(world(), kGameScene);
  Feedback(world()).ReportState(HostState::LevelStart);
}

void MainUIManager::GameStart() {
  LoadingManager::LoadScene(world(), kGameScene);
  Feedback(world()).ReportState(HostState::LevelStart);
}

}  // namespace curb
