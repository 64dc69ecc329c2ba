#include "platform/storage/SqliteKeyValueStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/HexText.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/StoreJournal.h"
#include "platform/storage/StoreSync.h"

namespace curb {

namespace fs = std::filesystem;

namespace {

using Value = SqliteKeyValueStore::Value;
using Rows = std::map<std::string, Value>;

constexpr int kSchemaVersion = 1;
constexpr int kKindInt = 0;
constexpr int kKindText = 1;
// Salvage gives up on a damaged file after this many probes past unreadable pages.
constexpr int kSalvageProbes = 4096;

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

const char* VfsName(const StoreOpenOptions& options) { return options.vfs.empty() ? nullptr : options.vfs.c_str(); }

// Damage and foreign files are moved aside; anything else (I/O, space,
// permissions, locks) says nothing about the file, which is kept as it is.
bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Why a file could not serve as the store, and whether moving it aside helps.
struct Problem {
  std::string what;
  bool moveAside = true;
  bool locked = false;  // another process holds the file; it was waited for already
  bool diskFull = false;
};

Problem FromSqlite(sqlite3* db, int rc, const char* doing) {
  const int primary = rc & 0xff;
  std::string detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (primary) {
    case SQLITE_NOTADB: return {"is not a database (" + detail + ")"};
    case SQLITE_CORRUPT: return {"is damaged (" + detail + ")"};
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {"is locked by another process (" + detail + ")", false, true};
    case SQLITE_FULL: return {"cannot be used: the disk is full (" + detail + ")", false, false, true};
    default: return {std::string("failed while ") + doing + " (" + detail + ")", false};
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
  while (matches && (rc = sqlite3_step(info)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
    matches = index < kColumns.size() && name != nullptr && type != nullptr &&
              std::string(name) == kColumns[index].name && std::string(type) == kColumns[index].type &&
              sqlite3_column_int(info, 2) == kColumns[index].primaryKey;
    ++index;
  }
  sqlite3_finalize(info);
  if (matches && rc != SQLITE_DONE) return FromSqlite(db, rc, "reading its columns");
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

// The full check: besides the pages, every index must agree with its table
// (a lookup through a stale index silently reads defaults). A profile is a
// few pages, so it costs well under a millisecond (bench/StoreBench.cpp).
std::optional<Problem> CheckIntegrity(sqlite3* db) {
  std::vector<std::string> rows;
  const int rc = QueryTexts(db, "PRAGMA integrity_check", rows);
  if ((rc & 0xff) == SQLITE_CORRUPT) return Problem{"failed its integrity check (" + std::string(sqlite3_errmsg(db)) + ")"};
  if (rc != SQLITE_OK) return FromSqlite(db, rc, "checking its integrity");
  if (rows.size() == 1 && rows[0] == "ok") return std::nullopt;
  // A page the check could not read for an I/O reason is reported as a row
  // ("Page 3: unable to get the page. error code=10"): that is trouble, not damage.
  for (const std::string& row : rows) {
    const size_t at = row.find("error code=");
    if (at == std::string::npos) continue;
    const int code = std::atoi(row.c_str() + at + 11);
    if (!IsDamage(code)) return Problem{"failed while checking its integrity (" + row + ")", false};
  }
  std::string report = rows.empty() ? "no result" : rows[0];
  if (rows.size() > 1) report += " (and " + std::to_string(rows.size() - 1) + " more)";
  for (char& c : report) {
    if (c == '\n') c = ';';  // keep the log line on one line
  }
  return Problem{"failed its integrity check (" + report + ")"};
}

// One row of the prefs table, or nullopt when its columns do not make a value.
std::optional<std::pair<std::string, Value>> RowValue(sqlite3_stmt* statement, int first) {
  if (sqlite3_column_type(statement, first) != SQLITE_TEXT) return std::nullopt;
  std::string key(reinterpret_cast<const char*>(sqlite3_column_text(statement, first)),
                  static_cast<size_t>(sqlite3_column_bytes(statement, first)));
  const int kind = sqlite3_column_int(statement, first + 1);
  if (kind == kKindInt && sqlite3_column_type(statement, first + 2) == SQLITE_INTEGER) {
    const sqlite3_int64 value = sqlite3_column_int64(statement, first + 2);
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return std::make_pair(std::move(key), Value(static_cast<int>(value)));
  }
  if (kind == kKindText && sqlite3_column_type(statement, first + 3) == SQLITE_TEXT) {
    const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, first + 3));
    return std::make_pair(std::move(key),
                          Value(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, first + 3)))));
  }
  return std::nullopt;
}

