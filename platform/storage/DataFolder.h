#pragma once
// Files the game writes under its data folder (level authoring output, say).
// Names come from game code and data, so every folder and file name is checked
// to stay inside the root; a refused or failed write logs an error and returns false.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace curb {

class DataFolder {
 public:
  explicit DataFolder(std::filesystem::path root) : _root(std::move(root)) {}

  // Replaces <root>/<folder>/<fileName> atomically (temporary file, fsync, rename),
  // creating the folder: a reader sees the old text or the new, never a part.
  // `folder` is one or more safe names joined by "/".
  bool WriteText(std::string_view folder, std::string_view fileName, std::string_view text);
  // The file's text, or nullopt (with a log line) when refused, missing or unreadable.
  std::optional<std::string> ReadText(std::string_view folder, std::string_view fileName);

  const std::filesystem::path& root() const { return _root; }

  // One path segment that names something inside its folder: not empty, not "." or "..",
  // without "/", "\", NUL or other control characters.
  static bool IsSafeName(std::string_view name);
  // Safe names joined by single "/": relative, no empty or ".." segments.
  static bool IsSafePath(std::string_view path);

 private:
  std::filesystem::path _root;
};

// The application's data folder: the override when given, else $XDG_DATA_HOME/curbside,
// else $HOME/.local/share/curbside.
std::filesystem::path DefaultDataDir(const std::optional<std::filesystem::path>& dataDirOverride);

// The whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileText(const std::filesystem::path& file);

// `text` quoted for a log line, with NUL and control bytes shown as \xNN.
std::string PrintableName(std::string_view text);

}  // namespace curb
