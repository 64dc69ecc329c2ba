#include "platform/storage/SqliteKeyValueStore.h"

#include <sqlite3.h>

#include <array>
#include <climits>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/StoreJournal.h"
#include "platform/storage/StoreSync.h"

namespace curb {

namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kKindInt = 0;
constexpr int kKindText = 1;

constexpr const char* kCreateSchema =
    "CREATE TABLE prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"
    " int_value INTEGER,"
    " text_value TEXT,"
    " CHECK ((kind = 0 AND int_value IS NOT NULL) OR (kind = 1 AND text_value IS NOT NULL))"
    ") STRICT;"
    "PRAGMA user_version = 1;";

struct Column {
  const char* name;
  const char* type;
  int primaryKey;
};
constexpr std::array<Column, 4> kColumns = {{
    {"key", "TEXT", 1},
    {"kind", "INTEGER", 0},
    {"int_value", "INTEGER", 0},
    {"text_value", "TEXT", 0},
}};

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// Why a file could not serve as the store, and whether moving it aside helps.
struct Problem {
  std::string what;
  bool moveAside = true;
};

Problem FromSqlite(sqlite3* db, int rc, const char* doing) {
  const int primary = rc & 0xff;
  std::string detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (primary) {
    case SQLITE_NOTADB: return {"is not a database (" + detail + ")"};
    case SQLITE_CORRUPT: return {"is damaged (" + detail + ")"};
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {"is locked by another process (" + detail + ")", false};
    default: return {std::string("failed while ") + doing + " (" + detail + ")"};
  }
}

// Runs a statement that returns rows of one text column.
int QueryTexts(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    rows.emplace_back(text != nullptr ? text : "");
    rc = SQLITE_OK;
  }
  sqlite3_finalize(statement);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Reads, never writes: a file that turns out not to be ours is left byte for byte as found.
std::optional<Problem> CheckSchema(sqlite3* db, bool& fresh) {
  std::vector<std::string> version;
  int rc = QueryTexts(db, "PRAGMA user_version", version);
  if (rc != SQLITE_OK) return FromSqlite(db, rc, "reading its schema version");
  if (version.empty()) return Problem{"has no schema version"};
  // Every schema object, not only the tables: a trigger or view of someone
  // else's could silently drop or rewrite the game's writes.
  std::vector<std::string> objects;
  rc = QueryTexts(db, "SELECT type || ' ' || name FROM sqlite_schema ORDER BY 1", objects);
  if (rc != SQLITE_OK) return FromSqlite(db, rc, "reading its tables");

  fresh = objects.empty() && version[0] == "0";
  if (fresh) return std::nullopt;

  std::string found = "schema version " + version[0] + ", objects:";
  for (const std::string& object : objects) found += " " + object;
  const Problem wrong{"holds a different schema (" + found + ")"};
  const std::vector<std::string> ours = {"index sqlite_autoindex_prefs_1", "table prefs"};
  if (version[0] != std::to_string(kSchemaVersion) || objects != ours) return wrong;

  sqlite3_stmt* info = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid", -1, &info, nullptr);
  size_t index = 0;
  bool matches = rc == SQLITE_OK;
  while (matches && sqlite3_step(info) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
    matches = index < kColumns.size() && name != nullptr && type != nullptr &&
              std::string(name) == kColumns[index].name && std::string(type) == kColumns[index].type &&
              sqlite3_column_int(info, 2) == kColumns[index].primaryKey;
    ++index;
  }
  sqlite3_finalize(info);
  if (!matches || index != kColumns.size()) return wrong;
  return std::nullopt;
}

std::optional<Problem> CreateSchema(sqlite3* db) {
  const std::string sql = "BEGIN IMMEDIATE;" + std::string(kCreateSchema) + "COMMIT;";
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return std::nullopt;
  Problem problem = FromSqlite(db, rc, "creating its table");
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return problem;
}

std::optional<Problem> CheckIntegrity(sqlite3* db) {
  std::vector<std::string> rows;
  const int rc = QueryTexts(db, "PRAGMA quick_check", rows);
  if ((rc & 0xff) == SQLITE_CORRUPT) return Problem{"failed its integrity check (" + std::string(sqlite3_errmsg(db)) + ")"};
  if (rc != SQLITE_OK) return FromSqlite(db, rc, "checking its integrity");
  if (rows.size() == 1 && rows[0] == "ok") return std::nullopt;
  std::string report = rows.empty() ? "no result" : rows[0];
  for (char& c : report) {
    if (c == '\n') c = ';';  // keep the log line on one line
  }
  return Problem{"failed its integrity check (" + report + ")"};
}

#ifdef __EMSCRIPTEN__
// In the browser the file lives in memory and every write copies the changed
// files to IndexedDB whole (StoreSync.h). With a rollback journal the committed
// store is the one small file at every copy; write-ahead logging would copy its
// log and shared-memory files as well on each write (about eight times the
// bytes) and lean on the emulated shared memory at every page load.
constexpr const char* kJournalMode = "delete";
#else
constexpr const char* kJournalMode = "wal";
#endif

// Opens `file` as a store ready for use, or says why it cannot be one.
sqlite3* OpenStore(const fs::path& file, Problem& problem) {
  std::error_code error;
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), error);
    if (error) {
      problem = {"has a folder that cannot be created (" + error.message() + ")", false};
      return nullptr;
    }
  }
  if (fs::exists(fs::symlink_status(file)) && !fs::is_regular_file(file, error)) {
    problem = {"is not a regular file"};
    return nullptr;
  }

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    problem = FromSqlite(db, rc, "opening");
    problem.moveAside = fs::exists(fs::symlink_status(file));
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  // A second copy of the game may be writing; wait for it rather than call the file broken.
  sqlite3_busy_timeout(db, 2000);

  // Check before anything writes: switching the journal mode rewrites the file header.
  bool fresh = false;
  std::optional<Problem> found = CheckIntegrity(db);
  if (!found) found = CheckSchema(db, fresh);
  std::vector<std::string> mode;
  if (!found) {
    rc = QueryTexts(db, (std::string("PRAGMA journal_mode = ") + kJournalMode).c_str(), mode);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) found = FromSqlite(db, rc, "setting it up");
  }
  if (!found && fresh) found = CreateSchema(db);
  if (found) {
    problem = *found;
    sqlite3_close(db);
    return nullptr;
  }
  if (mode.empty() || mode[0] != kJournalMode) {
    Log::Warning("Store " + Quoted(file) + " could not use journal mode " + kJournalMode + "; using " +
                 (mode.empty() ? std::string("unknown") : mode[0]));
  }
  return db;
}

