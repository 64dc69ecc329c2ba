/*
 * Finds data files by extensionless path under one root and returns their text. LoadText resolves
 * a single path through Find, while ListTexts and LoadAllTexts take a folder's files from Choose,
 * which keeps one file per name. Both routes rank files sharing a name alike and refuse a path
 * that leaves the root before touching the disk. When ShareMemo has attached a memo, texts already
 * read come from it without a new read, and FindMade and KeepMade use it for values made from a
 * text.
 */
#include "platform/storage/ResourceStore.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "platform/log/Log.h"
#include "platform/storage/DataFolder.h"

namespace curb {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPreferred[] = {".json", ".txt", ".bytes"};

// Lower is preferred when several files share a name.
size_t Rank(const fs::path& file) {
  // An extension outside the list ranks 3, the list's length, behind .json at 0, .txt at 1 and
  // .bytes at 2.
  const std::string extension = file.extension().string();
  const auto* found = std::find(std::begin(kPreferred), std::end(kPreferred), extension);
  return static_cast<size_t>(found - std::begin(kPreferred));
}

bool Better(const fs::path& a, const fs::path& b) {
  const size_t rankA = Rank(a), rankB = Rank(b);
  if (rankA != rankB) return rankA < rankB;
  // Equal ranks fall back to the file name, so the winner does not depend on the directory's
  // order: Map.csv beats Map.xml.
  return a.filename().string() < b.filename().string();
}

bool IsFile(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_regular_file(error);
}

void DropByteOrderMark(std::string& text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
}

}  // namespace

std::optional<fs::path> ResourceStore::Find(std::string_view path, bool warnWhenMissing) {
  if (!DataFolder::IsSafePath(path)) {
    Log::Error("Refusing resource path " + PrintableName(path) + ": it must be a relative path inside " +
               PrintableName(_root.string()));
    return std::nullopt;
  }
  const fs::path base = _root / fs::path(std::string(path));
  const fs::path folder = base.parent_path();
  const std::string name = base.filename().string();
  std::error_code error;
  for (const std::string_view extension : kPreferred) {
    // The extension is appended, not replaced, so a dot in the name survives: "level.1" is tried
    // as "level.1.json".
    fs::path candidate = base;
    candidate += extension;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  std::optional<fs::path> best;
  if (fs::is_directory(folder, error)) {
    // Stepped with an error code: a folder that fails half way through ends the look, not the program.
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      // Other extensions match by stem, which drops just the last one: "level.1.csv" answers to
      // "level.1".
      if (!IsFile(entry) || entry.path().stem().string() != name) continue;
      if (!best || Better(entry.path(), *best)) best = entry.path();
    }
  }
  if (!best && warnWhenMissing) {
    Log::Warning("Resource " + PrintableName(path) + " not found under " + PrintableName(_root.string()));
  }
  return best;
}

namespace {
// Game data is never this big: a larger file is a mistake, not something to read into memory.
bool TooLarge(const fs::path& file) {
  std::error_code error;
  const uintmax_t size = fs::file_size(file, error);
  // A size that cannot be read passes, leaving the read that follows to fail and be logged.
  if (error || size <= ResourceStore::kMaxFileBytes) return false;
  Log::Error("Refusing resource " + PrintableName(file.string()) + ": " + std::to_string(size) + " bytes, more than " +
             std::to_string(ResourceStore::kMaxFileBytes));
  return true;
}
}  // namespace

void ResourceStore::ShareMemo(std::shared_ptr<ResourceMemo> memo) {
  // An unclaimed memo takes this store's root. One claimed for another root is not used, because
  // its texts are keyed by relative path and the same key would name a different file. Passing
  // null detaches the current memo.
  if (memo && memo->root.empty()) memo->root = _root;
  memo_ = memo && memo->root == _root ? std::move(memo) : nullptr;
}

std::shared_ptr<const void> ResourceStore::FindMade(std::string_view key, std::string_view text,
                                                    std::type_index type) const {
  if (!memo_) return nullptr;
  const auto kept = memo_->made.find(key);
  // The value is held as a void pointer, so the recorded type must match before a caller casts it
  // back; the text must match too, so a value made from older contents is not returned.
  if (kept == memo_->made.end() || kept->second.type != type || kept->second.text != text) return nullptr;
  return kept->second.value;
}

// Needs an attached memo. Each key holds one value: a new text or type replaces the earlier entry,
// while holders of the old shared pointer keep their object.
void ResourceStore::KeepMade(std::string_view key, std::string_view text, std::type_index type,
                             std::shared_ptr<const void> value) {
  ResourceMemo::Made made{std::string(text), type, std::move(value)};
  if (auto kept = memo_->made.find(key); kept != memo_->made.end()) kept->second = std::move(made);
  else memo_->made.emplace(std::string(key), std::move(made));
}

