// The label markup: tags are matched first (only tags closed in order count as markup), then
// the text is cut into runs of one style each.
#include <algorithm>
#include <cstdlib>

#include "platform/UI.h"

namespace dh {

namespace {

struct NamedColor {
  const char* name;
  uint32_t rgba;
};
// ParseColor compares these names exactly, so "Red" is not found.
constexpr NamedColor kNamedColors[] = {
    {"aqua", 0x00ffffff},     {"black", 0x000000ff},   {"blue", 0x0000ffff},   {"brown", 0xa52a2aff},
    {"cyan", 0x00ffffff},     {"darkblue", 0x0000a0ff}, {"fuchsia", 0xff00ffff}, {"green", 0x008000ff},
    {"grey", 0x808080ff},     {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},  {"magenta", 0xff00ffff},
    {"maroon", 0x800000ff},   {"navy", 0x000080ff},    {"olive", 0x808000ff},  {"orange", 0xffa500ff},
    {"purple", 0x800080ff},   {"red", 0xff0000ff},     {"silver", 0xc0c0c0ff}, {"teal", 0x008080ff},
    {"white", 0xffffffff},    {"yellow", 0xffff00ff},
};

// Red sits in the top byte and alpha in the lowest: 0xffa500ff becomes about (1, 0.647, 0, 1).
Color FromRgba(uint32_t v) {
  return {float((v >> 24) & 0xff) / 255.f, float((v >> 16) & 0xff) / 255.f, float((v >> 8) & 0xff) / 255.f,
          float(v & 0xff) / 255.f};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class Tag { Bold, Italic, Size, Color };

// The text is a view into the string handed to Tokenize, so tokens must not outlive that string.
// Parse and Strip copy what they keep.
struct Token {
  enum Kind { Literal, Open, Close } kind = Literal;
  Tag tag = Tag::Bold;
  std::string_view text;  // the literal text, or the tag's own characters
  Color color;            // <color=...>
  int32_t size = 0;       // <size=N>
  bool markup = false;    // a matched tag (taken out of the text)
};

// Removes the quotes only as a pair; a lone quote stays in the value and makes the size or colour
// check fail.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

// Reads the tag between '<' and '>' (exclusive); false when it is not one of ours.
bool ReadTag(std::string_view inner, Token& t) {
  bool closing = !inner.empty() && inner.front() == '/';
  if (closing) inner.remove_prefix(1);
  std::string_view name = inner, value;
  bool hasValue = false;
  if (size_t eq = inner.find('='); eq != std::string_view::npos) {
    name = inner.substr(0, eq);
    value = Unquote(inner.substr(eq + 1));
    hasValue = true;
  }
  // A closing tag takes no value, so "</size=3>" stays text.
  if (closing && hasValue) return false;
  if (name == "b") t.tag = Tag::Bold;
  else if (name == "i") t.tag = Tag::Italic;
  else if (name == "size") t.tag = Tag::Size;
  else if (name == "color") t.tag = Tag::Color;
  else return false;
  t.kind = closing ? Token::Close : Token::Open;
  if (closing) return true;
  bool wantsValue = t.tag == Tag::Size || t.tag == Tag::Color;
  // Refuses both "<b=1>" and a bare "<size>": a value must be there exactly when the tag uses one.
  if (wantsValue != hasValue) return false;
  if (t.tag == Tag::Size) {
    // At most four digits, so n cannot pass 9999 and the sum below cannot overflow.
    if (value.empty() || value.size() > 4) return false;
    int32_t n = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n < 1) return false;
    t.size = n;
  } else if (t.tag == Tag::Color) {
    auto c = RichText::ParseColor(value);
    if (!c) return false;
    t.color = *c;
  }
  return true;
}

// Works in two passes: the first cuts the string into literals and well-formed tags, the second
// marks the tags that pair up. No character is dropped, so an unpaired tag can still be shown as
// typed.
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t literalStart = 0;
  auto flush = [&](size_t end) {
    if (end > literalStart) out.push_back({Token::Literal, Tag::Bold, s.substr(literalStart, end - literalStart), {}, 0, false});
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '<') continue;
    size_t close = s.find('>', i + 1);
    // Without a '>' ahead no later tag can end either, so the rest goes out as one literal.
    if (close == std::string_view::npos) break;
    Token t;
    // Only the '<' is passed over, not the text up to '>'. In "<<b>" the first try reads "<b" and
    // fails, and the next finds the tag "b".
    if (!ReadTag(s.substr(i + 1, close - i - 1), t)) continue;
    flush(i);
    t.text = s.substr(i, close - i + 1);
    out.push_back(t);
    i = close;
    literalStart = close + 1;
  }
  flush(s.size());
  // Only tags closed in order are markup; the rest reads as text.
  std::vector<size_t> open;
  // A closing tag is compared with the innermost open one only. In "<b><i>x</b></i>" the "</b>"
  // meets the open "i" and stays text, "</i>" pairs up, and "<b>" is never closed. The result is a
  // literal "<b>" followed by "x</b>" in italics.
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].kind == Token::Open) {
      open.push_back(i);
    } else if (out[i].kind == Token::Close && !open.empty() && out[open.back()].tag == out[i].tag) {
      out[open.back()].markup = true;
      out[i].markup = true;
      open.pop_back();
    }
  }
  return out;
}

}  // namespace

