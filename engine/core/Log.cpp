#include "platform/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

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
}  // namespace

void Log::Info(std::string_view line) {
  Logger().info("{}", line);
  if (g_capture) g_capture->Record(false, line);
}

void Log::Error(std::string_view line) {
  Logger().error("{}", line);
  if (g_capture) g_capture->Record(true, line);
}

LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }

int LogCapture::Count(std::string_view needle, bool errorsOnly) const {
  int n = 0;
  for (const auto& l : lines_)
    if ((!errorsOnly || l.error) && l.text.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace dh
