/*
 * Writes a block of bytes to a named file and reports why when it cannot. WriteOutputFile asks
 * StoreFileReason first, which compares the target with the profile store's files and then looks
 * at its leading bytes; only after that is the target opened, since opening it for writing empties
 * it.
 */
#include "platform/storage/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/storage/DataFolder.h"
#include "platform/storage/SqliteKeyValueStore.h"

namespace curb {

namespace fs = std::filesystem;

namespace {

constexpr char kSqliteHeader[] = "SQLite format 3";  // with its NUL, 16 bytes

bool HasStoreHeader(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[16] = {};
  // A file shorter than 16 bytes is reported as having no store header.
  if (!in.read(head, sizeof head)) return false;
  if (std::memcmp(head, kSqliteHeader, sizeof kSqliteHeader) == 0) return true;
  // A write-ahead log: 0x377f0682 or 0x377f0683, big-endian.
  const auto byte = [&](int i) { return static_cast<unsigned char>(head[i]); };
  return byte(0) == 0x37 && byte(1) == 0x7f && byte(2) == 0x06 && (byte(3) == 0x82 || byte(3) == 0x83);
}

}  // namespace

std::string StoreFileReason(const fs::path& path, const std::optional<fs::path>& dataDir) {
  std::error_code error;
  if (!fs::exists(path, error)) return {};
  const fs::path store = DefaultStorePath(dataDir);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const fs::path companion = store.string() + suffix;
    // A companion that does not exist sets error or compares unequal, and the loop moves on.
    if (fs::equivalent(path, companion, error) && !error)
      return "it is the profile store's file " + PrintableName(companion.string());
  }
  if (fs::is_regular_file(path, error) && HasStoreHeader(path)) return "it holds a SQLite store";
  return {};
}

bool WriteOutputFile(const fs::path& path, std::string_view bytes, const std::optional<fs::path>& dataDir,
                     std::string& error) {
  const std::string name = PrintableName(path.string());
  if (const std::string reason = StoreFileReason(path, dataDir); !reason.empty()) {
    error = "refusing to write over " + name + ": " + reason;
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot open " + name + ": " + std::strerror(errno);
    return false;
  }
  int failure = 0;
  // Cleared so that an old value is not reported; a failure that sets no errno becomes EIO.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) failure = errno ? errno : EIO;
  if (!failure && std::fflush(file) != 0) failure = errno ? errno : EIO;
  // Runs even after a failed write, to release the file, but the first failure is the one kept.
  if (std::fclose(file) != 0 && !failure) failure = errno ? errno : EIO;
  if (!failure) return true;
  error = "cannot write " + name + ": " + std::strerror(failure);
  // Half a picture is no picture; a device such as /dev/full stays.
  std::error_code ignored;
  if (fs::is_regular_file(path, ignored)) fs::remove(path, ignored);
  return false;
}

}  // namespace curb
