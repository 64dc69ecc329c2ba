/*
 * Reads and writes text files below a root folder, with helpers for reading a whole file, picking
 * the data folder and quoting names for the log. WriteText and ReadText check both names first and
 * touch no file for a refused one. A write goes to a temporary file that is flushed and renamed
 * over the target, followed by a flush of the folder; a failure before the rename leaves the old
 * file in place.
 */
#include "platform/storage/DataFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/log/Log.h"

namespace curb {

namespace fs = std::filesystem;

namespace {

std::string Describe(std::string_view folder, std::string_view fileName) {
  return PrintableName(std::string(folder) + "/" + std::string(fileName));
}

bool WriteAll(int fd, std::string_view text) {
  const char* data = text.data();
  size_t left = text.size();
  // write may take fewer bytes than asked: with 10 bytes left and a return of 4, data moves on by
  // 4 and left becomes 6. A call interrupted by a signal is repeated.
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

// The rename is only durable once the folder's entry list is on disk too.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    // Only a warning, because the new file is already in place and WriteText still returns true.
    Log::Warning("Could not flush folder " + PrintableName(folder.string()) + ": " + std::strerror(errno));
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace

bool DataFolder::IsSafeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // The cast keeps bytes of 0x80 and above, as in UTF-8 names, from comparing as negative
    // numbers and being refused where char is signed.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool DataFolder::IsSafePath(std::string_view path) {
  if (path.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    // "Game/Hud" yields "Game", then "Hud". A leading, doubled or trailing slash yields an empty
    // segment, which IsSafeName refuses; for "a/" the second start equals the length, where substr
    // still returns an empty view.
    const std::string_view segment = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (!IsSafeName(segment)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool DataFolder::WriteText(std::string_view folder, std::string_view fileName, std::string_view text) {
  if (!IsSafePath(folder) || !IsSafeName(fileName)) {
    Log::Error("Refusing to write " + Describe(folder, fileName) + ": the name is empty or leaves the data folder " +
               PrintableName(_root.string()));
    return false;
  }
  const fs::path directory = _root / fs::path(std::string(folder));
  const fs::path target = directory / std::string(fileName);
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    Log::Error("Could not create folder " + PrintableName(directory.string()) + ": " + error.message());
    return false;
  }

  static std::atomic<unsigned> counter{0};
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  // The process id and counter keep names apart between processes and calls, and O_EXCL refuses an
  // existing file: "a.json" might go through ".a.json.tmp-1234-0".
  fs::path temporary = directory;
  temporary /= "." + std::string(fileName) + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("Could not create " + PrintableName(temporary.string()) + ": " + std::strerror(errno));
    return false;
  }
  const auto fail = [&](const char* step) {
    // Saved first, because unlink may change errno before the message is made.
    const int failure = errno;
    ::unlink(temporary.c_str());
    Log::Error(std::string("Could not ") + step + " " + PrintableName(target.string()) + ": " +
               std::strerror(failure) + "; the previous file, if any, is unchanged");
    return false;
  };
  // The content must reach the disk before the rename; otherwise a crash could leave the target
  // name on an incomplete file.
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
    const int failure = errno;
    ::close(fd);
    // close may have changed errno, which fail reads for its message.
    errno = failure;
    return fail("write");
  }
  if (::close(fd) != 0) return fail("write");
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("rename into place");
  SyncFolder(directory);
  return true;
}

std::optional<std::string> DataFolder::ReadText(std::string_view folder, std::string_view fileName) {
  if (!IsSafePath(folder) || !IsSafeName(fileName)) {
    Log::Error("Refusing to read " + Describe(folder, fileName) + ": the name is empty or leaves the data folder " +
               PrintableName(_root.string()));
    return std::nullopt;
  }
  const fs::path file = _root / fs::path(std::string(folder)) / std::string(fileName);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) {
    Log::Warning("No file " + PrintableName(file.string()) + " in the data folder");
    return std::nullopt;
  }
  std::optional<std::string> text = ReadFileText(file);
  if (!text) Log::Error("Could not read " + PrintableName(file.string()));
  return text;
}

std::optional<std::string> ReadFileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this line from being parsed as a function declaration. An empty
  // file gives an empty string, not nullopt.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

fs::path DefaultDataDir(const std::optional<fs::path>& dataDirOverride) {
  if (dataDirOverride) return *dataDirOverride;
  // Relative values of XDG_DATA_HOME are invalid by the base-directory rules; ignore them.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / "curbside";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return fs::path(home) / ".local" / "share" / "curbside";
  Log::Warning("Neither XDG_DATA_HOME nor HOME is set; keeping game data in ./curbside-data");
  // A relative path, so the folder depends on the working directory when it is used.
  return fs::path("curbside-data");
}

std::string PrintableName(std::string_view text) {
  static const char* digits = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The two digits are the high and low half of the byte: a newline, 0x0a, gives 0 and 10 and
    // prints as \x0a, so it cannot split the log line. Bytes from 0x80 up pass unchanged, which
    // keeps UTF-8 names readable.
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
    } else {
      out += c;
    }
  }
  out += "\"";
  return out;
}

}  // namespace curb
