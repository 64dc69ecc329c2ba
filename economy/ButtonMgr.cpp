/*
 * Decides whether a channel button is visible and carries out its tap. Start hides the object,
 * asks the channel service for the channel name, and shows the object again only if ShowsFor
 * agrees; the age badge then picks its picture, while the other kinds hook OnTap to their Button.
 * OnTap fetches the service from the play context again, since it may have gone since Start.
 */
#include "economy/ButtonMgr.h"

#include <string>

#include "economy/Constant.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"

namespace curb {

// Without a host the channel reads "none", which leaves EXIT and AGE visible. On "oppo" the exit,
// more-games, YINSI, KEFU and AGE kinds show, and REWARD depends on the flag alone.
bool ButtonMgr::ShowsFor(BTN kind, std::string_view channel, bool rewardOffered) {
  switch (kind) {
    case BTN::EXIT: return true;
    case BTN::MOREGAME: return channel == "oppo";
    case BTN::YINSI: return channel != "none" && channel != "overseas";
    case BTN::KEFU: return channel == "oppo" || channel == "vivo" || channel == "hwedu";
    case BTN::LANG: return channel == "hw";
    case BTN::AGE: return channel != "overseas";
    case BTN::REWARD: return rewardOffered;
  }
  // Reached only by a value outside the enum, which stays hidden.
  return false;
}

void ButtonMgr::Awake() { play_ = &PlayContext::Of(world()); }

void ButtonMgr::Start() {
  // Hidden first, so each early return below leaves the button out of sight.
  gameObject().SetActive(false);
  Constant* constant = play_->constant.get();
  if (!constant) {
    Log::Warning("渠道服务不存在, 按钮保持隐藏: " + gameObject().name);
    return;
  }
  const std::string channel = constant->getChannel();
  // The kind is tested first, so the host is asked about rewards only for a reward button.
  const bool rewardOffered = kind == BTN::REWARD && constant->getReward();
  if (!ShowsFor(kind, channel, rewardOffered)) return;
  gameObject().SetActive(true);

  if (kind == BTN::AGE) {
    ShowAge(*constant);
    return;
  }
  Button* button = gameObject().GetComponent<Button>();
  if (!button) {
    Log::Warning("渠道按钮缺少 Button: " + gameObject().name);
    return;
  }
  // The button lives on this object, so it never outlives the listener's target.
  button->onClick.AddListener([this] { OnTap(); });
}

void ButtonMgr::ShowAge(Constant& constant) {
  const int age = constant.getAge();
  // From 18 up the picture set on the Image stays; an age of 12 selects "My/Textrues/12".
  if (age >= 18) return;
  if (age <= 0) {
    Log::Warning("宿主给出的适龄不合法: " + std::to_string(age));
    return;
  }
  Image* image = gameObject().GetComponent<Image>();
  if (!image) {
    Log::Warning("适龄标识缺少 Image: " + gameObject().name);
    return;
  }
  image->sprite = std::string(kAgePicturePrefix) + std::to_string(age);
}

void ButtonMgr::OnTap() {
  Constant* constant = play_->constant.get();
  if (!constant) {
    Log::Warning("渠道服务不存在, 按钮无效: " + gameObject().name);
    return;
  }
  switch (kind) {
    case BTN::EXIT:
      // Without a host there is no activity to close: end the program here.
      if (constant->UsesHost())
        constant->CallHost("exit");
      else
        constant->QuitApplication();
      break;
    case BTN::MOREGAME: constant->CallHost("moreGame"); break;
    case BTN::YINSI: constant->CallHost("clickYS"); break;
    case BTN::KEFU:
      if (constant->contactAddress.empty()) Log::Warning("客服邮箱未设置");
      constant->CallHost("openDialog", {std::string(kServiceTitle), constant->contactAddress});
      break;
    case BTN::LANG: changeLang(); break;
    case BTN::AGE: break;
    case BTN::REWARD: clickReward(); break;
  }
}

void ButtonMgr::changeLang() {
  Constant* constant = play_->constant.get();
  if (!constant || !constant->switchLanguage) {
    Log::Info("语言切换尚未接入");
    return;
  }
  constant->switchLanguage();
}

void ButtonMgr::clickReward() {
  Constant* constant = play_->constant.get();
  if (!constant) {
    Log::Warning("渠道服务不存在, 无法播放激励视频");
    return;
  }
  constant->openVideo([] { Log::Info("激励回调成功"); });
}

}  // namespace curb
