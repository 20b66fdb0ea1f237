#pragma once
// The timing of a --bench-frames run: each presented frame and its parts (engine frame, drawing,
// presenting), and their percentiles printed at the end. Timing starts after the warm-up (the
// drivers compile what the scene draws with as it first draws it), or later when asked to, to
// time a stretch of play rather than the opening.
#include <chrono>
#include <vector>

#include "engine/render/GlRenderer.h"

namespace dh {

class Window;
struct RunOptions;

using SteadyClock = std::chrono::steady_clock;

/// Milliseconds of a duration.
double Ms(SteadyClock::duration d);

/// When the phases of one frame began.
struct FrameStamps {
  SteadyClock::time_point start, simulated, drawn, beforePresent;
};

class FrameTimer {
 public:
  explicit FrameTimer(const RunOptions& run);

  /// After frame `frame` (1, 2, ...) has been presented.
  void Record(int frame, const FrameStamps& t, const render::GlRenderer::Stats& drawn);
  int timedFrames() const { return int(whole_.size()); }
  /// The percentiles of the timed frames and of their parts, on standard output.
  void Report(const Window& window);

 private:
  const RunOptions& run_;
  SteadyClock::time_point opened_;
  int warmUp_ = -1;  // frames before timing began; -1 while warming up
  std::vector<double> whole_, simulate_, draw_, show_;  // ms: whole frames, and their three parts
  long long draws_ = 0, mergedDraws_ = 0, merged_ = 0;  // draw calls, of merged buffers, renderers drawn merged
};

}  // namespace dh
