/*
 * Sends each logged line first to the living LogCapture objects and then to a stderr logger.
 * Captures add themselves to one shared list when constructed and leave it when destroyed. The
 * list and the logger are both created on first use, so logging does not depend on the order of
 * static initialisation. The console level filters stderr alone; captures still receive the
 * quieter lines.
 */
#include "platform/log/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

namespace curb {

namespace {

std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> captures;
  return captures;
}

spdlog::logger& Console() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    auto made = std::make_shared<spdlog::logger>("curbside", sink);
    made->set_pattern("[%l] %v");
    made->set_level(spdlog::level::info);
    return made;
  }();
  return *logger;
}

}  // namespace

void DeliverToCaptures(LogLevel level, std::string_view text) {
  // Each capture stores its own copy, because `text` may view a temporary string of the caller.
  for (LogCapture* capture : Captures()) capture->lines_.push_back({level, std::string(text)});
}

namespace Log {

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
    case LogLevel::Info: Console().set_level(spdlog::level::info); break;
    case LogLevel::Warning: Console().set_level(spdlog::level::warn); break;
    case LogLevel::Error: Console().set_level(spdlog::level::err); break;
  }
}

}  // namespace Log

LogCapture::LogCapture() { Captures().push_back(this); }

LogCapture::~LogCapture() {
  auto& captures = Captures();
  // Searches by pointer, so captures may be destroyed in an order other than the reverse of their
  // creation.
  captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

bool LogCapture::Contains(std::string_view text, LogLevel level) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
    // The level must match exactly: an Error line does not answer a query for Warning.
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
