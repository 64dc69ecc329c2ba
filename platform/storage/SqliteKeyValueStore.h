#pragma once
// KeyValueStore kept in one SQLite file. Every Set and Delete is its own
// transaction with synchronous FULL, so it is on disk when the call returns,
// unless the file cannot take it right now (see "Writes" below).
//
// Opening never fails and never throws a healthy profile away:
// - a file shown to be damaged (not a database, another schema, a failing
//   full integrity check) has every key and value that can still be read
//   copied out, is moved aside to <file>.corrupt-<n>, and a fresh store is
//   made in its place holding what was saved;
// - a file that cannot be used for other reasons (I/O errors, no space, no
//   permission, read-only, locked at start) is left exactly as it is: the run
//   keeps its values in memory, starting from whatever could be read, and the
//   next start uses the file again;
// - if no file can be made at all, the store lives in memory on defaults.
//
// Writes never block the caller. One that cannot go through (another process
// holds the file, no space left, the file turned read-only) waits in a queue,
// in order, and RetryPending() tries again: every frame while the file is
// locked, every `retryInterval` after other failures. Reads see queued writes.
// A read that fails answers with the last value seen for the key.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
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
};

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
  // Tries the queued writes once more, waiting up to lockWaitOutsidePlay for a lock; the ones still failing are logged as lost.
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
  // Puts `rows` in the store in one transaction (a fresh store after a recovery, memory).
  bool Fill(const std::map<std::string, Value>& rows);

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