// Every row that can be read, walking the table by rowid and stepping over
// pages that fail, then through the key index for rows the walk could not
// reach. Returns the SQLite result of the first failure (SQLITE_OK when none).
int ReadRows(sqlite3* db, Rows& rows) {
  int firstFailure = SQLITE_OK;
  auto failed = [&](int rc) {
    if (firstFailure == SQLITE_OK) firstFailure = rc;
  };
  sqlite3_stmt* walk = nullptr;
  int rc = sqlite3_prepare_v2(
      db, "SELECT rowid, key, kind, int_value, text_value FROM prefs NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid", -1,
      &walk, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(walk);
    return rc;
  }
  sqlite3_int64 next = INT64_MIN;
  int probes = 0;
  sqlite3_int64 skip = 1;
  while (probes < kSalvageProbes) {
    sqlite3_reset(walk);
    sqlite3_bind_int64(walk, 1, next);
    bool progressed = false;
    while ((rc = sqlite3_step(walk)) == SQLITE_ROW) {
      progressed = true;
      skip = 1;
      next = sqlite3_column_int64(walk, 0);
      if (auto row = RowValue(walk, 1)) rows.insert(std::move(*row));
      if (next == INT64_MAX) break;
      ++next;
    }
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) break;
    failed(rc);
    if (!IsDamage(rc)) break;  // an I/O error is not a page to step over
    // The page holding `next` is unreadable: seek further on, faster each time.
    ++probes;
    if (!progressed && next == INT64_MIN) next = 0;
    if (next > INT64_MAX - skip) break;
    next += skip;
    skip = std::min<sqlite3_int64>(skip * 2, 1 << 16);
  }
  sqlite3_finalize(walk);
  if (firstFailure == SQLITE_OK) return SQLITE_OK;

  // Rows under a damaged table page may still be found through the index.
  sqlite3_stmt* keys = nullptr;
  sqlite3_stmt* byRowid = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT rowid FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key", -1, &keys,
                         nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT key, kind, int_value, text_value FROM prefs WHERE rowid = ?1", -1, &byRowid,
                         nullptr) == SQLITE_OK) {
    while (sqlite3_step(keys) == SQLITE_ROW) {
      sqlite3_reset(byRowid);
      sqlite3_bind_int64(byRowid, 1, sqlite3_column_int64(keys, 0));
      if (sqlite3_step(byRowid) == SQLITE_ROW)
        if (auto row = RowValue(byRowid, 0)) rows.insert(std::move(*row));
    }
  }
  sqlite3_finalize(keys);
  sqlite3_finalize(byRowid);
  return firstFailure;
}

fs::path Beside(const fs::path& file, const std::string& suffix) {
  fs::path side = file;
  side += suffix;
  return side;
}

constexpr std::array<const char*, 3> kSideFiles = {"-wal", "-shm", "-journal"};

// No throwing here: a name that cannot be looked up (a loop, too long, no search permission) is not there.
bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

void RemoveWithSideFiles(const fs::path& file) {
  std::error_code error;
  fs::remove(file, error);
  for (const char* side : kSideFiles) fs::remove(Beside(file, side), error);
}

// A rename is only durable once the folder's entry list is on disk too.
void SyncFolder(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// `path` as an SQLite URI naming the file.
std::string FileUri(const fs::path& path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kDigits[c >> 4];
      uri += kDigits[c & 15];
    }
  }
  return uri;
}

int ReadRowsOf(const std::string& name, int flags, const StoreOpenOptions& options, Rows& rows) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, VfsName(options));
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, static_cast<int>(options.lockWaitOutsidePlay.count()));
    rc = ReadRows(db, rows);
  }
  sqlite3_close(db);
  return rc;
}

// What could be read from `file`, opened read-only so nothing of it changes.
Rows ReadWhatCanBeRead(const fs::path& file, const StoreOpenOptions& options) {
  Rows rows;
  if (ReadRowsOf(file.string(), SQLITE_OPEN_READONLY, options, rows) == SQLITE_OK) return rows;
  // On read-only media or in a folder we may not write, the write-ahead log's
  // shared memory cannot be made and nothing reads. The file alone, taken as
  // unchanging, still holds everything up to its last checkpoint (all of it
  // after a clean close).
  Rows alone;
  if (ReadRowsOf(FileUri(file) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, options, alone) ==
          SQLITE_OK &&
      !alone.empty()) {
    Log::Warning("Store " + Quoted(file) + " could only be read as a file that does not change (" +
                 std::to_string(alone.size()) + " values)");
  }
  rows.insert(alone.begin(), alone.end());
  return rows;
}

// Copies `from` to a new file `to`, synced; errno of the failure, 0 when whole. A failed copy is removed again.
int CopyWhole(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int failure = errno;
    ::close(in);
    return failure;
  }
  int failure = 0;
  std::array<char, 64 * 1024> buffer;
  while (failure == 0) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = errno;
    if (got <= 0) break;
    for (ssize_t done = 0; done < got && failure == 0;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno != EINTR) failure = errno;
      if (put > 0) done += put;
    }
  }
  if (failure == 0 && ::fsync(out) != 0) failure = errno;
  if (::close(out) != 0 && failure == 0) failure = errno;
  ::close(in);
  if (failure != 0) ::unlink(to.c_str());
  return failure;
}

std::string DiskFullOr(int failure, const std::string& detail) {
  return failure == ENOSPC || failure == EDQUOT ? "the disk is full (" + detail + ")" : detail;
}

struct Salvage {
  Rows rows;
  bool copied = false;
  std::string why;  // when not copied
  bool diskFull = false;
};

// A copy of the damaged file and its write-ahead log, read and removed
// again: opening the original, even read-only, may fold its log in.
Salvage SalvageFromCopy(const fs::path& file, const StoreOpenOptions& options) {
  Salvage salvage;
  std::error_code error;
  if (!fs::is_regular_file(file, error)) {
    salvage.copied = true;  // nothing to read: a folder or the like in its place
    return salvage;
  }
  const fs::path copy = Beside(file, ".salvage");
  RemoveWithSideFiles(copy);
  for (const char* part : {"", "-wal"}) {
    if (*part != '\0' && !Exists(Beside(file, part))) continue;
    const int failure = CopyWhole(Beside(file, part), Beside(copy, part));
    if (failure != 0) {
      RemoveWithSideFiles(copy);
      salvage.why = "could not be copied to salvage it: " + DiskFullOr(failure, std::strerror(failure));
      salvage.diskFull = failure == ENOSPC || failure == EDQUOT;
      return salvage;
    }
  }
  salvage.copied = true;
  if (options.onRecoveryStep) options.onRecoveryStep("copied");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, VfsName(options)) == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    ReadRows(db, salvage.rows);
  }
  sqlite3_close(db);
  RemoveWithSideFiles(copy);
  return salvage;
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

