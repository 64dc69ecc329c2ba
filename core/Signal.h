#pragma once
// A typed change event. What must flow up the folder order (a profile value
// the display shows, a vehicle arriving that a reward waits for) is raised
// here by its one owner and handled by whoever connected. Handlers run at
// once, in the order they connected; a handler may connect or disconnect
// others while a raise runs (a newly connected one first hears the next raise).
//
// A `Connection` ends the subscription when it goes, so a component keeps
// its connections in fields and they end with it. Either side may go first.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace curb {

class Connection {
 public:
  Connection() = default;
  explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
  Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      Disconnect();
      disconnect_ = std::exchange(other.disconnect_, nullptr);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  void Disconnect() {
    if (disconnect_) std::exchange(disconnect_, nullptr)();
  }
  bool connected() const { return static_cast<bool>(disconnect_); }

 private:
  std::function<void()> disconnect_;
};

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  [[nodiscard]] Connection Connect(Handler handler) {
    auto entry = std::make_shared<Entry>(Entry{std::move(handler), true});
    handlers_->push_back(entry);
    std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list = handlers_;
    std::weak_ptr<Entry> weakEntry = entry;
    return Connection([list, weakEntry] {
      auto handlers = list.lock();
      auto gone = weakEntry.lock();
      if (!handlers || !gone) return;
      // Only marked: the handler may be the one running now.
      gone->live = false;
      std::erase(*handlers, gone);
    });
  }

  void Raise(Args... args) const {
    // A copy, so handlers may change the list; a disconnected one is skipped.
    const std::vector<std::shared_ptr<Entry>> now = *handlers_;
    for (const auto& entry : now)
      if (entry->live) entry->handler(args...);
  }

  bool empty() const { return handlers_->empty(); }

 private:
  struct Entry {
    Handler handler;
    bool live;
  };
  std::shared_ptr<std::vector<std::shared_ptr<Entry>>> handlers_ =
      std::make_shared<std::vector<std::shared_ptr<Entry>>>();
};

}  // namespace curb
