#pragma once
// A channel button of the title and settings screens (exit, more games,
// privacy, customer service, language, age badge, reward). It sits next to
// its Button (or, for the age badge, its Image), hides itself at start and
// shows again only where the channel offers that service.

#include <string_view>

#include "platform/scene/Component.h"

namespace curb {

class Constant;
class PlayContext;

enum class BTN { EXIT, MOREGAME, YINSI, KEFU, LANG, AGE, REWARD };

class ButtonMgr : public Component {
 public:
  static constexpr std::string_view kServiceTitle = "客服邮箱";
  static constexpr std::string_view kAgePicturePrefix = "My/Textrues/";

  // Does a button of `kind` show on `channel`? `rewardOffered` is the host's "getReward".
  static bool ShowsFor(BTN kind, std::string_view channel, bool rewardOffered);

  BTN kind = BTN::EXIT;

  void Awake() override;
  void Start() override;
  // What a tap on this button does.
  void OnTap();
  void changeLang();
  void clickReward();

 private:
  void ShowAge(Constant& constant);
  PlayContext* play_ = nullptr;
};

}  // namespace curb
