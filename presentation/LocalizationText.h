#pragma once
// Keeps a text widget on its table text: set at start, and set again on any
// frame where it differs (a language switch shows everywhere at once).
// Put it on every widget that shows a fixed string; scene field "key". The
// table is asked again only when the key or the texts changed.

#include <cstdint>
#include <string>

#include "platform/scene/Component.h"

namespace curb {

class Text;

class LocalizationText : public Component {
 public:
  std::string key;

  void Start() override;
  void Update() override;

 private:
  void Apply();

  Text* text_ = nullptr;
  std::string shown_;  // the table's text for askedKey_ at askedVersion_
  std::string askedKey_;
  uint64_t askedVersion_ = 0;
  bool asked_ = false;
};

}  // namespace curb
