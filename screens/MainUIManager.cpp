/*
 * Requests the level scene when the title scene starts, or again on GameStart, and reports the
 * level start right after each request.
 */
#include "screens/MainUIManager.h"

#include "screens/LoadingManager.h"
#include "presentation/Feedback.h"

namespace curb {

void MainUIManager::Start() {
  Feedback(world()).ReportState(HostState::Title);
  SceneLoader::LoadScene(world(), kGameScene);
  Feedback(world()).ReportState(HostState::LevelStart);
}

void MainUIManager::GameStart() {
  SceneLoader::LoadScene(world(), kGameScene);
  Feedback(world()).ReportState(HostState::LevelStart);
}

}  // namespace curb
