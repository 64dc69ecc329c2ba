#pragma once
// KeyValueStore kept in one SQLite file. Every Set and Delete is its own
// transaction with synchronous FULL, so it is on disk when the call returns.
//
// Opening never fails: a file that is not a readable store of ours (not a
// database, another schema, damaged pages) is moved aside to
// <file>.corrupt-<n> and a fresh store is made in its place; if no file can be
// made at all, the store lives in memory and the game runs on defaults.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/storage/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace curb {

class StoreJournal;

class SqliteKeyValueStore : public KeyValueStore {
 public:
  static std::unique_ptr<SqliteKeyValueStore> Open(const std::filesystem::path& file);
  // A store that keeps nothing after it is destroyed (tests, tools).
  static std::unique_ptr<SqliteKeyValueStore> OpenInMemory();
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

  // True when the file could not be used and values last only as long as this object.
  bool inMemory() const { return _inMemory; }
  const std::filesystem::path& file() const { return _file; }

 private:
  struct Statements;
  SqliteKeyValueStore(sqlite3* db, std::filesystem::path file, bool inMemory);
  bool Prepare();
  bool Step(sqlite3_stmt* statement, const char* action, const std::string& key);

  sqlite3* _db = nullptr;
  std::unique_ptr<Statements> _statements;
  // Crash-safety checks only (see StoreJournal.h); null in normal runs.
  std::unique_ptr<StoreJournal> _journal;
  std::filesystem::path _file;
  bool _inMemory = false;
};

// Where the store lives: <dataDirOverride>/store.db, else $XDG_DATA_HOME/curbside/store.db,
// else $HOME/.local/share/curbside/store.db.
std::filesystem::path DefaultStorePath(const std::optional<std::filesystem::path>& dataDirOverride);

}  // namespace curb
