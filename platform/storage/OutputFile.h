#pragma once
// A file a person names for the program's output (a map picture, a
// screenshot): written whole or reported as failed, and never over a store.
//
// A store file is one that begins with SQLite's database header or a
// write-ahead log's magic number, or is the same file (device and inode) as
// one of the data folder's store files (store.db and its -wal, -shm and
// -journal companions), whatever name reaches it. Such a target is refused
// before a byte is written.
//
// Every write, the flush and the close are checked: a full disk or
// /dev/full fails with the reason ("No space left on device"), and a regular
// file left part written is removed rather than passed off as a picture.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace curb {

// Why `path` is a store file, or empty when it is not (or does not exist yet).
// `dataDir` as for DefaultDataDir: nullopt names the default data folder.
std::string StoreFileReason(const std::filesystem::path& path, const std::optional<std::filesystem::path>& dataDir);

// Replaces `path` with `bytes`; false with `error` saying why when it is a
// store file or the bytes could not all be written and closed.
bool WriteOutputFile(const std::filesystem::path& path, std::string_view bytes,
                     const std::optional<std::filesystem::path>& dataDir, std::string& error);

}  // namespace curb