std::optional<Color> RichText::ParseColor(std::string_view v) {
  if (!v.empty() && v.front() == '#') {
    v.remove_prefix(1);
    // Counts digits after the '#': the three-digit short form is refused.
    if (v.size() != 6 && v.size() != 8) return std::nullopt;
    uint32_t rgba = 0;
    for (char c : v) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      rgba = rgba << 4 | uint32_t(d);
    }
    // Six digits carry no alpha, so full opacity is added: "#ff0000" becomes 0xff0000ff.
    if (v.size() == 6) rgba = rgba << 8 | 0xff;
    return FromRgba(rgba);
  }
  for (const NamedColor& n : kNamedColors)
    if (v == n.name) return FromRgba(n.rgba);
  return std::nullopt;
}

std::vector<TextRun> RichText::Parse(std::string_view markup) {
  std::vector<Token> tokens = Tokenize(markup);
  std::vector<TextRun> runs;
  TextRun style;
  std::vector<TextRun> saved;  // the style before each open markup tag
  auto append = [&](std::string_view text) {
    if (text.empty()) return;
    if (!runs.empty()) {
      TextRun& last = runs.back();
      // Text in an unchanged style joins the last run. An unpaired tag between two literals
      // therefore does not split them: "a<b>c" gives one run.
      if (last.bold == style.bold && last.italic == style.italic && last.color == style.color && last.size == style.size) {
        last.text += text;
        return;
      }
    }
    TextRun r = style;
    r.text = std::string(text);
    runs.push_back(std::move(r));
  };
  for (const Token& t : tokens) {
    if (t.kind == Token::Literal || !t.markup) {
      append(t.text);
      continue;
    }
    if (t.kind == Token::Open) {
      // The whole style is saved, so a closing tag brings back the outer value and not a default:
      // in "<size=20>a<size=30>b</size>c</size>" the "c" is 20 again.
      saved.push_back(style);
      switch (t.tag) {
        case Tag::Bold: style.bold = true; break;
        case Tag::Italic: style.italic = true; break;
        case Tag::Size: style.size = t.size; break;
        case Tag::Color: style.color = t.color; break;
      }
    } else {
      style = saved.back();  // matched in order, so the stack holds its opening
      saved.pop_back();
    }
  }
  return runs;
}

// Uses the same tokens as Parse, so the plain text equals the texts of its runs joined together.
std::string RichText::Strip(std::string_view markup) {
  std::string out;
  for (const Token& t : Tokenize(markup))
    if (t.kind == Token::Literal || !t.markup) out += t.text;
  return out;
}

}  // namespace dh
