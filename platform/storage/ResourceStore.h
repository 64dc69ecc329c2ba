#pragma once
// Read-only game data under the resources folder, addressed by path without
// extension ("My/lang", "Data/VehicleData/Simple_Common/VehicleData_3").
//
// Which file a path names: <path>.json, else <path>.txt, else <path>.bytes,
// else the file with any other extension (or none) whose name without its last
// extension matches, the first by byte order of the file name.
// Paths must stay inside the root: "..", ".", absolute paths, backslashes,
// control bytes and empty segments are refused with an error log.
// A UTF-8 byte order mark at the start of a text is dropped. Symbolic links
// inside the root are followed: the shipped tree is trusted, names from data are not.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/log/Log.h"

namespace curb {

// Texts read once and kept for the stores that share the memo (a tool playing
// many runs of the same resources). Only texts read whole are kept: a missing
// or refused file is looked for again, and logs again, every time.
struct ResourceMemo {
  std::filesystem::path root;  // the memo serves stores of this root only
  std::map<std::string, std::string, std::less<>> texts;
  // What readers made of texts (ResourceStore::Parsed), with the text each was made from.
  struct Made {
    std::string text;
    std::type_index type;
    std::shared_ptr<const void> value;
  };
  std::map<std::string, Made, std::less<>> made;
};

class ResourceStore {
 public:
  // A file larger than this is refused with an error (the largest shipped text is under 100 KB);
  // a folder with more files than this is read up to the cap, with an error.
  static constexpr uintmax_t kMaxFileBytes = 16u << 20;
  static constexpr size_t kMaxFolderFiles = 10000;

  explicit ResourceStore(std::filesystem::path root) : _root(std::move(root)) {}

  // The text, or nullopt with an error (refused path, unreadable) or a warning (missing).
  std::optional<std::string> LoadText(std::string_view path);
  struct Listed {
    std::string name;  // without extension
    uintmax_t bytes = 0;
  };
  // Accepts a name (without extension) for a listing; an empty one accepts all.
  using NameFilter = std::function<bool(std::string_view name)>;

  // (name without extension, size) of every file directly in `folder` whose
  // name `wanted` accepts, sorted by name in byte order ("VehicleData_10"
  // before "VehicleData_2"), and nothing read. Files whose names start with
  // "." and subfolders are skipped; names shared by several files appear
  // once, with the file LoadText would pick. The cap of kMaxFolderFiles
  // counts accepted names only, so files of other names never push the
  // wanted ones out.
  std::vector<Listed> ListTexts(std::string_view folder, const NameFilter& wanted = {});
  // (name without extension, text) for the files ListTexts gives, each read.
  std::vector<std::pair<std::string, std::string>> LoadAllTexts(std::string_view folder, const NameFilter& wanted = {});
  bool Exists(std::string_view path);

  // What `parse` (a callable giving std::shared_ptr<const T>, null for
  // nothing) makes of `text`, kept in the memo under `key` and given again
  // while the text under that key is the same. A parse that gave null or
  // logged anything is not kept: it runs, and logs, again next time. Without
  // a memo it always runs. The value is shared: copy it to change it.
  template <class T, class Parse>
  std::shared_ptr<const T> Parsed(std::string_view key, std::string_view text, Parse&& parse) {
    if (std::shared_ptr<const void> kept = FindMade(key, text, typeid(T))) return std::static_pointer_cast<const T>(kept);
    if (!memo_) return parse();
    LogCapture logged;
    std::shared_ptr<const T> value = parse();
    if (value && logged.lines().empty()) KeepMade(key, text, typeid(T), value);
    return value;
  }

  const std::filesystem::path& root() const { return _root; }
  // Reads from here on go through `memo` (ignored when it was made for another root).
  void ShareMemo(std::shared_ptr<ResourceMemo> memo);

 private:
  std::shared_ptr<const void> FindMade(std::string_view key, std::string_view text, std::type_index type) const;
  void KeepMade(std::string_view key, std::string_view text, std::type_index type, std::shared_ptr<const void> value);
  std::optional<std::filesystem::path> Find(std::string_view path, bool warnWhenMissing);
  // The chosen file of each accepted name, as ListTexts describes.
  std::vector<std::pair<std::string, std::filesystem::path>> Choose(std::string_view folder, const NameFilter& wanted);

  std::filesystem::path _root;
  std::shared_ptr<ResourceMemo> memo_;
};

}  // namespace curb
