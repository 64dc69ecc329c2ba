#pragma once
// KeyValueStore kept in one SQLite file. Every Set and Delete is its own
// transaction with synchronous FULL, so it is on disk when the call returns,
// unless the file cannot take it right now (see "Writes" below).
//
// Opening never fails and never throws a healthy profile away:
// - a file shown to be damaged (not a database, another schema, a failing
//   full integrity check) has every key and value that can still be read
//   copied out into a fresh store built beside it (<file>.rebuilding, then
//   <file>.rebuilt once whole); only then is the damaged file moved aside to
//   <file>.corrupt-<n> and the rebuilt one renamed into place. A kill at any
//   step leaves either the damaged file in place (the next start recovers it
//   again) or a whole <file>.rebuilt (the next start puts it in place). The
//   newest kKeptDamagedCopies damaged files are kept, older ones removed.
//   Starts take turns at a recovery by an empty <file>.lock (flock);
// - a file that cannot be used for other reasons (I/O errors, no space, no
//   permission, read-only media, locked at start) is left exactly as it is:
//   the run keeps its values in memory, starting from whatever could be read
//   (read-only, without its write-ahead log if that cannot be opened), and
//   the next start uses the file again. A damaged file that cannot be
//   salvaged or rebuilt for lack of space is treated the same way;
// - if no file can be made at all, the store lives in memory on defaults.
// A new store is built under a temporary name and linked into place, so a
// second start on the same folder never meets a half-made (empty) file.
//
// Writes never block the caller. One that cannot go through (another process
// holds the file, no space left, the file turned read-only) waits in a queue,
// in order, and RetryPending() tries again: every frame while the file is
// locked, every `retryInterval` after other failures. Reads see queued writes.
// A read that fails answers with the last value seen for the key. Writes
// still queued when the store closes (another process held the file past
// lockWaitOutsidePlay) are kept in <file>.waiting and saved by the next start.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/storage/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace curb {

class StoreJournal;

struct StoreOpenOptions {
  // The SQLite VFS to open the file through; empty for the system's own (tests inject faults with one).
  std::string vfs;
  // How long a write that failed for a reason other than a lock waits before it is tried again.
  std::chrono::milliseconds retryInterval{1000};
  // Waiting for another process at open and at close (not during play).
  std::chrono::milliseconds lockWaitOutsidePlay{2000};
  // Called at each step of a recovery with the step's name (tests stop the process there).
  std::function<void(std::string_view step)> onRecoveryStep;
};

// How many damaged files moved aside are kept; older ones are removed.
constexpr int kKeptDamagedCopies = 3;

class SqliteKeyValueStore : public KeyValueStore {
 public:
  // How the file at the store's path was found when it was opened.
  enum class OpenState {
    Healthy,    // a store of ours, or none yet (a fresh one was made)
    Recovered,  // damaged: moved aside, what could be read is in a fresh store
    InMemory,   // could not be used this run; left as it was
  };

  static std::unique_ptr<SqliteKeyValueStore> Open(const std::filesystem::path& file,
                                                   const StoreOpenOptions& options = {});
  // A store that keeps nothing after it is destroyed (tests, tools).
  static std::unique_ptr<SqliteKeyValueStore> OpenInMemory();
  // Tries the queued writes once more, waiting up to lockWaitOutsidePlay for a lock; the ones still failing
  // are kept in <file>.waiting for the next start (logged as lost only if that cannot be written).
  ~SqliteKeyValueStore() override;
  SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
  SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

  int GetInt(const std::string& key, int defaultValue = 0) override;
  void SetInt(const std::string& key, int value) override;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") override;
  void SetString(const std::string& key, const std::string& value) override;
  bool HasKey(const std::string& key) override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  // Writes are durable already; on the desktop this folds the write-ahead log
  // into the main file so that the store file alone holds everything (the
  // browser's store keeps a rollback journal: nothing to fold).
  void Save() override;

  void RetryPending() override;
  size_t pendingWrites() const override { return _pending.size(); }
  std::optional<StoreNotice> TakeNotice() override;

  // True when the file could not be used and values last only as long as this object.
  bool inMemory() const { return _inMemory; }
  OpenState openState() const { return _openState; }
  // Keys copied out of a damaged file (Recovered) or read from an unusable one (InMemory).
  int salvagedKeys() const { return _salvagedKeys; }
  const std::filesystem::path& file() const { return _file; }

  using Value = std::variant<int, std::string>;

 private:
  struct Statements;
  struct Write {
    enum Kind { Set, Delete, DeleteAll } kind = Set;
    std::string key;
    Value value;
  };
  using Clock = std::chrono::steady_clock;

  SqliteKeyValueStore(sqlite3* db, std::filesystem::path file, bool inMemory, const StoreOpenOptions& options);
  bool Prepare();
  // The value `key` holds, with queued writes over what the file holds; nullopt when absent.
  std::optional<Value> Lookup(const std::string& key);
  void Enqueue(Write write);
  void Flush();
  // Commits one write in a transaction of its own; the SQLite result.
  int Commit(const Write& write);
  void NoteFailure(int rc);
  void Notify(StoreNotice notice);
  // Puts `rows` in the store in one transaction (memory).
  bool Fill(const std::map<std::string, Value>& rows);
  // Queues the writes a run before this one could not save (<file>.waiting); the file goes once they are saved.
  void LandWaitingWrites();
  // Writes the queue to <file>.waiting, after the writes another process
  // left there meanwhile; false when that fails too.
  bool KeepWaitingWrites();
  // The writes a <file>.waiting text holds; nullopt when it is not ours or torn.
  static std::optional<std::deque<Write>> ReadWaiting(const std::string& text);

  sqlite3* _db = nullptr;
  std::unique_ptr<Statements> _statements;
  // Crash-safety checks only (see StoreJournal.h); null in normal runs.
  std::unique_ptr<StoreJournal> _journal;
  std::filesystem::path _file;
  bool _inMemory = false;
  OpenState _openState = OpenState::Healthy;
  int _salvagedKeys = 0;
  StoreOpenOptions _options;

  std::deque<Write> _pending;
  // The queue holds writes from <file>.waiting, which is removed once they are saved.
  bool _landingWaiting = false;
  // Which file that was: one another process has written since is not removed with it.
  std::pair<uint64_t, uint64_t> _landedWaiting{};
  Clock::time_point _retryAt{};
  // The failure being logged, so a long outage is one line, not one a frame.
  int _failureLogged = 0;
  bool _readFailureLogged = false;
  // The last value seen per key: what a failing read answers with.
  std::map<std::string, Value> _known;
  std::vector<StoreNotice> _notices;
  std::vector<StoreNotice> _told;
};

// Where the store lives: <dataDirOverride>/store.db, else $XDG_DATA_HOME/curbside/store.db,
// else $HOME/.local/share/curbside/store.db.
std::filesystem::path DefaultStorePath(const std::optional<std::filesystem::path>& dataDirOverride);

}  // namespace curb
