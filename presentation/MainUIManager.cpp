/*
 * Both entry points report state 2 straight after asking for the level scene, without waiting for
 * it to be loaded.
 */
#include "presentation/MainUIManager.h"

#include "presentation/LoadingManager.h"
#include "presentation/Feedback.h"

namespace curb {

void MainUIManager::Start() {
  Feedback(world()).ReportState(1);
  LoadingManager::LoadScene(world(), kGameScene);
  Feedback(world()).ReportState(2);
}

void MainUIManager::GameStart() {
  LoadingManager::LoadScene(world(), kGameScene);
  Feedback(world()).ReportState(2);
}

}  // namespace curb
