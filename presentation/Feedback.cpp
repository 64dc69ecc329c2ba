/*
 * Passes toasts, sounds and state reports on to the services of the play context. The context is
 * looked up once, on construction, while each service is checked at the call, so one that is
 * absent is tolerated.
 */
#include "presentation/Feedback.h"

#include "core/ChannelService.h"
#include "core/PlayContext.h"
#include "platform/log/Log.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"

namespace curb {

Feedback::Feedback(World& world) : play_(PlayContext::Find(world)) {}

void Feedback::Popup(std::string_view message) const {
  if (PopupTextManager* popups = play_ ? play_->popupTextManager.get() : nullptr)
    popups->ShowPopup(message);
  else
    Log::Warning("提示无法显示: " + std::string(message));
}

void Feedback::PopupKey(std::string_view key) const { Popup(Localize(key)); }

// The argument names a field, not a clip, so the name is read from the live manager and includes
// any change made by the scene.
void Feedback::Sound(std::string AudioManager::*clip) const {
  if (AudioManager* audio = play_ ? play_->audioManager.get() : nullptr) audio->PlayOneShot(audio->*clip);
}

void Feedback::ReportState(int state) const {
  if (ChannelService* channel = play_ ? play_->channel.get() : nullptr) channel->changeState(state);
}

}  // namespace curb
