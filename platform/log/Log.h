#pragma once
// Diagnostic log at four levels. Lines go to stderr (in the browser, to the
// console at the line's own level); tests can capture them. Debug lines are
// routine notes nobody needs to see while playing: not printed unless asked.

#include <string>
#include <string_view>
#include <vector>

namespace curb {

enum class LogLevel { Debug, Info, Warning, Error };

namespace Log {
void Debug(std::string_view message);
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
// Silences stderr output below `level` (the headless bot keeps stderr quiet);
// Info unless set, so Debug lines are not printed.
void SetConsoleLevel(LogLevel level);
}  // namespace Log

struct LogLine {
  LogLevel level;
  std::string text;
};

// While alive, records every line logged; nests (each capture sees all lines).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  // True when some line of `level` contains `text`.
  bool Contains(std::string_view text, LogLevel level) const;
  bool Contains(std::string_view text) const;
  int Count(std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  friend void DeliverToCaptures(LogLevel, std::string_view);
  std::vector<LogLine> lines_;
};

}  // namespace curb
