/*
 * Sends each message first to the live captures and then to a single spdlog logger, which writes
 * to stderr or, under Emscripten, to the page's console. The console level filters only the
 * logger, so captures also receive lines that are not printed. The capture list and the logger are
 * function-local statics, created on first use, so logging does not depend on the initialisation
 * order of globals.
 */
#include "platform/log/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <mutex>
#endif

#include <algorithm>
#include <memory>

namespace curb {

namespace {

// The pointers are not owned: each LogCapture adds itself on construction and must take itself out
// before it dies.
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> captures;
  return captures;
}

#ifdef __EMSCRIPTEN__
// The page's console at each line's level: a real error stands out among the
// notes, and the browser's own level filter works.
EM_JS(void, curbside_console_line, (int level, const char* text), {
  const line = UTF8ToString(text);
  if (level >= 4) console.error(line);
  else if (level === 3) console.warn(line);
  else if (level === 2) console.log(line);
  else console.debug(line);
});

// base_sink calls sink_it_ while holding its mutex, so the formatter is used by one thread at a
// time.
class PageConsoleSink : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    std::string text(line.data(), line.size());
    // The formatter ends each line with a newline, but every console call is already an entry of
    // its own.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // The script's comparisons rely on spdlog's numbering: debug 1, info 2, warn 3, err 4.
    curbside_console_line(static_cast<int>(message.level), text.c_str());
  }
  void flush_() override {}
};
#endif

spdlog::logger& Console() {
  static std::shared_ptr<spdlog::logger> logger = [] {
#ifdef __EMSCRIPTEN__
    auto sink = std::make_shared<PageConsoleSink>();
#else
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
#endif
    // Built directly and not registered, so spdlog's global calls such as spdlog::set_level do not
    // reach it.
    auto made = std::make_shared<spdlog::logger>("curbside", sink);
    // Prints the level name and the message, as in "[error] text", without a time.
    made->set_pattern("[%l] %v");
    made->set_level(spdlog::level::info);
    return made;
  }();
  return *logger;
}

}  // namespace

void DeliverToCaptures(LogLevel level, std::string_view text) {
  // Each capture stores its own copy, since the view may not outlive the call.
  for (LogCapture* capture : Captures()) capture->lines_.push_back({level, std::string(text)});
}

namespace Log {

void Debug(std::string_view message) {
  DeliverToCaptures(LogLevel::Debug, message);
  // Passed as the sole argument, the message is plain text to spdlog, so braces in it are not
  // format placeholders.
  Console().debug(message);
}

void Info(std::string_view message) {
  DeliverToCaptures(LogLevel::Info, message);
  Console().info(message);
}

void Warning(std::string_view message) {
  DeliverToCaptures(LogLevel::Warning, message);
  Console().warn(message);
}

void Error(std::string_view message) {
  DeliverToCaptures(LogLevel::Error, message);
  Console().error(message);
}

void SetConsoleLevel(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: Console().set_level(spdlog::level::debug); break;
    case LogLevel::Info: Console().set_level(spdlog::level::info); break;
    case LogLevel::Warning: Console().set_level(spdlog::level::warn); break;
    case LogLevel::Error: Console().set_level(spdlog::level::err); break;
  }
}

}  // namespace Log

LogCapture::LogCapture() { Captures().push_back(this); }

LogCapture::~LogCapture() {
  auto& captures = Captures();
  // Removal goes by address, so captures may end in any order, not just last in, first out.
  captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

bool LogCapture::Contains(std::string_view text, LogLevel level) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
    // The level must match exactly: asking for Warning does not find an Error line.
    return line.level == level && line.text.find(text) != std::string::npos;
  });
}

bool LogCapture::Contains(std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& line) { return line.text.find(text) != std::string::npos; });
}

// Counts lines, not occurrences: a line holding `text` twice adds one.
int LogCapture::Count(std::string_view text) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& line) {
    return line.text.find(text) != std::string::npos;
  }));
}

}  // namespace curb
