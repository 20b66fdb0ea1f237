#pragma once
// Opening addresses (platform/Urls.h): the desktop's handler, or a stand-in for tests.
#include <functional>
#include <string>

namespace dh::urls {

/// While set, addresses that pass the checks go to `opener` instead of xdg-open (tests record
/// them). An empty function puts xdg-open back.
void SetOpenerForTests(std::function<void(const std::string&)> opener);

}  // namespace dh::urls
