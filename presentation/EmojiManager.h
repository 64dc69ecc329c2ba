#pragma once
// The emoji rhythm of waiting passengers. For now only the level reset
// exists; the rhythm itself (every 10 to 14 s) comes with the emoji work.

#include "platform/scene/Component.h"

namespace curb {

class EmojiManager : public Component {
 public:
  // Level start: stops the running rhythm.
  void Init();
};

}  // namespace curb
