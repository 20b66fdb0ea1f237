/*
 * Small conversions between text and numbers that keep no state: spacing out a name at its
 * capitals, writing an integer with comma groups, and reading the first integer out of a text.
 */
#include "platform/Text.h"

#include <limits>

namespace dh::Strings {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// "FireButton" first becomes " Fire Button", and the trim drops the leading blank. A run of
// capitals is split letter by letter.
std::string PromptText(std::string_view enumName) {
  std::string out;
  out.reserve(enumName.size() * 2);
  for (char c : enumName) {
    if (c >= 'A' && c <= 'Z') out.push_back(' ');
    out.push_back(c);
  }
  size_t begin = 0;
  while (begin < out.size() && IsSpace(out[begin])) ++begin;
  size_t end = out.size();
  while (end > begin && IsSpace(out[end - 1])) --end;
  return out.substr(begin, end - begin);
}

// Zero gives an empty string, not "0". Digits are written from the buffer's end backwards, so
// 1234567 becomes "1,234,567".
std::string GroupDigits(int32_t value) {
  if (value == 0) return {};
  // Work on the magnitude as unsigned so that INT32_MIN does not overflow.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char buffer[16];  // "-2,147,483,648" is 14 characters
  char* p = buffer + sizeof buffer;
  int inGroup = 0;
  while (magnitude != 0) {
    if (inGroup == 3) {
      *--p = ',';
      inGroup = 0;
    }
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++inGroup;
  }
  if (value < 0) *--p = '-';
  return std::string(p, buffer + sizeof buffer);
}

// A sign is not read, so "x-12" gives 12. No digits, or a value above the int32_t maximum, gives
// the fallback.
int32_t FirstInteger(std::string_view text, int32_t fallback) {
  size_t i = 0;
  while (i < text.size() && !IsDigit(text[i])) ++i;
  if (i == text.size()) return fallback;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kMax) return fallback;  // leading zeros keep it at 0, so a long "0007" still parses
  }
  return static_cast<int32_t>(value);
}

}  // namespace dh::Strings
