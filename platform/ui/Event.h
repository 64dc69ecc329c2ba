#pragma once
// A list of listeners called in the order they were added.
//
//   int id = button->onClick.AddListener([this] { Buy(); });
//   button->onClick.RemoveListener(id);
//
// Invoke calls a snapshot of the list, so a listener may add or remove
// listeners (itself included) or destroy the widget's object while it runs.

#include <functional>
#include <utility>
#include <vector>

namespace curb {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns the id RemoveListener takes; ids start at 1 and are never reused.
  int AddListener(Listener listener) {
    if (!listener) return 0;
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

  void Invoke(Args... args) const {
    const std::vector<std::pair<int, Listener>> snapshot = listeners_;
    for (const auto& entry : snapshot) entry.second(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

// Buttons and other argument-free notifications.
using ClickEvent = Event<>;
// Toggles report their new state.
using BoolEvent = Event<bool>;
// Progress bars report their new value.
using FloatEvent = Event<float>;

}  // namespace curb
