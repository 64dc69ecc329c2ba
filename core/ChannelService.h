#pragma once
// The host's advertising and channel service as the folders below the
// channel bridge (`Constant`) see it: state reports, rewarded videos and the
// channel's name. Reached through the play context.

#include <functional>
#include <string>

namespace curb {

class ChannelService {
 public:
  // Reports the game's state (1 title, 2 level start, 3 level end, 4-10 panels).
  virtual void changeState(int num) = 0;
  // Shows a rewarded video; `callback` runs once it has been watched to the end.
  virtual void openVideo(std::function<void()> callback) = 0;
  virtual std::string getChannel() = 0;

 protected:
  ~ChannelService() = default;
};

}  // namespace curb
