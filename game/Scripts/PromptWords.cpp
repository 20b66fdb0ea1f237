/*
 * Passes the name to Text::PromptText and returns its result unchanged.
 */
#include "Scripts/PromptWords.h"

#include "platform/Text.h"

namespace dh {

std::string PromptWords(std::string_view enumName) { return Text::PromptText(enumName); }

}  // namespace dh
