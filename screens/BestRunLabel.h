#pragma once
// The best run on a screen between plays (the title, the loading screen):
// "best: stop N" from the store, read each time the text comes into view and
// written again on a language switch; empty until a play has passed the
// warm-up. Put it beside the Text it writes.

#include "core/Signal.h"
#include "platform/scene/Component.h"

namespace curb {

class BestRunLabel : public Component {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Show();

  Connection languageShown_;
};

}  // namespace curb
