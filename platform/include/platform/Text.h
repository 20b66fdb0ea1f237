#pragma once
// Small text helpers shared by several parts of the game.
#include <cstdint>
#include <string>
#include <string_view>

namespace dh::Strings {

/// Display text of an enumerator name: one space before every capital A-Z, then trimmed.
/// "HelicopterManual" -> "Helicopter Manual", "APieceOfPicture" -> "A Piece Of Picture".
std::string PromptText(std::string_view enumName);

/// `value` with its digits grouped by three with commas, whatever the locale;
/// 0 gives the empty string; negatives keep their sign ("-1,500").
std::string GroupDigits(int32_t value);

/// The first run of decimal digits in `text` as a 32-bit integer; `fallback` when there is
/// no run or it does not fit in 32 bits.
int32_t FirstInteger(std::string_view text, int32_t fallback);

}  // namespace dh::Strings
