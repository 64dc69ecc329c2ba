#pragma once
// The one way a message reaches the player. The first live one is
// `instance`; a later copy removes its own object. For now a message is
// logged and kept in `shownMessages`; the toast queue and the floating "+n"
// texts come with the popup work.

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"

namespace curb {

class PopupTextManager : public Component {
 public:
  static PopupTextManager* instance;

  void ShowPopup(std::string_view message);
  const std::vector<std::string>& shownMessages() const { return shownMessages_; }

  ~PopupTextManager() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<std::string> shownMessages_;
};

}  // namespace curb
