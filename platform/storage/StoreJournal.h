#pragma once
// A side log of the key-value store's writes, for the crash-safety check:
// with CURBSIDE_STORE_JOURNAL=FILE set, a file-backed store appends each
// write to FILE (fsync'd) before its transaction, and a commit mark (fsync'd)
// after it. After a kill at any moment the store must hold every write marked
// committed; only the one write in flight may be there or not.
//
// Lines: "W <seq> i <key-hex> <int>", "W <seq> s <key-hex> <value-hex>",
// "D <seq> <key-hex>", "A <seq>" (delete all), then "C <seq>" or "F <seq>"
// (committed, failed). Keys and strings are hex so any byte survives.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace curb {

class StoreJournal {
 public:
  static constexpr const char* kEnvironment = "CURBSIDE_STORE_JOURNAL";

  // The journal named by the environment, or null when none is asked for.
  static std::unique_ptr<StoreJournal> FromEnvironment();
  ~StoreJournal();
  StoreJournal(const StoreJournal&) = delete;
  StoreJournal& operator=(const StoreJournal&) = delete;

  // Each returns the write's number for End.
  uint64_t BeginSetInt(const std::string& key, int value);
  uint64_t BeginSetString(const std::string& key, const std::string& value);
  uint64_t BeginDelete(const std::string& key);
  uint64_t BeginDeleteAll();
  void End(uint64_t seq, bool committed);

 private:
  explicit StoreJournal(int fd) : fd_(fd) {}
  uint64_t Begin(const std::string& line);
  void Append(const std::string& line);

  int fd_ = -1;
  uint64_t next_ = 0;
};

// What a journal says the store must hold.
using StoreValue = std::variant<int, std::string>;
using StoreState = std::map<std::string, StoreValue>;

struct JournalReplay {
  // After every committed write.
  StoreState committed;
  // The last write begun and never marked: the store may also hold this state.
  std::optional<StoreState> inFlight;
  int writes = 0;
  // Every committed set, in order: (key, value).
  std::vector<std::pair<std::string, StoreValue>> history;
  bool readable = true;  // false: a line that is not the journal's (reported in `problem`)
  std::string problem;
};

// Replays one run's journal over `start`, what the store held when the run began.
JournalReplay ReplayStoreJournal(const std::filesystem::path& file, const StoreState& start = {});

}  // namespace curb