// Renames the file and its SQLite side files to <file>.corrupt-<n>, keeping
// them together so the moved store can still be opened and inspected.
std::optional<fs::path> MoveAside(const fs::path& file) {
  std::error_code error;
  fs::path target;
  for (int n = 1;; ++n) {
    target = file;
    target += ".corrupt-" + std::to_string(n);
    if (!fs::exists(fs::symlink_status(target, error))) break;
  }
  fs::rename(file, target, error);
  if (error) {
    Log::Error("Could not move store " + Quoted(file) + " aside to " + Quoted(target) + ": " + error.message());
    return std::nullopt;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    fs::path side = file;
    side += suffix;
    if (!fs::exists(fs::symlink_status(side, error))) continue;
    fs::path sideTarget = target;
    sideTarget += suffix;
    fs::rename(side, sideTarget, error);
    if (error) {
      Log::Error("Could not move " + Quoted(side) + " aside to " + Quoted(sideTarget) + ": " + error.message());
      return std::nullopt;
    }
  }
  return target;
}

// Resets a statement when the call that used it returns.
struct ResetOnExit {
  sqlite3_stmt* statement;
  ~ResetOnExit() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

void BindKey(sqlite3_stmt* statement, const std::string& key) {
  sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

}  // namespace

struct SqliteKeyValueStore::Statements {
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;

