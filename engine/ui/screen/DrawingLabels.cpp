// Drawing a label: its rich-text runs cut into words, blanks and line breaks, wrapped at the
// rectangle's width (a word wider than it keeps a line of its own; a label that shrinks to fit
// is drawn smaller first), aligned in the rectangle, and drawn with a shared baseline per line
// (italics sheared from the baseline).
#include "engine/ui/screen/WidgetScreen.h"

#include <cfloat>

#include "engine/ui/screen/ScreenParts.h"

namespace dh::ui {

namespace {

// A word, a run of blanks or a line break, in the font, size and colour of its run.
struct Piece {
  std::string s;
  ImFont* font = nullptr;
  float size = 0;  // px
  ImU32 color = 0;
  bool italic = false, space = false, newline = false;
  float width = 0;  // px
};

// A line of pieces [begin, end) and its size in px (trailing blanks do not count).
struct Line {
  size_t begin = 0, end = 0;
  float width = 0, height = 0;
};

// Cuts the text of one run into pieces that share `look` (font, size, colour, slant).
void CutRun(const std::string& text, const Piece& look, std::vector<Piece>& pieces) {
  auto add = [&](std::string s, bool space, bool newline) {
    Piece p = look;
    p.s = std::move(s);
    p.space = space;
    p.newline = newline;
    pieces.push_back(std::move(p));
  };
  size_t i = 0;
  while (i < text.size()) {
    char ch = text[i];
    size_t j = i + 1;
    if (ch == '\n') {
      add("", false, true);
    } else if (ch == ' ' || ch == '\t') {
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      add(std::string(j - i, ' '), true, false);
    } else {
      while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\n') ++j;
      add(text.substr(i, j - i), false, false);
    }
    i = j;
  }
}

// Every run's pieces, measured; `fontFor(bold, px)` picks the font.
template <class FontPick>
std::vector<Piece> PiecesOf(const Text& text, float scale, float alpha, FontPick&& fontFor) {
  const bool baseBold = int32_t(text.fontStyle) & 1, baseItalic = int32_t(text.fontStyle) & 2;
  std::vector<Piece> pieces;
  for (const TextRun& run : text.runs()) {
    Piece look;
    look.size = float(run.size > 0 ? run.size : std::max(1, text.fontSize)) * scale;
    look.font = fontFor(baseBold || run.bold, look.size);
    look.color = Col(run.color ? *run.color : text.color, alpha);
    look.italic = baseItalic || run.italic;
    CutRun(run.text, look, pieces);
  }
  for (Piece& p : pieces)
    if (!p.newline) p.width = p.font->CalcTextSizeA(p.size, FLT_MAX, 0, p.s.c_str(), p.s.c_str() + p.s.size()).x;
  return pieces;
}

// The pieces in lines no wider than `width` px (a line break always ends one), each as tall
// as its tallest piece.
std::vector<Line> Wrap(const std::vector<Piece>& pieces, float width) {
  std::vector<Line> lines{{0, 0}};
  auto close = [&](size_t at) {
    Line& l = lines.back();
    l.end = at;
    size_t last = l.end;
    while (last > l.begin && pieces[last - 1].space) --last;  // trailing blanks do not count
    l.width = 0;
    for (size_t k = l.begin; k < last; ++k) l.width += pieces[k].width;
  };
  float x = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    if (p.newline) {
      lines.back().height = std::max(lines.back().height, p.size);
      close(k + 1);
      lines.push_back({k + 1, k + 1});
      x = 0;
      continue;
    }
    if (!p.space && x > 0 && x + p.width > width + 0.5f) {
      close(k);
      lines.push_back({k, k});
      x = 0;
    }
    if (p.space && x == 0 && k > 0 && lines.back().begin == k && !pieces[k - 1].newline) {
      lines.back().begin = k + 1;  // a wrapped line does not start with a blank
      continue;
    }
    x += p.width;
    lines.back().height = std::max(lines.back().height, p.size);
  }
  close(pieces.size());
  return lines;
}

// The width in px of the widest line the pieces make without wrapping.
float WidestLine(const std::vector<Piece>& pieces) {
  float widest = 0, x = 0;
  for (const Piece& p : pieces) {
    if (p.newline) x = 0;
    else widest = std::max(widest, x += p.width);
  }
  return widest;
}

constexpr float kSmallestFit = 0.5f;  // a label shrinks to fit down to this fraction of its size

// A word at `x`, with the top of its line at `lineTop` in a line `lineHeight` tall.
void DrawPiece(ImDrawList* list, const Piece& p, float x, float lineTop, float lineHeight) {
  float top = lineTop + (lineHeight - p.size) * 0.8f;  // different sizes share a baseline
  int first = list->VtxBuffer.Size;
  list->AddText(p.font, p.size, ImVec2(std::round(x), std::round(top)), p.color, p.s.c_str(), p.s.c_str() + p.s.size());
  if (p.italic) {
    float baseline = top + p.size * 0.8f;
    for (int i = first; i < list->VtxBuffer.Size; ++i) list->VtxBuffer[i].pos.x += (baseline - list->VtxBuffer[i].pos.y) * 0.2f;
  }
}

// The lines placed in `r` as `alignment` says (left, centre or right; top, middle or bottom).
void DrawLines(ImDrawList* list, const std::vector<Piece>& pieces, const std::vector<Line>& lines, TextAlign alignment,
               const Rect& r) {
  float total = 0;
  for (const Line& l : lines) total += l.height;
  int a = int(alignment);
  int h = a % 3, v = a / 3;
  float y = v == 0 ? r.y : v == 1 ? r.y + (r.height - total) * 0.5f : r.y + r.height - total;
  for (const Line& l : lines) {
    float lx = h == 0 ? r.x : h == 1 ? r.x + (r.width - l.width) * 0.5f : r.x + r.width - l.width;
    for (size_t k = l.begin; k < l.end; ++k) {
      const Piece& p = pieces[k];
      if (p.newline) continue;
      if (!p.space) DrawPiece(list, p, lx, y, l.height);
      lx += p.width;
    }
    y += l.height;
  }
}

}  // namespace

void WidgetScreen::DrawLabel(ImDrawList* list, const Text& text, const Rect& r, float alpha) {
  auto fontFor = [this](bool bold, float px) { return FontFor(bold, px); };
  std::vector<Piece> pieces = PiecesOf(text, scale_, alpha, fontFor);
  if (pieces.empty()) return;
  if (text.shrinkToFit) {
    float widest = WidestLine(pieces);
    if (widest > r.width && widest > 0)
      pieces = PiecesOf(text, scale_ * std::max(kSmallestFit, r.width / widest), alpha, fontFor);
  }
  std::vector<Line> lines = Wrap(pieces, r.width);
  // An empty line (a line break alone) is as tall as the label's own size.
  float baseSize = float(std::max(1, text.fontSize)) * scale_;
  for (Line& l : lines)
    if (l.height == 0) l.height = baseSize;
  DrawLines(list, pieces, lines, text.alignment, r);
}

}  // namespace dh::ui
