#include "platform/render/gl/TextLayout.h"

#include <algorithm>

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

// Marks that close a phrase never open a line: "，" "。" and their kin.
bool IsClosingMark(std::string_view piece) {
  static constexpr std::string_view kMarks[] = {"，", "。", "！", "？", "、", "：", "；", "）", "」", "』", "》", "】", "…"};
  for (std::string_view mark : kMarks)
    if (piece == mark) return true;
  return false;
}

// One wide character that is not a mark: what may be carried to the next line.
bool IsWideLetter(std::string_view piece) { return IsWideLead(piece) && !IsClosingMark(piece); }

std::string Join(const std::vector<std::string_view>& pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

void TrimBack(std::vector<std::string_view>& pieces) {
  while (!pieces.empty() && pieces.back()[0] == ' ') pieces.pop_back();
}

void BreakParagraph(std::string_view paragraph, float maxWidth, const MeasureWidth& measure,
                    std::vector<std::string>& lines) {
  std::vector<std::vector<std::string_view>> broken;
  std::vector<std::string_view> line;
  for (std::string_view piece : Pieces(paragraph)) {
    const bool space = piece[0] == ' ';
    if (line.empty() && space && !broken.empty()) continue;  // no leading spaces after a break
    std::vector<std::string_view> longer = line;
    longer.push_back(piece);
    if (!line.empty() && measure(Join(longer)) > maxWidth && (!space || IsWideLead(piece))) {
      std::vector<std::string_view> carried;
      // A closing mark takes the character (or word, "+19%") before it along to the new line.
      if (IsClosingMark(piece) && line.size() > 1 && line.back()[0] != ' ' && !IsClosingMark(line.back())) {
        carried.push_back(line.back());
        line.pop_back();
      }
      TrimBack(line);
      broken.push_back(std::move(line));
      line = std::move(carried);
      if (!space) line.push_back(piece);
      continue;
    }
    line = std::move(longer);
  }
  if (!broken.empty()) TrimBack(line);
  broken.push_back(std::move(line));

  // One character alone on the last line (marks after it aside) takes its
  // neighbour from the line above, when the two still fit.
  if (broken.size() >= 2) {
    std::vector<std::string_view>& last = broken.back();
    std::vector<std::string_view>& above = broken[broken.size() - 2];
    const bool lone = !last.empty() && IsWideLetter(last.front()) &&
                      std::all_of(last.begin() + 1, last.end(), IsClosingMark);
    if (lone && above.size() > 2 && IsWideLetter(above.back())) {
      std::vector<std::string_view> longer = {above.back()};
      longer.insert(longer.end(), last.begin(), last.end());
      if (measure(Join(longer)) <= maxWidth) {
        above.pop_back();
        TrimBack(above);
        last = std::move(longer);
      }
    }
  }
  for (const auto& pieces : broken) lines.push_back(Join(pieces));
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

int FitPixelSize(std::string_view text, float width, float height, int pixelSize, int minPixelSize,
                 const std::function<float(std::string_view, int)>& lineWidth, const std::function<float(int)>& lineHeight) {
  for (int size = pixelSize; size > minPixelSize; --size) {
    const MeasureWidth measure = [&](std::string_view piece) { return lineWidth(piece, size); };
    const std::vector<std::string> lines = BreakLines(text, width, measure);
    float widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, measure(line));
    if (widest <= width + 1 && lineHeight(size) * static_cast<float>(lines.size()) <= height + 1) return size;
  }
  return std::min(pixelSize, minPixelSize);
}

}  // namespace curb
