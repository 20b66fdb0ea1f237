#include "platform/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <map>
#include <string>

namespace dh {
namespace {
LogCapture* g_capture = nullptr;

spdlog::logger& Logger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = spdlog::stderr_color_st("dreadhouse");
    l->set_pattern("[%L] %v");
    l->set_level(spdlog::level::info);
    return l;
  }();
  return *logger;
}

// Error lines already logged, with how often each came again since. Bounded: past the limit
// new lines are logged every time.
constexpr size_t kMaxRemembered = 4096;
std::map<std::string, long, std::less<>>& Repeats() {
  static std::map<std::string, long, std::less<>> seen;
  return seen;
}

void Emit(bool error, const std::string& line) {
  if (error) Logger().error("{}", line);
  else Logger().info("{}", line);
  if (g_capture) g_capture->Record(error, line);
}
}  // namespace

std::string Log::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char hex[8];
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {  // C1 controls (U+0080..U+009F)
      std::snprintf(hex, sizeof hex, "\\u%04x", next);
      out += hex;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void Log::Info(std::string_view line) { Emit(false, Escape(line)); }

void Log::Error(std::string_view line) {
  std::string text = Escape(line);
  auto& seen = Repeats();
  if (auto it = seen.find(text); it != seen.end()) {
    ++it->second;  // said already: counted, and told once by FlushRepeats
    return;
  }
  if (seen.size() < kMaxRemembered) seen.emplace(text, 0);
  Emit(true, text);
}

void Log::FlushRepeats() {
  for (auto& [text, count] : Repeats())
    if (count > 0) Emit(true, text + " (" + std::to_string(count) + " more times)");
  Repeats().clear();
}

// A capture starts with nothing remembered, so it sees the first time of every line.
LogCapture::LogCapture() : previous_(g_capture) {
  g_capture = this;
  Repeats().clear();
}
LogCapture::~LogCapture() { g_capture = previous_; }

int LogCapture::Count(std::string_view needle, bool errorsOnly) const {
  int n = 0;
  for (const auto& l : lines_)
    if ((!errorsOnly || l.error) && l.text.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace dh