  ~Statements() {
    for (sqlite3_stmt* statement : {get, set, remove, removeAll}) sqlite3_finalize(statement);
  }
};

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::Open(const fs::path& file) {
  Problem problem;
  if (sqlite3* db = OpenStore(file, problem)) {
    std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(db, file, false));
    if (store->Prepare()) return store;
    problem = {"could not prepare its statements"};
  }

  if (problem.moveAside && fs::exists(fs::symlink_status(file))) {
    if (const std::optional<fs::path> movedTo = MoveAside(file)) {
      Log::Error("Store " + Quoted(file) + " " + problem.what + "; moved it to " + Quoted(*movedTo) +
                 " and started a fresh store");
      if (sqlite3* db = OpenStore(file, problem)) {
        std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(db, file, false));
        if (store->Prepare()) return store;
        problem = {"could not prepare its statements"};
      }
      Log::Error("Could not make a fresh store at " + Quoted(file) + ": it " + problem.what +
                 "; keeping settings in memory for this run");
      return OpenInMemory();
    }
  }
  Log::Error("Store " + Quoted(file) + " " + problem.what +
             "; keeping settings in memory for this run, the game starts on defaults");
  return OpenInMemory();
}

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::OpenInMemory() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
    std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(db, ":memory:", true));
    if (!CreateSchema(db) && store->Prepare()) return store;
  } else {
    sqlite3_close(db);
  }
  // Only an allocation failure gets here; the store then answers every Get with its default.
  Log::Error("Could not create an in-memory store; settings will not be kept");
  return std::unique_ptr<SqliteKeyValueStore>(new SqliteKeyValueStore(nullptr, ":memory:", true));
}

SqliteKeyValueStore::SqliteKeyValueStore(sqlite3* db, fs::path file, bool inMemory)
    : _db(db), _statements(std::make_unique<Statements>()), _file(std::move(file)), _inMemory(inMemory) {
  if (!_inMemory && _db != nullptr) _journal = StoreJournal::FromEnvironment();
}

SqliteKeyValueStore::~SqliteKeyValueStore() {
  _statements.reset();
  sqlite3_close(_db);
}

bool SqliteKeyValueStore::Prepare() {
  if (_db == nullptr) return false;
  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&_statements->get, "SELECT kind, int_value, text_value FROM prefs WHERE key = ?1"},
      {&_statements->set,
       "INSERT INTO prefs (key, kind, int_value, text_value) VALUES (?1, ?2, ?3, ?4) "
       "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value, "
       "text_value = excluded.text_value"},
      {&_statements->remove, "DELETE FROM prefs WHERE key = ?1"},
      {&_statements->removeAll, "DELETE FROM prefs"},
  };
  for (const auto& [slot, sql] : statements) {
    if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr) != SQLITE_OK) {
      Log::Error("Store " + Quoted(_file) + ": could not prepare a statement (" + sqlite3_errmsg(_db) + ")");
      return false;
    }
  }
  return true;
}

bool SqliteKeyValueStore::Step(sqlite3_stmt* statement, const char* action, const std::string& key) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
    if (!_inMemory) StoreWritten();
    return true;
  }
  Log::Error("Store " + Quoted(_file) + ": could not " + action + " \"" + key + "\" (" + sqlite3_errmsg(_db) + ")");
  return false;
}

int SqliteKeyValueStore::GetInt(const std::string& key, int defaultValue) {
  sqlite3_stmt* get = _statements->get;
  if (get == nullptr) return defaultValue;
  ResetOnExit reset{get};
  BindKey(get, key);
  if (sqlite3_step(get) != SQLITE_ROW) return defaultValue;
  if (sqlite3_column_int(get, 0) != kKindInt) {
    Log::Warning("Store key \"" + key + "\" holds a string, read as an integer; using the default");
    return defaultValue;
  }
  const sqlite3_int64 value = sqlite3_column_int64(get, 1);
  if (value < INT_MIN || value > INT_MAX) {
    Log::Warning("Store key \"" + key + "\" holds " + std::to_string(value) + ", beyond int range; using the default");
    return defaultValue;
  }
  return static_cast<int>(value);
}

