#include "platform/render/gl/TextLayout.h"

namespace curb {

namespace {

size_t CodePointLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Wide characters break anywhere; so do the full-width punctuation marks.
bool IsWideLead(std::string_view piece) { return static_cast<unsigned char>(piece[0]) >= 0xE0; }

// Pieces: a run of spaces, a run of narrow non-space characters (a word), or one wide character.
std::vector<std::string_view> Pieces(std::string_view line) {
  std::vector<std::string_view> pieces;
  size_t i = 0;
  while (i < line.size()) {
    const size_t start = i;
    const auto lead = static_cast<unsigned char>(line[i]);
    const size_t length = std::min(CodePointLength(lead), line.size() - i);
    if (lead >= 0xE0) {
      i += length;
    } else if (line[i] == ' ') {
      while (i < line.size() && line[i] == ' ') ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && static_cast<unsigned char>(line[i]) < 0xE0)
        i += std::min(CodePointLength(static_cast<unsigned char>(line[i])), line.size() - i);
    }
    pieces.push_back(line.substr(start, i - start));
  }
  return pieces;
}

void BreakParagraph(std::string_view paragraph, float maxWidth, const MeasureWidth& measure,
                    std::vector<std::string>& lines) {
  std::string line;
  for (std::string_view piece : Pieces(paragraph)) {
    const bool space = piece[0] == ' ';
    if (line.empty() && space && !lines.empty()) continue;  // no leading spaces after a break
    std::string longer = line + std::string(piece);
    if (!line.empty() && measure(longer) > maxWidth && (!space || IsWideLead(piece))) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      line = space ? std::string() : std::string(piece);
      continue;
    }
    line = std::move(longer);
  }
  while (!line.empty() && line.back() == ' ' && !lines.empty()) line.pop_back();
  lines.push_back(line);
}

}  // namespace

std::vector<std::string> BreakLines(std::string_view text, float maxWidth, const MeasureWidth& measure) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (maxWidth <= 0 || paragraph.empty()) {
      lines.emplace_back(paragraph);
    } else {
      std::vector<std::string> broken;
      BreakParagraph(paragraph, maxWidth, measure, broken);
      lines.insert(lines.end(), broken.begin(), broken.end());
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace curb