constexpr const char* kSetSql =
    "INSERT INTO prefs (key, kind, int_value, text_value) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, int_value = excluded.int_value, "
    "text_value = excluded.text_value";

// Binds a value to the set statement's kind and value parameters.
void BindValue(sqlite3_stmt* set, const Value& value) {
  if (const int* number = std::get_if<int>(&value)) {
    sqlite3_bind_int(set, 2, kKindInt);
    sqlite3_bind_int64(set, 3, *number);
    sqlite3_bind_null(set, 4);
  } else {
    const std::string& text = std::get<std::string>(value);
    sqlite3_bind_int(set, 2, kKindText);
    sqlite3_bind_null(set, 3);
    sqlite3_bind_text64(set, 4, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
}

// Makes a whole store holding `rows` at `path` (which must not be in use):
// the schema and every row in one transaction. It is made in the store's own
// journal mode, so that the starts opening it need not switch modes (two
// starts switching at once lock each other out); closing folds the log into
// the file, which alone then holds it all. The SQLite result; a failed build
// is removed.
int BuildStore(const fs::path& path, const Rows& rows, const StoreOpenOptions& options, std::string& detail) {
  RemoveWithSideFiles(path);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, VfsName(options));
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    rc = sqlite3_exec(db, (std::string("PRAGMA journal_mode = ") + kJournalMode + "; PRAGMA synchronous = FULL;" +
                           "BEGIN IMMEDIATE;" + kCreateSchema).c_str(),
                      nullptr, nullptr, nullptr);
  }
  sqlite3_stmt* set = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kSetSql, -1, &set, nullptr);
  for (auto row = rows.begin(); rc == SQLITE_OK && row != rows.end(); ++row) {
    ResetOnExit reset{set};
    BindKey(set, row->first);
    BindValue(set, row->second);
    rc = sqlite3_step(set);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(set);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  // Folded in now rather than at close, where a failure would go unseen.
  if (rc == SQLITE_OK) rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  sqlite3_close(db);
  if (rc == SQLITE_OK && Exists(Beside(path, "-wal"))) {
    rc = SQLITE_IOERR;
    detail = "its write-ahead log was not folded in when it closed";
  }
  if (rc != SQLITE_OK) RemoveWithSideFiles(path);
  return rc;
}

std::string DiskFullOrSqlite(int rc, const std::string& detail) {
  return (rc & 0xff) == SQLITE_FULL ? "the disk is full (" + detail + ")" : detail;
}

// A new store is made whole under a name of its own and linked into place:
// another start on the same folder never meets it half made (an empty file
// would read as a profile lost).
std::optional<Problem> CreateFresh(const fs::path& file, const StoreOpenOptions& options) {
  const fs::path made = Beside(file, ".new-" + std::to_string(::getpid()));
  std::string detail;
  const int rc = BuildStore(made, {}, options, detail);
  if (rc != SQLITE_OK)
    return Problem{"could not be created (" + DiskFullOrSqlite(rc, detail) + ")", false, false, (rc & 0xff) == SQLITE_FULL};
  bool placed = ::link(made.c_str(), file.c_str()) == 0;
  int failure = placed ? 0 : errno;
  // EEXIST: another start made it first, and that one is used. A file system
  // without hard links takes a rename instead.
  if (!placed && failure != EEXIST && !Exists(file)) {
    placed = ::rename(made.c_str(), file.c_str()) == 0;
    failure = placed ? 0 : errno;
  }
  std::error_code error;
  fs::remove(made, error);
  if (placed) {
    SyncFolder(file);
    StoreWritten();
  } else if (!Exists(file)) {
    return Problem{"could not be put in place (" + std::string(std::strerror(failure)) + ")", false};
  }
  return std::nullopt;
}


