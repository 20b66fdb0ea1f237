#pragma once
// The engine's log. Two levels, information and error; never shown to the player.
// Lines go to stderr (spdlog); tests can read them back through LogCapture.
// Control characters in a line (from a damaged file, say) are written escaped ("\x1b"), never raw.
// An error line identical to one already logged is not written again but counted; FlushRepeats
// (the engine calls it when a scene goes and at shutdown) writes each count once.
#include <string>
#include <string_view>
#include <vector>

namespace dh {

namespace Log {
void Info(std::string_view line);   // information level
void Error(std::string_view line);  // error level; a repeat is counted, not written
void FlushRepeats();                // "<line> (N more times)" for each repeated error line
std::string Escape(std::string_view text);  // control characters as \n, \x1b, \u0085
}  // namespace Log

/// One logged line, as a test sees it.
struct LogLine {
  bool error = false;  // true for the error level
  std::string text;
};

/// While alive, records every logged line (on top of stderr). Not nestable across threads;
/// the engine runs on one thread.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines_; }
  /// Number of lines whose text contains `needle` (errors only when `errorsOnly`).
  int Count(std::string_view needle, bool errorsOnly = false) const;
  bool Contains(std::string_view needle) const { return Count(needle) > 0; }
  void Clear() { lines_.clear(); }

  void Record(bool error, std::string_view text) { lines_.push_back({error, std::string(text)}); }

 private:
  std::vector<LogLine> lines_;
  LogCapture* previous_ = nullptr;
};

}  // namespace dh
