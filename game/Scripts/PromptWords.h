#pragma once
// The words shown for an enumerator name ("HelicopterManual" -> "Helicopter Manual").
// A unit of its own: platform/Text.h's namespace dh::Text cannot share a file with the
// widget class dh::Text of platform/UI.h, which every user of the message line includes.
#include <string>
#include <string_view>

namespace dh {

std::string PromptWords(std::string_view enumName);

}  // namespace dh