std::string SqliteKeyValueStore::GetString(const std::string& key, const std::string& defaultValue) {
  sqlite3_stmt* get = _statements->get;
  if (get == nullptr) return defaultValue;
  ResetOnExit reset{get};
  BindKey(get, key);
  if (sqlite3_step(get) != SQLITE_ROW) return defaultValue;
  if (sqlite3_column_int(get, 0) != kKindText) {
    Log::Warning("Store key \"" + key + "\" holds an integer, read as a string; using the default");
    return defaultValue;
  }
  const auto* text = static_cast<const char*>(sqlite3_column_blob(get, 2));
  return text == nullptr ? std::string() : std::string(text, static_cast<size_t>(sqlite3_column_bytes(get, 2)));
}

void SqliteKeyValueStore::SetInt(const std::string& key, int value) {
  sqlite3_stmt* set = _statements->set;
  if (set == nullptr) return;
  ResetOnExit reset{set};
  BindKey(set, key);
  sqlite3_bind_int(set, 2, kKindInt);
  sqlite3_bind_int64(set, 3, value);
  sqlite3_bind_null(set, 4);
  if (!_journal) {
    Step(set, "store", key);
    return;
  }
  const uint64_t seq = _journal->BeginSetInt(key, value);
  _journal->End(seq, Step(set, "store", key));
}

void SqliteKeyValueStore::SetString(const std::string& key, const std::string& value) {
  sqlite3_stmt* set = _statements->set;
  if (set == nullptr) return;
  ResetOnExit reset{set};
  BindKey(set, key);
  sqlite3_bind_int(set, 2, kKindText);
  sqlite3_bind_null(set, 3);
  sqlite3_bind_text64(set, 4, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (!_journal) {
    Step(set, "store", key);
    return;
  }
  const uint64_t seq = _journal->BeginSetString(key, value);
  _journal->End(seq, Step(set, "store", key));
}

bool SqliteKeyValueStore::HasKey(const std::string& key) {
  sqlite3_stmt* get = _statements->get;
  if (get == nullptr) return false;
  ResetOnExit reset{get};
  BindKey(get, key);
  return sqlite3_step(get) == SQLITE_ROW;
}

void SqliteKeyValueStore::DeleteKey(const std::string& key) {
  sqlite3_stmt* remove = _statements->remove;
  if (remove == nullptr) return;
  ResetOnExit reset{remove};
  BindKey(remove, key);
  if (!_journal) {
    Step(remove, "delete", key);
    return;
  }
  const uint64_t seq = _journal->BeginDelete(key);
  _journal->End(seq, Step(remove, "delete", key));
}

void SqliteKeyValueStore::DeleteAll() {
  sqlite3_stmt* removeAll = _statements->removeAll;
  if (removeAll == nullptr) return;
  ResetOnExit reset{removeAll};
  if (!_journal) {
    Step(removeAll, "delete", "every key");
    return;
  }
  const uint64_t seq = _journal->BeginDeleteAll();
  _journal->End(seq, Step(removeAll, "delete", "every key"));
}

void SqliteKeyValueStore::Save() {
  if (_db == nullptr || _inMemory) return;
  const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  // Busy means a reader holds old pages; the next checkpoint catches up, nothing is at risk.
  if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
    Log::Warning("Store " + Quoted(_file) + ": checkpoint failed (" + sqlite3_errmsg(_db) + ")");
  }
}

std::filesystem::path DefaultStorePath(const std::optional<std::filesystem::path>& dataDirOverride) {
  return DefaultDataDir(dataDirOverride) / "store.db";
}

}  // namespace curb
