#pragma once
// Passenger generation and queue refresh. For now only the level reset;
// loading the spawn configuration and creating passengers (Initialize), the
// per-colour budgets and the refreshes come with passenger generation.
// Until then passengers enter the queue through GameManager::AddVisitor by hand.

#include <string>

#include "platform/scene/Component.h"

namespace curb {

class VisitorSpawnManager : public Component {
 public:
  // Level start: stops generating.
  void Init();
  // Starts generating the passengers of `levelName` for level `level`.
  void Initialize(int level, const std::string& levelName);
};

}  // namespace curb
