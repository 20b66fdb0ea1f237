/*
 * Collects per-frame timings of a benchmark run in memory and prints their percentiles once at the
 * end. Record ignores frames until the warm-up is over, then stores one sample per frame in each
 * of four parallel lists and adds up the draw counts. The size of the whole-frame list is also
 * what tells the frame loop that the run is done.
 */
#include "engine/setup/FrameTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/setup/Run.h"
#include "engine/window/Window.h"

namespace dh {

namespace {

// The value below which `q` of the sorted samples lie (nearest rank).
double Percentile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  // With 10 samples, q 0.5 gives rank 5 (index 4) and q 0.99 gives rank ceil(9.9) = 10, the
  // largest. The clamp keeps the index from wrapping below zero when the rank is 0.
  size_t rank = size_t(std::ceil(q * double(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

double Ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

FrameTimer::FrameTimer(const RunOptions& run) : run_(run), opened_(SteadyClock::now()) {
  whole_.reserve(size_t(std::max(run.benchFrames, 0)));
}

void FrameTimer::Record(int frame, const FrameStamps& t, const render::GlRenderer::Stats& drawn) {
  if (run_.benchFrames <= 0) return;
  // The frame that ends the warm-up is itself untimed: if the wait is over at frame 40, timing
  // starts with 41.
  if (warmUp_ < 0 && std::chrono::duration<double>(SteadyClock::now() - opened_).count() >= run_.benchAfter) warmUp_ = frame;
  if (warmUp_ < 0 || frame <= warmUp_) return;
  auto end = SteadyClock::now();
  whole_.push_back(Ms(end - t.start));
  simulate_.push_back(Ms(t.simulated - t.start));
  draw_.push_back(Ms(t.drawn - t.simulated));
  // Time between drawn and beforePresent, such as a screenshot, counts in the whole frame but in
  // none of the parts.
  show_.push_back(Ms(end - t.beforePresent));
  draws_ += drawn.drawn;
  mergedDraws_ += drawn.merged;
  merged_ += drawn.mergedParts;
}

void FrameTimer::Report(const Window& window) {
  // Sorted in place and separately, so the lists no longer line up by frame, and the parts'
  // percentiles need not add up to the whole's.
  for (auto* v : {&whole_, &simulate_, &draw_, &show_}) std::sort(v->begin(), v->end());
  double sum = 0;
  for (double t : whole_) sum += t;
  std::printf("frame time over %zu frames at %dx%d (%s, after %d untimed frames): p50 %.2f ms, p99 %.2f ms, mean %.2f ms, "
              "max %.2f ms\n",
              whole_.size(), window.pixelWidth(), window.pixelHeight(), run_.scene.c_str(), warmUp_, Percentile(whole_, 0.5),
              Percentile(whole_, 0.99), whole_.empty() ? 0.0 : sum / double(whole_.size()), whole_.empty() ? 0.0 : whole_.back());
  std::printf("  render scale %s, %.3f at the end\n", window.renderScaleAuto() ? "auto" : "fixed", window.renderScale());
  const double n = std::max<double>(1.0, double(whole_.size()));
  std::printf("  draws per frame %.1f, of which %.1f of merged buffers standing for %.1f surfaces\n", double(draws_) / n,
              double(mergedDraws_) / n, double(merged_) / n);
  std::printf("  p50 / p99 of its parts: engine frame %.2f / %.2f ms, drawing %.2f / %.2f ms, presenting %.2f / %.2f ms\n",
              Percentile(simulate_, 0.5), Percentile(simulate_, 0.99), Percentile(draw_, 0.5), Percentile(draw_, 0.99),
              Percentile(show_, 0.5), Percentile(show_, 0.99));
  std::fflush(stdout);
}

}  // namespace dh
