#pragma once
// The Chinese/English string table and the current language, one per process,
// built on first use of GetInstance.
//
// The table is the text resource "My/lang": one line per string, three fields
// separated by '=': key, Chinese text, English text ("Popup/NoFreeSlot=空余车位不足=No free parking space").
// Further fields are ignored, so a text never holds '='. A line with fewer
// than three fields, or a key seen before, is logged and skipped (the first
// one stays); empty lines and lines starting with '#' are skipped silently.
// Texts may hold placeholders {0}, {1}... that LocalizeFormat fills.
//
// The language is "zh" or "en" (anything else reads the English table) and
// is persisted under "lang"; a stored value other than the two is logged and
// replaced by the channel's default. A table that is empty, has lines that are
// not UTF-8 (skipped) or lacks a key the game asks for (once per key) is logged. Set-up: the program (and every test that reads
// texts) calls Configure with its stores before the first GetInstance, and a
// test calls Reset when its stores go away.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Signal.h"

namespace curb {

class KeyValueStore;
class ResourceStore;

struct LocalizationSetup {
  // Reads "My/lang" when the manager is built; null gives empty tables (warned).
  ResourceStore* resources = nullptr;
  // Holds "lang"; null keeps the language in memory only.
  KeyValueStore* store = nullptr;
  // The distribution channel (getChannel); "overseas" defaults to English. Empty counts as "none".
  std::function<std::string()> channel;
  // The language this run starts in (--lang, or the start-up default); it is
  // stored when the manager is built. Empty: the stored "lang", or the
  // channel's default when nothing is stored.
  std::string language;
};

class LocalizationManager {
 public:
  static LocalizationManager& GetInstance();
  // Sets what the next instance is built from and drops the current one.
  static void Configure(LocalizationSetup setup);
  // Drops the instance and forgets the setup (a test's stores are going away).
  static void Reset();
  static bool HasInstance();
  // Counts Configure calls, so a scope resets only the setup it made.
  static uint64_t configureCount();
  // Raised with the new language when the current one changes: the switch,
  // or a new setup built in another language. One per process, like the
  // language; it outlives every instance, so a connection stays good.
  static Signal<const std::string&>& languageChanged();
  // Moves on whenever a text may read differently: a setup made or dropped,
  // an instance built, a table loaded, a language set. Write the tables and
  // the language through these calls, not the fields, or a text keeps its old value.
  static uint64_t textsVersion();

  // Limits of a table: longer lines are skipped, entries past the cap are not read.
  static constexpr size_t kMaxLineBytes = 4096;
  static constexpr size_t kMaxEntries = 20000;

  // "zh" at creation; set through setLang.
  std::string language = "zh";
  std::map<std::string, std::string, std::less<>> dic1;  // Chinese
  std::map<std::string, std::string, std::less<>> dic2;  // English

  // The text for `key` in the current language; "" when the key is missing.
  std::string GetValue(std::string_view key) const;
  bool HasKey(std::string_view key) const { return dic1.find(key) != dic1.end(); }
  // Makes `lan` current and stores it under "lang".
  void setLang(std::string lan);
  // The language switch: "en" if the current language is "zh", else "zh";
  // made current and stored; languageChanged follows.
  void SwitchLanguage();

  // Adds the lines of a table text (what creation does with "My/lang");
  // `source` names it in warnings. Returns the number of keys added.
  int Load(std::string_view text, std::string_view source = "My/lang");

 private:
  explicit LocalizationManager(const LocalizationSetup& setup);
  // Raises languageChanged if the language is not the one last announced.
  void Announce() const;

  KeyValueStore* store_ = nullptr;
  // Keys asked for and missing, each logged once.
  mutable std::set<std::string, std::less<>> missing_;
};

// Configures the manager for as long as it lives, then resets it unless a
// later setup replaced it: tests and tools whose stores go away with them.
class ScopedLocalization {
 public:
  explicit ScopedLocalization(LocalizationSetup setup) {
    LocalizationManager::Configure(std::move(setup));
    configured_ = LocalizationManager::configureCount();
  }
  // The table from `resources`, in `language`, stored in `store` when given.
  ScopedLocalization(ResourceStore* resources, std::string language, KeyValueStore* store = nullptr)
      : ScopedLocalization(LocalizationSetup{resources, store, {}, std::move(language)}) {}
  ~ScopedLocalization() {
    if (LocalizationManager::configureCount() == configured_) LocalizationManager::Reset();
  }
  ScopedLocalization(const ScopedLocalization&) = delete;
  ScopedLocalization& operator=(const ScopedLocalization&) = delete;

 private:
  uint64_t configured_ = 0;
};

// GetInstance().GetValue(key).
std::string Localize(std::string_view key);
// The text for `key` with {0}, {1}... replaced by `args` in order; a
// placeholder without an argument stays as written.
std::string LocalizeFormat(std::string_view key, std::initializer_list<std::string> args);
// The same filling for a text at hand.
std::string FormatText(std::string_view text, const std::vector<std::string>& args);

}  // namespace curb
