/*
 * Keeps the two-language string table and the current language behind one lazily built instance.
 * Configure or Reset drops that instance, and the next GetInstance builds a new one from the
 * stored setup, reading the table first and then choosing a language. Load fills both dictionaries
 * under the same keys, GetValue picks one by language, and setLang stores and announces a change.
 * The setup, the counters and the last announced language live outside the instance, so they
 * outlast it.
 */
#include "presentation/LocalizationManager.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/ResourceStore.h"

namespace curb {

namespace {

constexpr std::string_view kTablePath = "My/lang";
constexpr const char* kLangKey = "lang";

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    unsigned int point = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, so the range begins at
    // 0xC2 and the later check needs no two-byte case.
    if (c >= 0xC2 && c <= 0xDF) extra = 1, point = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2, point = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3, point = c & 0x07;
    else return false;
    // A three-byte character at i = 0 has extra = 2 and needs a size of at least 3.
    if (i + extra >= text.size()) return false;  // cut off
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // For example E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
    if ((extra == 2 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
        (extra == 3 && (point < 0x10000 || point > 0x10FFFF)))
      return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::string PrintableText(std::string_view text) { return PrintableName(text.substr(0, 80)); }

std::unique_ptr<LocalizationManager>& Instance() {
  static std::unique_ptr<LocalizationManager> instance;
  return instance;
}

struct SetupState {
  LocalizationSetup setup;
  bool configured = false;
};

uint64_t configureCalls = 0;
uint64_t textsChanges = 0;

// The language languageChanged last told its listeners.
std::string& Announced() {
  // Starts empty and is kept across Configure and Reset, so a rebuilt manager in the same language
  // raises nothing.
  static std::string language;
  return language;
}

SetupState& Setup() {
  static SetupState state;
  return state;
}

std::string ChannelDefault(const LocalizationSetup& setup) {
  // Without a channel function the name is "none", which leads to "zh".
  const std::string channel = setup.channel ? setup.channel() : "none";
  return channel == "overseas" ? "en" : "zh";
}

}  // namespace

LocalizationManager& LocalizationManager::GetInstance() {
  auto& instance = Instance();
  if (!instance) {
    SetupState& state = Setup();
    if (!state.configured) Log::Warning("语言管理未配置, 文本为空");
    // The constructor calls setLang while the slot is still empty, so Announce stays silent there
    // and the call below makes up for it.
    instance.reset(new LocalizationManager(state.setup));
    ++textsChanges;
    // Only now: a listener may ask for texts, which must find this instance.
    instance->Announce();
  }
  return *instance;
}

void LocalizationManager::Configure(LocalizationSetup setup) {
  Setup().setup = std::move(setup);
  Setup().configured = true;
  ++configureCalls;
  ++textsChanges;
  // References from an earlier GetInstance dangle after this; fetch the manager anew instead of
  // keeping one.
  Instance().reset();
}

void LocalizationManager::Reset() {
  // configureCalls is left alone, since it counts setups made and ScopedLocalization compares it
  // to recognise its own.
  Setup() = SetupState{};
  ++textsChanges;
  Instance().reset();
}

uint64_t LocalizationManager::configureCount() { return configureCalls; }

uint64_t LocalizationManager::textsVersion() { return textsChanges; }

Signal<const std::string&>& LocalizationManager::languageChanged() {
  static Signal<const std::string&> signal;
  return signal;
}

void LocalizationManager::Announce() const {
  if (Instance().get() != this || language == Announced()) return;
  // Recorded before raising, so a listener that sets the same language again does not start
  // another round.
  Announced() = language;
  languageChanged().Raise(language);
}

bool LocalizationManager::HasInstance() { return Instance() != nullptr; }

LocalizationManager::LocalizationManager(const LocalizationSetup& setup) : store_(setup.store) {
  if (!setup.resources) {
    Log::Warning("没有资源库, 语言表为空");
  } else if (std::optional<std::string> text = setup.resources->LoadText(kTablePath)) {
    if (Load(*text, kTablePath) == 0) Log::Error("语言表为空: My/lang，所有文本都将是空的");
  } else {
    Log::Error("语言表缺失: My/lang");
  }

  // A language given in the setup wins over the stored one, and setLang writes it to the store.
  if (!setup.language.empty()) {
    setLang(setup.language);
    return;
  }
  if (!store_) {
    setLang(ChannelDefault(setup));
    return;
  }
  if (!store_->HasKey(kLangKey)) store_->SetString(kLangKey, ChannelDefault(setup));
  std::string stored = store_->GetString(kLangKey, "zh");
  if (stored != "zh" && stored != "en") {
    Log::Warning("存档中的语言 " + PrintableText(stored) + " 不是 zh 或 en，改用 " + ChannelDefault(setup));
    stored = ChannelDefault(setup);
  }
  setLang(stored);
}

// Entries add to what is already loaded, and the cap counts the whole table, not just this text.
int LocalizationManager::Load(std::string_view text, std::string_view source) {
  ++textsChanges;
  int added = 0;
  int lineNumber = 0;
  int notUtf8 = 0;
  size_t start = 0;
  // The last line needs no newline: end becomes text.size(), start moves one past it and the loop
  // stops.
  while (start <= text.size()) {
    if (dic1.size() >= kMaxEntries) {
      Log::Error(std::string(source) + " 超过 " + std::to_string(kMaxEntries) + " 条，其余部分未读取");
      break;
    }
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // A table saved with Windows line ends must not put '\r' at the end of every English text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = std::string(source) + " 第" + std::to_string(lineNumber) + "行";
    if (line.size() > kMaxLineBytes) {
      Log::Warning(where + "超过 " + std::to_string(kMaxLineBytes) + " 字节, 已跳过");
      continue;
    }
    // A table saved in another encoding would show as garbage: name the first such line, count the rest.
    if (!IsUtf8(line)) {
      if (notUtf8++ == 0) Log::Error(where + "不是 UTF-8 编码, 已跳过");
      continue;
    }

    std::vector<std::string_view> fields;
    size_t fieldStart = 0;
    // "a=b=c=d" yields a, b and c; the third field also ends at a '=', and the rest is dropped.
    while (fields.size() < 3) {
      const size_t cut = line.find('=', fieldStart);
      fields.push_back(line.substr(fieldStart, cut == std::string_view::npos ? std::string_view::npos : cut - fieldStart));
      if (cut == std::string_view::npos) break;
      fieldStart = cut + 1;
    }
    if (fields.size() < 3 || fields[0].empty()) {
      Log::Warning(where + "格式错误, 已跳过: " + std::string(line));
      continue;
    }
    // Checking dic1 is enough because both dictionaries receive each key together.
    if (dic1.find(fields[0]) != dic1.end()) {
      Log::Warning(where + "键重复, 保留先出现的: " + std::string(fields[0]));
      continue;
    }
    dic1.emplace(std::string(fields[0]), std::string(fields[1]));
    dic2.emplace(std::string(fields[0]), std::string(fields[2]));
    ++added;
  }
  if (notUtf8 > 1) Log::Error(std::string(source) + " 共有 " + std::to_string(notUtf8) + " 行不是 UTF-8 编码");
  return added;
}

std::string LocalizationManager::GetValue(std::string_view key) const {
  // Both dictionaries are filled whatever the language, so a switch needs no reload.
  const auto& table = language == "zh" ? dic1 : dic2;
  auto found = table.find(key);
  if (found != table.end()) return found->second;
  // Once per key: a text on screen asks every frame.
  if (!dic1.empty() && missing_.emplace(key).second) Log::Warning("语言表缺少键: " + PrintableText(key));
  return std::string();
}

// The field, the version and the store are updated before listeners run, so they already read
// texts in the new language.
void LocalizationManager::setLang(std::string lan) {
  language = std::move(lan);
  ++textsChanges;
  if (store_) store_->SetString(kLangKey, language);
  Announce();
}

void LocalizationManager::SwitchLanguage() {
  // The language on screen decides, not the stored copy: the start-up notice
  // rewrites "lang" behind the manager's back.
  setLang(language == "zh" ? "en" : "zh");
}

std::string Localize(std::string_view key) { return LocalizationManager::GetInstance().GetValue(key); }

// Works in a single pass: inserted values are not scanned again, so a value containing "{1}"
// appears as written.
std::string FormatText(std::string_view text, const std::vector<std::string>& values) {
  std::string result;
  result.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '{') {
      size_t close = at + 1;
      size_t index = 0;
      while (close < text.size() && text[close] >= '0' && text[close] <= '9' && close - at <= 3)
        index = index * 10 + static_cast<size_t>(text[close++] - '0');
      // At most three digits are read, so index cannot overflow. With two values "{1}" is
      // replaced, while "{2}", "{}" and "{1234}" stay as text.
      if (close > at + 1 && close < text.size() && text[close] == '}' && index < values.size()) {
        result += values[index];
        at = close + 1;
        continue;
      }
    }
    // Only one character is copied, so a brace right after a stray one still counts: "{{0}" gives
    // "{" and the first value.
    result += text[at++];
  }
  return result;
}

// A missing key gives an empty text, so the arguments do not show either.
std::string LocalizeFormat(std::string_view key, std::initializer_list<std::string> args) {
  return FormatText(Localize(key), std::vector<std::string>(args));
}

}  // namespace curb
