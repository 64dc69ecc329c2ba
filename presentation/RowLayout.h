#pragma once
// Lays the active children of a widget out in one row centred on it,
// `spacing` canvas units apart, every frame: buttons that show only on some
// channels leave no gap when they hide. Children keep their own width and
// height; only their x moves (they are anchored and pivoted at their centre).

#include "platform/scene/Component.h"

namespace curb {

class RowLayout : public Component {
 public:
  float spacing = 20;

  void Start() override;
  void Update() override;

  // Places the children now.
  void Arrange();
};

}  // namespace curb
