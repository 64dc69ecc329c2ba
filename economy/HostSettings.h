#pragma once
// How the program sets up the channel bridge: test mode for headless runs,
// and the contact address the customer-service dialog shows.

#include <string>

namespace curb {

struct HostSettings {
  // Test mode: nothing reaches the host; videos pay at once.
  bool isTest = false;
  std::string contactAddress = "support@curbside.example";
};

}  // namespace curb
