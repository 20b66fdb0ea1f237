// [SECTION] index
//   the scene's part    setup and teardown shared by both ways of running
//   headless            RunFor on simulated time
//   window              the frame loop, split by phase: engine frame, drawing, screenshot,
//                       presenting, timing; the timing report
//   Run                 the choice between them
#include "engine/setup/Run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/mixer/MixerBackend.h"
#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "engine/setup/InputScript.h"
#include "engine/window/RenderScale.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Stores.h"

namespace dh {

namespace {

// =============================================================================================
// [SECTION] the scene's part
// =============================================================================================

// Sets up the engine, the input script and the scene, runs `play` on them and takes them down
// again: the scene first (while the systems can still take its components out), then the
// script. 2 when the script or the scene cannot open (their loaders have logged why).
int WithScene(const RunOptions& run, const std::function<int(Engine&)>& play) {
  if (run.registerGameClasses) run.registerGameClasses();
  Engine engine(EngineConfig{run.root, run.headless});
  EngineServices services(engine);
  InputScript inputs;
  if (!run.script.empty()) {
    if (!inputs.Load(run.script)) return 2;
    engine.AddSystem(&inputs);
  }
  struct TakeDown {
    Engine& engine;
    InputScript& inputs;
    ~TakeDown() {
      engine.Shutdown();
      engine.RemoveSystem(&inputs);
    }
  } takeDown{engine, inputs};
  if (!engine.OpenScene(run.scene)) return 2;
  return play(engine);
}

// =============================================================================================
// [SECTION] headless
// =============================================================================================

int RunHeadless(const RunOptions& run) {
  return WithScene(run, [&run](Engine& engine) {
    engine.RunFor(run.seconds, run.fps);
    // A script's quit ends the run early: say when it really ended.
    Log::Info("headless run ended after " + std::to_string(Clock::RealTime()) + " s (" +
              std::to_string(Clock::GameTime()) + " s of game time)");
    return 0;
  });
}

// =============================================================================================
// [SECTION] window
// =============================================================================================

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// When the process started its static set-up (before main), for the time to the first frame.
const Clock::time_point kLaunched = Clock::now();

// The value below which `q` of the sorted samples lie (nearest rank).
double Percentile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  size_t rank = size_t(std::ceil(q * double(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// When the phases of one frame began.
struct FrameStamps {
  Clock::time_point start, simulated, drawn, beforePresent;
};

// The timing of a --bench-frames run. Timing starts after the warm-up (the drivers compile what
// the scene draws with as it first draws it), or later when asked to, to time a stretch of play
// rather than the opening.
class FrameTimer {
 public:
  explicit FrameTimer(const RunOptions& run) : run_(run), opened_(Clock::now()) {
    whole_.reserve(size_t(std::max(run.benchFrames, 0)));
  }

  // After a frame has been presented.
  void Record(int frame, const FrameStamps& t) {
    if (run_.benchFrames <= 0) return;
    if (warmUp_ < 0 && std::chrono::duration<double>(Clock::now() - opened_).count() >= run_.benchAfter) warmUp_ = frame;
    if (warmUp_ < 0 || frame <= warmUp_) return;
    auto end = Clock::now();
    whole_.push_back(Ms(end - t.start));
    simulate_.push_back(Ms(t.simulated - t.start));
    draw_.push_back(Ms(t.drawn - t.simulated));
    show_.push_back(Ms(end - t.beforePresent));
  }

  int timedFrames() const { return int(whole_.size()); }

  // The percentiles of the timed frames and of their parts, on standard output.
  void Report(const Window& window) {
    for (auto* v : {&whole_, &simulate_, &draw_, &show_}) std::sort(v->begin(), v->end());
    double sum = 0;
    for (double t : whole_) sum += t;
    std::printf("frame time over %zu frames at %dx%d (%s, after %d untimed frames): p50 %.2f ms, p99 %.2f ms, mean %.2f ms, "
                "max %.2f ms\n",
                whole_.size(), window.pixelWidth(), window.pixelHeight(), run_.scene.c_str(), warmUp_, Percentile(whole_, 0.5),
                Percentile(whole_, 0.99), whole_.empty() ? 0.0 : sum / double(whole_.size()), whole_.empty() ? 0.0 : whole_.back());
    std::printf("  render scale %s, %.3f at the end\n", window.renderScaleAuto() ? "auto" : "fixed", window.renderScale());
    std::printf("  p50 / p99 of its parts: engine frame %.2f / %.2f ms, drawing %.2f / %.2f ms, presenting %.2f / %.2f ms\n",
                Percentile(simulate_, 0.5), Percentile(simulate_, 0.99), Percentile(draw_, 0.5), Percentile(draw_, 0.99),
                Percentile(show_, 0.5), Percentile(show_, 0.99));
    std::fflush(stdout);
  }

 private:
  const RunOptions& run_;
  Clock::time_point opened_;
  int warmUp_ = -1;  // frames before timing began; -1 while warming up
  std::vector<double> whole_, simulate_, draw_, show_;  // ms: whole frames, and their three parts
};

// The game time of a frame: 1/60 s each with --frames, else the real time since the last one.
float FrameStep(const RunOptions& run, Clock::time_point previous, Clock::time_point start) {
  return run.frames > 0 ? 1.0f / 60.0f : float(std::chrono::duration<double>(start - previous).count());
}

// The window's events into the input layer, then the engine's frame. False once the game has
// quit (the player closing the window asks it to).
bool Simulate(Window& window, Engine& engine, float dt) {
  if (!window.PumpEvents()) App::Quit();
  engine.Frame(dt);
  return !engine.quitRequested();
}

// With --frames and --screenshot, the last frame drawn goes to the PNG; false when it cannot.
bool CaptureIfDue(const Window& window, const RunOptions& run, int frame) {
  if (run.frames <= 0 || frame != run.frames || run.screenshot.empty()) return true;
  std::string error;
  if (!window.SaveScreenshot(run.screenshot, error)) {
    std::cerr << "dreadhouse: " << error << "\n";
    return false;
  }
  Log::Info("screenshot of frame " + std::to_string(frame) + " written to " + run.screenshot);
  return true;
}

// The end of a counted run: its timed frames, or its frames.
bool Finished(const RunOptions& run, int frame, const FrameTimer& timer) {
  if (run.benchFrames > 0) return timer.timedFrames() >= run.benchFrames;
  return run.frames > 0 && frame >= run.frames;
}

// The frame loop of a windowed run.
int Play(Window& window, Engine& engine, const RunOptions& run) {
  FrameTimer timer(run);
  auto previous = Clock::now();
  int code = 0;
  for (int frame = 1;; ++frame) {
    FrameStamps t;
    t.start = Clock::now();
    float dt = FrameStep(run, previous, t.start);
    previous = t.start;
    if (!Simulate(window, engine, dt)) break;
    t.simulated = Clock::now();
    window.Render();
    t.drawn = Clock::now();
    if (!CaptureIfDue(window, run, frame)) code = 1;
    t.beforePresent = Clock::now();
    window.Present();
    if (frame == 1) Log::Info("first frame shown " + std::to_string(int(std::lround(Ms(Clock::now() - kLaunched)))) + " ms after launch");
    timer.Record(frame, t);
    if (Finished(run, frame, timer)) break;
  }
  if (run.benchFrames > 0) timer.Report(window);
  return code;
}

// The render scale asked for on the command line, else the stored one, else auto (full scale
// for a run of counted frames).
float ChosenRenderScale(const RunOptions& run) {
  if (run.renderScale >= 0) return run.renderScale;
  const char* key = window::RenderScale::kPreferenceKey;
  if (Preferences::Has(key)) {
    float stored = Preferences::GetFloat(key, 0);
    if (std::isfinite(stored) && stored >= 0 && stored <= 1) return stored;
    Log::Error(std::string("settings: the stored ") + key + " " + std::to_string(stored) +
                 " is not auto (0) or a scale in (0, 1]; auto is used");
    return 0;
  }
  return run.frames > 0 ? 1.0f : 0.0f;
}

// The window and the sound device around the scene's part; the scene goes before them.
int RunInWindow(const RunOptions& run) {
  Window window;
  WindowOptions options = run.window;
  if (run.benchFrames > 0) options.vsync = false;  // time the work, not the display's refresh
  options.renderScale = ChosenRenderScale(run);
  std::string error;
  if (!window.Open(options, error)) {
    std::cerr << "dreadhouse: " << error << "; run with --headless to play without a window\n";
    return 2;
  }
  if (std::unique_ptr<audio::MixerBackend> device = audio::MixerBackend::Open()) audio::SetBackend(std::move(device));
  int code = WithScene(run, [&](Engine& engine) { return Play(window, engine, run); });
  audio::SetBackend(nullptr);  // the scene has stopped every voice
  audio::MixerBackend::ReleaseAfterFailedOpen();
  return code;
}

}  // namespace

// =============================================================================================
// [SECTION] Run
// =============================================================================================

int Run(const RunOptions& run) { return run.headless ? RunHeadless(run) : RunInWindow(run); }

}  // namespace dh
