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
  const std::string extension = file.extension().string();
  const auto* found = std::find(std::begin(kPreferred), std::end(kPreferred), extension);
  return static_cast<size_t>(found - std::begin(kPreferred));
}

bool Better(const fs::path& a, const fs::path& b) {
  const size_t rankA = Rank(a), rankB = Rank(b);
  if (rankA != rankB) return rankA < rankB;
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
    fs::path candidate = base;
    candidate += extension;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  std::optional<fs::path> best;
  if (fs::is_directory(folder, error)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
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
  if (error || size <= ResourceStore::kMaxFileBytes) return false;
  Log::Error("Refusing resource " + PrintableName(file.string()) + ": " + std::to_string(size) + " bytes, more than " +
             std::to_string(ResourceStore::kMaxFileBytes));
  return true;
}
}  // namespace

void ResourceStore::ShareMemo(std::shared_ptr<ResourceMemo> memo) {
  if (memo && memo->root.empty()) memo->root = _root;
  memo_ = memo && memo->root == _root ? std::move(memo) : nullptr;
}

std::optional<std::string> ResourceStore::LoadText(std::string_view path) {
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

bool ResourceStore::Exists(std::string_view path) { return Find(path, false).has_value(); }

std::vector<std::pair<std::string, std::string>> ResourceStore::LoadAllTexts(std::string_view folder) {
  if (memo_)
    if (auto kept = memo_->folders.find(folder); kept != memo_->folders.end()) return kept->second;
  std::vector<std::pair<std::string, std::string>> texts;
  if (!DataFolder::IsSafePath(folder)) {
    Log::Error("Refusing resource folder " + PrintableName(folder) + ": it must be a relative path inside " +
               PrintableName(_root.string()));
    return texts;
  }
  const fs::path directory = _root / fs::path(std::string(folder));
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    Log::Warning("Resource folder " + PrintableName(folder) + " not found under " + PrintableName(_root.string()));
    return texts;
  }

  std::map<std::string, fs::path> chosen;  // sorted by name
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    const std::string fileName = entry.path().filename().string();
    if (!IsFile(entry) || fileName.front() == '.') continue;
    const std::string name = entry.path().stem().string();
    const auto [it, added] = chosen.emplace(name, entry.path());
    if (!added && Better(entry.path(), it->second)) it->second = entry.path();
  }
  if (error) Log::Error("Could not list resource folder " + PrintableName(directory.string()) + ": " + error.message());
  bool whole = !error;

  if (chosen.size() > kMaxFolderFiles) {
    whole = false;
    Log::Error("Resource folder " + PrintableName(folder) + " holds " + std::to_string(chosen.size()) +
               " files; reading the first " + std::to_string(kMaxFolderFiles));
    chosen.erase(std::next(chosen.begin(), static_cast<long>(kMaxFolderFiles)), chosen.end());
  }
  for (auto& [name, file] : chosen) {
    if (TooLarge(file)) {
      whole = false;
      continue;
    }
    std::optional<std::string> text = ReadFileText(file);
    if (!text) {
      Log::Error("Could not read resource " + PrintableName(file.string()) + "; skipping it");
      whole = false;
      continue;
    }
    DropByteOrderMark(*text);
    texts.emplace_back(name, std::move(*text));
  }
  if (memo_ && whole) memo_->folders.emplace(std::string(folder), texts);
  return texts;
}

}  // namespace curb
