#include "presentation/ButtonClickTools.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "presentation/Feedback.h"

namespace curb {

void ButtonClickTools::Start() {
  Button* button = gameObject().GetComponent<Button>();
  if (!button) return;
  // The listener may outlive this component (the button can be reused): check it is still there.
  std::weak_ptr<GameObject> owner = gameObject().weak();
  button->onClick.AddListener([this, owner] {
    if (World::Alive(owner)) ButtonClickPlayerAudioClip();
  });
}

void ButtonClickTools::ButtonClickPlayerAudioClip() {
  Feedback(world()).Sound(&AudioManager::tapButtonClip);
}

}  // namespace curb