// Opens `file` as a store ready for use, or says why it cannot be one.
sqlite3* OpenStore(const fs::path& file, const StoreOpenOptions& options, Problem& problem) {
  std::error_code error;
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), error);
    if (error) {
      problem = {"has a folder that cannot be created (" + error.message() + ")", false};
      return nullptr;
    }
  }
  fs::file_status status = fs::symlink_status(file, error);
  if (!fs::exists(status)) {
    if (std::optional<Problem> made = CreateFresh(file, options)) {
      problem = *made;
      return nullptr;
    }
    status = fs::symlink_status(file, error);
  }
  if (fs::exists(status) && !fs::is_regular_file(file, error)) {
    problem = {"is not a regular file"};
    return nullptr;
  }
  if (fs::exists(status) && fs::file_size(file, error) == 0 && !error) {
    fs::path wal = file;
    wal += "-wal";
    if (!fs::exists(wal, error))
      Log::Error("Store " + Quoted(file) + " is empty (0 bytes): whatever it held is gone; starting a fresh store");
  }

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, VfsName(options));
  if (rc != SQLITE_OK) {
    problem = FromSqlite(db, rc, "opening");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  // A second copy of the game may be writing; wait for it rather than call the file broken.
  sqlite3_busy_timeout(db, static_cast<int>(options.lockWaitOutsidePlay.count()));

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

// The numbers n of the <file>.corrupt-<n> copies beside `file`, ascending.
std::vector<long long> DamagedCopies(const fs::path& file) {
  std::vector<long long> numbers;
  const std::string prefix = file.filename().string() + ".corrupt-";
  std::error_code error;
  fs::directory_iterator entry(file.has_parent_path() ? file.parent_path() : fs::path("."), error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    long long number = 0;
    const char* end = name.data() + name.size();
    const auto [at, failed] = std::from_chars(name.data() + prefix.size(), end, number);
    if (failed == std::errc() && at == end && number > 0) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Keeps the file and its SQLite side files as <file>.corrupt-<n>, together so
// the copy can still be opened and inspected; n is one past the newest copy.
// The file itself is kept by a hard link and stays where it is until the
// rebuilt store is renamed over it: a start in between then finds the damaged
// file (and waits for the recovery) instead of no store, which it would make
// afresh and lose to the rename. Where links are not allowed it is renamed.
// With the file already kept (a swap cut short), the newest copy is reused.
// Older copies beyond the newest kKeptDamagedCopies are removed.
std::optional<fs::path> MoveAside(const fs::path& file) {
  std::error_code error;
  std::vector<long long> copies = DamagedCopies(file);
  const bool whole = Exists(file);
  const bool keptAlready =
      whole && !copies.empty() && fs::equivalent(file, Beside(file, ".corrupt-" + std::to_string(copies.back())), error);
  const long long n = copies.empty() ? 1 : copies.back() + (whole && !keptAlready ? 1 : 0);
  const fs::path target = Beside(file, ".corrupt-" + std::to_string(n));
  if (whole && !keptAlready) {
    if (::link(file.c_str(), target.c_str()) != 0) fs::rename(file, target, error);
    if (error) {
      Log::Error("Could not move store " + Quoted(file) + " aside to " + Quoted(target) + ": " + error.message());
      return std::nullopt;
    }
    copies.push_back(n);
  }
  for (const char* suffix : kSideFiles) {
    const fs::path side = Beside(file, suffix);
    if (!Exists(side)) continue;
    const fs::path sideTarget = Beside(target, suffix);
    fs::rename(side, sideTarget, error);
    if (error) {
      Log::Error("Could not move " + Quoted(side) + " aside to " + Quoted(sideTarget) + ": " + error.message());
      return std::nullopt;
    }
  }
  SyncFolder(file);
  if (copies.size() > static_cast<size_t>(kKeptDamagedCopies)) {
    const size_t old = copies.size() - kKeptDamagedCopies;
    for (size_t i = 0; i < old; ++i) RemoveWithSideFiles(Beside(file, ".corrupt-" + std::to_string(copies[i])));
    Log::Info("Removed " + std::to_string(old) + " older damaged copies of " + Quoted(file) + "; the newest " +
              std::to_string(kKeptDamagedCopies) + " are kept");
  }
  return target;
}

bool Rename(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (error) {
    Log::Error("Could not rename " + Quoted(from) + " to " + Quoted(to) + ": " + error.message());
    return false;
  }
  SyncFolder(to);
  return true;
}

// Device and inode of `path`, zeros when it cannot be looked up.
std::pair<uint64_t, uint64_t> FileIdentity(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// Held while a recovery, or the tidying after one cut short, runs: two starts
// on one damaged store take turns instead of removing each other's files.
// Games keeping their waiting writes at close take turns by it too.
class RecoveryLock {
 public:
  RecoveryLock(const fs::path& file, std::chrono::milliseconds wait) {
    fd_ = ::open(Beside(file, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const auto end = std::chrono::steady_clock::now() + wait;
    while (fd_ >= 0 && !held_) {
      held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
      if (held_ || std::chrono::steady_clock::now() >= end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~RecoveryLock() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the lock
  }
  RecoveryLock(const RecoveryLock&) = delete;
  RecoveryLock& operator=(const RecoveryLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

bool RecoveryLeftovers(const fs::path& file) {
  for (const char* name : {".salvage", ".rebuilding", ".rebuilt"})
    if (Exists(Beside(file, name))) return true;
  return false;
}

// A recovery cut short (a kill, a power cut) leaves its own files beside the
// store. Before its fresh store was whole the damaged file is still in place
// and is simply recovered again; after, the rebuilt store is put in place.
// True when that was done. Call with the RecoveryLock held.
bool FinishCutShortRecovery(const fs::path& file) {
  RemoveWithSideFiles(Beside(file, ".salvage"));
  RemoveWithSideFiles(Beside(file, ".rebuilding"));
  const fs::path rebuilt = Beside(file, ".rebuilt");
  if (!Exists(rebuilt)) return false;
  const std::optional<fs::path> movedTo = MoveAside(file);
  if (!movedTo || !Rename(rebuilt, file)) return false;
  StoreWritten();
  Log::Warning("Store " + Quoted(file) + ": finished a recovery that was cut short (the damaged file is at " +
               Quoted(*movedTo) + ")");
  return true;
}

std::string Describe(const std::string& key) { return "\"" + key + "\""; }

}  // namespace

struct SqliteKeyValueStore::Statements {
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;

  ~Statements() {
    for (sqlite3_stmt* statement : {get, set, remove, removeAll, begin, commit, rollback}) sqlite3_finalize(statement);
  }
};

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::Open(const fs::path& file, const StoreOpenOptions& options) {
  Problem problem;
  auto openHere = [&]() -> std::unique_ptr<SqliteKeyValueStore> {
    sqlite3* db = OpenStore(file, options, problem);
    if (!db) return nullptr;
    std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(db, file, false, options));
    if (!store->Prepare()) {
      problem = {"could not prepare its statements (" + std::string(sqlite3_errmsg(db)) + ")", false};
      return nullptr;
    }
    // What a failing read falls back on; the integrity check has just read every page.
    ReadRows(db, store->_known);
    sqlite3_busy_timeout(db, 0);  // from here on a lock makes a write wait in the queue, never the frame
    store->LandWaitingWrites();
    return store;
  };
  // Values of a file this run cannot use, kept in memory for the run.
  auto inMemory = [&](const Rows& rows, const std::string& why, bool diskFull = false) {
    std::unique_ptr<SqliteKeyValueStore> store = OpenInMemory();
    if (!rows.empty() && store->Fill(rows)) store->_salvagedKeys = static_cast<int>(rows.size());
    store->_openState = OpenState::InMemory;
    store->Notify(diskFull ? StoreNotice::DiskFull : StoreNotice::NotSaving);
    Log::Error(why + "; nothing of this run will be saved: keeping settings in memory, starting from " +
               (rows.empty() ? std::string("defaults") : std::to_string(rows.size()) + " values read from it"));
    return store;
  };

  bool finished = false;
  if (RecoveryLeftovers(file)) {
    // Another start holding the lock is recovering right now: its files are not leftovers.
    RecoveryLock lock(file, std::chrono::milliseconds(0));
    if (lock.held()) finished = FinishCutShortRecovery(file);
  }
  if (auto store = openHere()) {
    if (finished) {
      store->_openState = OpenState::Recovered;
      store->_salvagedKeys = static_cast<int>(store->_known.size());
      store->Notify(StoreNotice::Recovered);
    }
    return store;
  }
  // One failed read or open can be a passing fault: look once more (a lock was waited for already).
  if (!problem.moveAside && !problem.locked) {
    Log::Warning("Store " + Quoted(file) + " " + problem.what + "; trying once more");
    if (auto store = openHere()) return store;
  }
  if (!Exists(file)) return inMemory({}, "Store " + Quoted(file) + " " + problem.what, problem.diskFull);
  if (!problem.moveAside) {
    // Trouble, not damage: the file may be fine the next time it is opened.
    return inMemory(ReadWhatCanBeRead(file, options),
                    "Store " + Quoted(file) + " " + problem.what + "; the file is left as it is for the next start",
                    problem.diskFull);
  }

  // The damaged file stays in place until a whole fresh store stands beside it.
  const std::string damaged = "Store " + Quoted(file) + " " + problem.what;
  RecoveryLock lock(file, options.lockWaitOutsidePlay);
  if (!lock.held()) {
    return inMemory(ReadWhatCanBeRead(file, options),
                    damaged + " and another start is recovering it; the file is left to it and the next start");
  }
  // Whoever held the lock before may have recovered it meanwhile.
  FinishCutShortRecovery(file);
  if (auto store = openHere()) return store;
  if (!problem.moveAside) {
    return inMemory(ReadWhatCanBeRead(file, options),
                    "Store " + Quoted(file) + " " + problem.what + "; the file is left as it is for the next start",
                    problem.diskFull);
  }
  const auto step = [&](std::string_view name) {
    if (options.onRecoveryStep) options.onRecoveryStep(name);
  };
  const Salvage salvage = SalvageFromCopy(file, options);
  if (!salvage.copied) {
    return inMemory(ReadWhatCanBeRead(file, options),
                    damaged + " but " + salvage.why + "; the file is left as it is for the next start", salvage.diskFull);
  }
  step("salvaged");
  const fs::path rebuilding = Beside(file, ".rebuilding"), rebuilt = Beside(file, ".rebuilt");
  std::string detail;
  const int built = BuildStore(rebuilding, salvage.rows, options, detail);
  if (built != SQLITE_OK) {
    return inMemory(salvage.rows,
                    damaged + " and a fresh store could not be made beside it: " + DiskFullOrSqlite(built, detail) +
                        "; the file is left as it is for the next start",
                    (built & 0xff) == SQLITE_FULL);
  }
  step("built");
  if (!Rename(rebuilding, rebuilt)) {
    RemoveWithSideFiles(rebuilding);
    return inMemory(salvage.rows, damaged + "; the file is left as it is for the next start");
  }
  step("rebuilt");
  const std::optional<fs::path> movedTo = MoveAside(file);
  if (!movedTo) {
    return inMemory(salvage.rows, damaged + " and could not be moved aside; the store rebuilt from it waits beside it (" +
                                      Quoted(rebuilt) + ") for the next start");
  }
  step("moved aside");
  if (!Rename(rebuilt, file)) {
    return inMemory(salvage.rows, damaged + "; moved it to " + Quoted(*movedTo) +
                                      " but could not put the store rebuilt from it in place; the next start tries again");
  }
  step("in place");
  StoreWritten();
  std::unique_ptr<SqliteKeyValueStore> store = openHere();
  if (!store) {
    return inMemory(salvage.rows,
                    damaged + "; moved it to " + Quoted(*movedTo) + " but could not open the store rebuilt from it: it " +
                        problem.what,
                    problem.diskFull);
  }
  store->_openState = OpenState::Recovered;
  store->_salvagedKeys = static_cast<int>(salvage.rows.size());
  store->Notify(StoreNotice::Recovered);
  Log::Error(damaged + "; moved it to " + Quoted(*movedTo) + " and started a fresh store with the " +
             std::to_string(salvage.rows.size()) + " values still readable");
  return store;
}

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::OpenInMemory() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
    std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(db, ":memory:", true, {}));
    if (!CreateSchema(db) && store->Prepare()) return store;
  } else {
    sqlite3_close(db);
  }
  // Only an allocation failure gets here; the store then answers every Get with its default.
  Log::Error("Could not create an in-memory store; settings will not be kept");
  return std::unique_ptr<SqliteKeyValueStore>(new SqliteKeyValueStore(nullptr, ":memory:", true, {}));
}

SqliteKeyValueStore::SqliteKeyValueStore(sqlite3* db, fs::path file, bool inMemory, const StoreOpenOptions& options)
    : _db(db),
      _statements(std::make_unique<Statements>()),
      _file(std::move(file)),
      _inMemory(inMemory),
      _options(options) {
  if (!_inMemory && _db != nullptr) _journal = StoreJournal::FromEnvironment();
}

SqliteKeyValueStore::~SqliteKeyValueStore() {
  if (!_pending.empty() && _db != nullptr) {
    // Closing is not a frame: a lock may be waited for here.
    sqlite3_busy_timeout(_db, static_cast<int>(_options.lockWaitOutsidePlay.count()));
    _retryAt = {};
    Flush();
    if (!_pending.empty()) {
      const std::string count = std::to_string(_pending.size()) + " writes";
      const std::string why = sqlite3_errmsg(_db);
      if (KeepWaitingWrites())
        Log::Error("Store " + Quoted(_file) + ": " + count + " could not be saved before closing (" + why +
                   "); they are kept in " + Quoted(Beside(_file, ".waiting")) + " and saved at the next start");
      else
        Log::Error("Store " + Quoted(_file) + ": " + count + " could not be saved before closing (" + why + ")");
    }
  }
  _statements.reset();
  sqlite3_close(_db);
}

bool SqliteKeyValueStore::Prepare() {
  if (_db == nullptr) return false;
  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&_statements->get, "SELECT kind, int_value, text_value FROM prefs WHERE key = ?1"},
      {&_statements->set, kSetSql},
      {&_statements->remove, "DELETE FROM prefs WHERE key = ?1"},
      {&_statements->removeAll, "DELETE FROM prefs"},
      {&_statements->begin, "BEGIN IMMEDIATE"},
      {&_statements->commit, "COMMIT"},
      {&_statements->rollback, "ROLLBACK"},
  };
  for (const auto& [slot, sql] : statements) {
    if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr) != SQLITE_OK) {
      Log::Error("Store " + Quoted(_file) + ": could not prepare a statement (" + sqlite3_errmsg(_db) + ")");
      return false;
    }
  }
  return true;
}

bool SqliteKeyValueStore::Fill(const Rows& rows) {
  if (_db == nullptr || sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  sqlite3_stmt* set = _statements->set;
  for (const auto& [key, value] : rows) {
    ResetOnExit reset{set};
    BindKey(set, key);
    BindValue(set, value);
    if (sqlite3_step(set) != SQLITE_DONE) {
      sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  _known.insert(rows.begin(), rows.end());
  return true;
}

std::optional<Value> SqliteKeyValueStore::Lookup(const std::string& key) {
  for (auto write = _pending.rbegin(); write != _pending.rend(); ++write) {
    if (write->kind == Write::DeleteAll) return std::nullopt;
    if (write->key != key) continue;
    if (write->kind == Write::Delete) return std::nullopt;
    return write->value;
  }
  sqlite3_stmt* get = _statements->get;
  if (get == nullptr) return std::nullopt;
  ResetOnExit reset{get};
  BindKey(get, key);
  const int rc = sqlite3_step(get);
  if (rc == SQLITE_DONE) {
    _known.erase(key);
    return std::nullopt;
  }
  if (rc == SQLITE_ROW) {
    std::optional<Value> value;
    if (sqlite3_column_int(get, 0) == kKindInt) {
      const sqlite3_int64 number = sqlite3_column_int64(get, 1);
      if (number < INT_MIN || number > INT_MAX) {
        Log::Warning("Store key " + Describe(key) + " holds " + std::to_string(number) + ", beyond int range; using the default");
        return std::nullopt;
      }
      value = static_cast<int>(number);
    } else {
      const auto* text = static_cast<const char*>(sqlite3_column_blob(get, 2));
      value = text == nullptr ? std::string() : std::string(text, static_cast<size_t>(sqlite3_column_bytes(get, 2)));
    }
    _known[key] = *value;
    return value;
  }
  // The file let us down on a read: a default here would be written back as the new value.
  if (!_readFailureLogged) {
    _readFailureLogged = true;
    Log::Error("Store " + Quoted(_file) + ": could not read " + Describe(key) + " (" + sqlite3_errmsg(_db) +
               "); answering with the last values read");
  }
  auto known = _known.find(key);
  if (known == _known.end()) return std::nullopt;
  return known->second;
}

int SqliteKeyValueStore::GetInt(const std::string& key, int defaultValue) {
  const std::optional<Value> value = Lookup(key);
  if (!value) return defaultValue;
  if (const int* number = std::get_if<int>(&*value)) return *number;
  Log::Warning("Store key " + Describe(key) + " holds a string, read as an integer; using the default");
  return defaultValue;
}

std::string SqliteKeyValueStore::GetString(const std::string& key, const std::string& defaultValue) {
  const std::optional<Value> value = Lookup(key);
  if (!value) return defaultValue;
  if (const std::string* text = std::get_if<std::string>(&*value)) return *text;
  Log::Warning("Store key " + Describe(key) + " holds an integer, read as a string; using the default");
  return defaultValue;
}

bool SqliteKeyValueStore::HasKey(const std::string& key) { return Lookup(key).has_value(); }

void SqliteKeyValueStore::SetInt(const std::string& key, int value) { Enqueue(Write{Write::Set, key, value}); }

void SqliteKeyValueStore::SetString(const std::string& key, const std::string& value) {
  Enqueue(Write{Write::Set, key, value});
}

void SqliteKeyValueStore::DeleteKey(const std::string& key) { Enqueue(Write{Write::Delete, key, 0}); }

void SqliteKeyValueStore::DeleteAll() { Enqueue(Write{Write::DeleteAll, {}, 0}); }

void SqliteKeyValueStore::Enqueue(Write write) {
  if (_statements->set == nullptr) return;
  _pending.push_back(std::move(write));
  if (_pending.size() == 1 || Clock::now() >= _retryAt) Flush();
}

void SqliteKeyValueStore::RetryPending() {
  if (!_pending.empty() && Clock::now() >= _retryAt) Flush();
}

void SqliteKeyValueStore::Flush() {
  while (!_pending.empty()) {
    const int rc = Commit(_pending.front());
    if (rc != SQLITE_OK) {
      NoteFailure(rc);
      return;
    }
    _pending.pop_front();
  }
  if (_failureLogged != 0) {
    Log::Info("Store " + Quoted(_file) + ": the waiting writes are saved");
    _failureLogged = 0;
  }
  if (_landingWaiting) {
    _landingWaiting = false;
    const fs::path waiting = Beside(_file, ".waiting");
    std::error_code error;
    if (FileIdentity(waiting) == _landedWaiting) fs::remove(waiting, error);
    SyncFolder(_file);
  }
  _retryAt = {};
}

int SqliteKeyValueStore::Commit(const Write& write) {
  sqlite3_stmt* begin = _statements->begin;
  int rc = sqlite3_step(begin);
  sqlite3_reset(begin);
  if (rc != SQLITE_DONE) return rc;

  sqlite3_stmt* statement = write.kind == Write::Set      ? _statements->set
                            : write.kind == Write::Delete ? _statements->remove
                                                          : _statements->removeAll;
  std::optional<uint64_t> seq;
  {
    ResetOnExit reset{statement};
    if (write.kind != Write::DeleteAll) BindKey(statement, write.key);
    if (write.kind == Write::Set) {
      if (const int* number = std::get_if<int>(&write.value)) {
        sqlite3_bind_int(statement, 2, kKindInt);
        sqlite3_bind_int64(statement, 3, *number);
        sqlite3_bind_null(statement, 4);
        if (_journal) seq = _journal->BeginSetInt(write.key, *number);
      } else {
        const std::string& text = std::get<std::string>(write.value);
        sqlite3_bind_int(statement, 2, kKindText);
        sqlite3_bind_null(statement, 3);
        sqlite3_bind_text64(statement, 4, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (_journal) seq = _journal->BeginSetString(write.key, text);
      }
    } else if (_journal) {
      seq = write.kind == Write::Delete ? _journal->BeginDelete(write.key) : _journal->BeginDeleteAll();
    }
    rc = sqlite3_step(statement);
  }
  if (rc == SQLITE_DONE) {
    sqlite3_stmt* commit = _statements->commit;
    rc = sqlite3_step(commit);
    sqlite3_reset(commit);
  }
  if (rc != SQLITE_DONE) {
    // Keep the error: the rollback would replace it.
    const int failure = rc;
    if (!sqlite3_get_autocommit(_db)) {
      sqlite3_step(_statements->rollback);
      sqlite3_reset(_statements->rollback);
    }
    if (seq) _journal->End(*seq, false);
    return failure;
  }
  if (seq) _journal->End(*seq, true);
  // The browser keeps the file in memory until it is copied back to its storage.
  if (!_inMemory) StoreWritten();
  if (write.kind == Write::Set)
    _known[write.key] = write.value;
  else if (write.kind == Write::Delete)
    _known.erase(write.key);
  else
    _known.clear();
  return SQLITE_OK;
}

namespace {

constexpr const char* kWaitingHeader = "curbside waiting writes 1";

}  // namespace

bool SqliteKeyValueStore::KeepWaitingWrites() {
  const fs::path waiting = Beside(_file, ".waiting");
  // Two games locked out at once both keep their writes: one at a time, each after what the file holds.
  RecoveryLock lock(_file, _options.lockWaitOutsidePlay);
  std::deque<Write> writes;
  if (!_landingWaiting && Exists(waiting)) {
    // Left by another process after this one opened: not in this queue yet.
    const std::optional<std::string> text = ReadFileText(waiting);
    std::optional<std::deque<Write>> theirs = text ? ReadWaiting(*text) : std::nullopt;
    if (!theirs) return false;  // not ours to overwrite
    writes = std::move(*theirs);
  }
  writes.insert(writes.end(), _pending.begin(), _pending.end());
  std::string text = std::string(kWaitingHeader) + "\n";
  for (const Write& write : writes) {
    if (write.kind == Write::DeleteAll) {
      text += "a\n";
    } else if (write.kind == Write::Delete) {
      text += "d " + HexText(write.key) + "\n";
    } else if (const int* number = std::get_if<int>(&write.value)) {
      text += "i " + HexText(write.key) + " " + std::to_string(*number) + "\n";
    } else {
      text += "s " + HexText(write.key) + " " + HexText(std::get<std::string>(write.value)) + "\n";
    }
  }
  // Whole or not at all: a temporary file of this process, synced, renamed over the last one.
  const fs::path temporary = Beside(_file, ".waiting-new-" + std::to_string(::getpid()));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (written) written = ::rename(temporary.c_str(), waiting.c_str()) == 0;
  if (!written) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncFolder(_file);
  StoreWritten();
  return true;
}

std::optional<std::deque<SqliteKeyValueStore::Write>> SqliteKeyValueStore::ReadWaiting(const std::string& text) {
  std::deque<Write> writes;
  size_t at = 0;
  for (bool first = true; at < text.size(); first = false) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (first) {
      if (line != kWaitingHeader) return std::nullopt;
      continue;
    }
    std::vector<std::string> fields;
    for (size_t from = 0; from <= line.size();) {
      size_t space = line.find(' ', from);
      if (space == std::string::npos) space = line.size();
      fields.push_back(line.substr(from, space - from));
      from = space + 1;
    }
    const std::optional<std::string> key = fields.size() > 1 ? UnhexText(fields[1]) : std::nullopt;
    int number = 0;
    const auto wholeNumber = [&](const std::string& digits) {
      const auto [stop, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
      return !digits.empty() && failed == std::errc() && stop == digits.data() + digits.size();
    };
    if (fields[0] == "a" && fields.size() == 1) {
      writes.push_back(Write{Write::DeleteAll, {}, 0});
    } else if (fields[0] == "d" && fields.size() == 2 && key) {
      writes.push_back(Write{Write::Delete, *key, 0});
    } else if (fields[0] == "i" && fields.size() == 3 && key && wholeNumber(fields[2])) {
      writes.push_back(Write{Write::Set, *key, number});
    } else if (const std::optional<std::string> value = fields.size() == 3 ? UnhexText(fields[2]) : std::nullopt;
               fields[0] == "s" && key && value) {
      writes.push_back(Write{Write::Set, *key, *value});
    } else {
      return std::nullopt;
    }
  }
  return writes;
}

void SqliteKeyValueStore::LandWaitingWrites() {
  const fs::path waiting = Beside(_file, ".waiting");
  if (!Exists(waiting)) return;
  const std::optional<std::string> text = ReadFileText(waiting);
  std::optional<std::deque<Write>> landed = text ? ReadWaiting(*text) : std::nullopt;
  const bool readable = landed.has_value();
  std::deque<Write> writes = readable ? std::move(*landed) : std::deque<Write>{};
  if (!readable) {
    // Not ours or torn: kept for a look, never half applied.
    Log::Error("Store " + Quoted(_file) + ": " + Quoted(waiting) +
               " does not hold writes this game can read; left as it is");
    return;
  }
  Log::Warning("Store " + Quoted(_file) + ": saving " + std::to_string(writes.size()) +
               " writes the last run could not save before it closed");
  for (Write& write : writes) _pending.push_back(std::move(write));
  _landingWaiting = true;
  _landedWaiting = FileIdentity(waiting);
  Flush();
}

void SqliteKeyValueStore::NoteFailure(int rc) {
  const int primary = rc & 0xff;
  const bool locked = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
  // Another process lets go soon: try every frame. A full disk or a read-only file takes longer.
  _retryAt = locked ? Clock::time_point{} : Clock::now() + _options.retryInterval;
  if (_failureLogged == primary) return;
  _failureLogged = primary;
  const std::string waiting = std::to_string(_pending.size()) + " writes wait";
  if (locked) {
    Log::Warning("Store " + Quoted(_file) + " is locked by another process; " + waiting +
                 " and go through once it is free");
    return;
  }
  Log::Error("Store " + Quoted(_file) + ": could not save (" + sqlite3_errstr(rc) + ": " + sqlite3_errmsg(_db) +
             "); " + waiting + " and are retried");
  Notify(StoreNotice::WritesWaiting);
}

void SqliteKeyValueStore::Notify(StoreNotice notice) {
  if (std::find(_told.begin(), _told.end(), notice) != _told.end()) return;
  _told.push_back(notice);
  _notices.push_back(notice);
}

std::optional<StoreNotice> SqliteKeyValueStore::TakeNotice() {
  if (_notices.empty()) return std::nullopt;
  const StoreNotice notice = _notices.front();
  _notices.erase(_notices.begin());
  return notice;
}

void SqliteKeyValueStore::Save() {
  if (_db == nullptr || _inMemory || !_pending.empty()) return;
  const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  // Busy means a reader holds old pages; the next checkpoint catches up, nothing is at risk.
  if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) {
    Log::Warning("Store " + Quoted(_file) + ": checkpoint failed (" + sqlite3_errmsg(_db) + ")");
  }
}

std::filesystem::path DefaultStorePath(const std::optional<std::filesystem::path>& dataDirOverride) {
  return DefaultDataDir(dataDirOverride) / "store.db";
}

}  // namespace curb