std::optional<std::string> ResourceStore::LoadText(std::string_view path) {
  // A kept text is returned without looking at the disk, so later edits to the file are not seen.
  // Failures are not kept, and the next call tries again.
  if (memo_)
    if (auto kept = memo_->texts.find(path); kept != memo_->texts.end()) return kept->second;
  const std::optional<fs::path> file = Find(path, true);
  if (!file || TooLarge(*file)) return std::nullopt;
  std::optional<std::string> text = ReadFileText(*file);
  if (!text) {
    Log::Error("Could not read resource " + PrintableName(file->string()));
    return std::nullopt;
  }
  DropByteOrderMark(*text);
  if (memo_) memo_->texts.emplace(std::string(path), *text);
  return text;
}

// Ignores the memo, the size limit and whether the file can be read, so LoadText can still fail
// after this returns true.
bool ResourceStore::Exists(std::string_view path) { return Find(path, false).has_value(); }

std::vector<std::pair<std::string, fs::path>> ResourceStore::Choose(std::string_view folder, const NameFilter& wanted) {
  std::vector<std::pair<std::string, fs::path>> files;
  if (!DataFolder::IsSafePath(folder)) {
    Log::Error("Refusing resource folder " + PrintableName(folder) + ": it must be a relative path inside " +
               PrintableName(_root.string()));
    return files;
  }
  const fs::path directory = _root / fs::path(std::string(folder));
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    if (error && error != std::errc::no_such_file_or_directory)
      Log::Error("Could not look up resource folder " + PrintableName(directory.string()) + ": " + error.message());
    else
      Log::Warning("Resource folder " + PrintableName(folder) + " not found under " + PrintableName(_root.string()));
    return files;
  }

  // Dropping the last name whenever the map overflows leaves the smallest names whatever the
  // listing order: with a cap of 2, c, a, b ends as a, b.
  std::map<std::string, fs::path> chosen;  // sorted by name
  size_t accepted = 0;
  fs::directory_iterator entries(directory, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    const std::string fileName = entry.path().filename().string();
    if (fileName.empty() || fileName.front() == '.' || !IsFile(entry)) continue;
    const std::string name = entry.path().stem().string();
    if (wanted && !wanted(name)) continue;
    // An existing entry is left alone by emplace, so with Map.txt held, Map.json arrives with
    // added false and Better swaps it in.
    const auto [it, added] = chosen.emplace(name, entry.path());
    if (added) ++accepted;
    if (!added && Better(entry.path(), it->second)) it->second = entry.path();
    // Beyond the cap only a count is kept: the names past it are dropped as they come.
    if (chosen.size() > kMaxFolderFiles) chosen.erase(std::prev(chosen.end()));
  }
  // The files gathered before the error are still returned.
  if (error) Log::Error("Could not list resource folder " + PrintableName(directory.string()) + ": " + error.message());

  if (accepted > kMaxFolderFiles)
    Log::Error("Resource folder " + PrintableName(folder) + " holds " + std::to_string(accepted) + " files; reading the first " +
               std::to_string(kMaxFolderFiles));
  files.assign(std::make_move_iterator(chosen.begin()), std::make_move_iterator(chosen.end()));
  return files;
}

std::vector<ResourceStore::Listed> ResourceStore::ListTexts(std::string_view folder, const NameFilter& wanted) {
  std::vector<Listed> listed;
  for (const auto& [name, file] : Choose(folder, wanted)) {
    std::error_code error;
    const uintmax_t bytes = fs::file_size(file, error);
    // The size on disk, byte order mark included, or 0 when it cannot be read. The size limit is
    // not applied, so LoadAllTexts may skip a file listed here.
    listed.push_back({name, error ? 0 : bytes});
  }
  return listed;
}

std::vector<std::pair<std::string, std::string>> ResourceStore::LoadAllTexts(std::string_view folder,
                                                                             const NameFilter& wanted) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (auto& [name, file] : Choose(folder, wanted)) {
    // Kept by the file's own path, which no relative resource path can spell.
    if (memo_)
      if (auto kept = memo_->texts.find(file.string()); kept != memo_->texts.end()) {
        texts.emplace_back(name, kept->second);
        continue;
      }
    if (TooLarge(file)) continue;
    std::optional<std::string> text = ReadFileText(file);
    if (!text) {
      Log::Error("Could not read resource " + PrintableName(file.string()) + "; skipping it");
      continue;
    }
    DropByteOrderMark(*text);
    if (memo_) memo_->texts.emplace(file.string(), *text);
    texts.emplace_back(name, std::move(*text));
  }
  return texts;
}

}  // namespace curb
