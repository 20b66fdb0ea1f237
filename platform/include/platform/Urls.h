#pragma once
// Opening an address with the desktop's handler for it (the web browser).
#include <string>

namespace dh::Urls {

/// Opens `address` with the desktop's handler (xdg-open). Only http and https addresses with a
/// host are opened, and they are handed over as they are, as one argument, never through a
/// shell. Anything else (file:, javascript:, a blank, control characters) is refused with a log
/// line. True when the handler was launched.
bool Open(const std::string& address);

}  // namespace dh::Urls
