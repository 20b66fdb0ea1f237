#include "WindowRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "GameRegistry.h"
#include "engine/audio/mixer/MixerBackend.h"
#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "engine/setup/InputScript.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace dh {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The value below which `q` of the sorted samples lie (nearest rank).
double Percentile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  size_t rank = size_t(std::ceil(q * double(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// The engine's part of a windowed run, gone before the sound device and the window.
int Play(Window& window, const WindowRun& run) {
  RegisterGameClasses();
  Engine engine(EngineConfig{run.root, false});
  EngineServices services(engine);
  InputScript inputs;
  if (!run.script.empty()) {
    if (!inputs.Load(run.script)) return 2;
    engine.AddSystem(&inputs);
  }
  if (!engine.OpenScene(run.scene)) {
    engine.RemoveSystem(&inputs);
    return 2;  // the loader has logged what was wrong
  }
  // Timing starts after the warm-up (the drivers compile what the scene draws with as it first
  // draws it), or later when asked to, to time a stretch of play rather than the opening.
  const bool counted = run.frames > 0 || run.benchFrames > 0;
  const auto opened = Clock::now();
  int warmUp = -1;  // frames before timing began; -1 while warming up
  std::vector<double> times, simulate, draw, show;  // whole frames, and their three parts
  times.reserve(size_t(std::max(run.benchFrames, 0)));
  auto previous = Clock::now();
  int code = 0;
  for (int frame = 1;; ++frame) {
    auto start = Clock::now();
    float dt = run.frames > 0 ? 1.0f / 60.0f : float(std::chrono::duration<double>(start - previous).count());
    previous = start;
    if (!window.PumpEvents()) App::Quit();
    engine.Frame(dt);
    if (engine.quitRequested()) break;
    auto simulated = Clock::now();
    window.Render();
    auto drawn = Clock::now();
    if (run.frames > 0 && frame == run.frames && !run.screenshot.empty()) {
      std::string error;
      if (window.SaveScreenshot(run.screenshot, error)) {
        Log::Info("screenshot of frame " + std::to_string(frame) + " written to " + run.screenshot);
      } else {
        std::cerr << "dreadhouse: " << error << "\n";
        code = 1;
      }
    }
    auto beforePresent = Clock::now();
    window.Present();
    if (run.benchFrames > 0 && warmUp < 0 && std::chrono::duration<double>(Clock::now() - opened).count() >= run.benchAfter)
      warmUp = frame;
    if (run.benchFrames > 0 && warmUp >= 0 && frame > warmUp) {
      auto end = Clock::now();
      times.push_back(Ms(end - start));
      simulate.push_back(Ms(simulated - start));
      draw.push_back(Ms(drawn - simulated));
      show.push_back(Ms(end - beforePresent));
    }
    if (counted && (run.benchFrames > 0 ? int(times.size()) >= run.benchFrames : frame >= run.frames)) break;
  }
  if (run.benchFrames > 0) {
    for (auto* v : {&times, &simulate, &draw, &show}) std::sort(v->begin(), v->end());
    double sum = 0;
    for (double t : times) sum += t;
    std::printf("frame time over %zu frames at %dx%d (%s, after %d untimed frames): p50 %.2f ms, p99 %.2f ms, mean %.2f ms, "
                "max %.2f ms\n",
                times.size(), window.pixelWidth(), window.pixelHeight(), run.scene.c_str(), warmUp, Percentile(times, 0.5),
                Percentile(times, 0.99), times.empty() ? 0.0 : sum / double(times.size()), times.empty() ? 0.0 : times.back());
    std::printf("  p50 / p99 of its parts: engine frame %.2f / %.2f ms, drawing %.2f / %.2f ms, presenting %.2f / %.2f ms\n",
                Percentile(simulate, 0.5), Percentile(simulate, 0.99), Percentile(draw, 0.5), Percentile(draw, 0.99),
                Percentile(show, 0.5), Percentile(show, 0.99));
    std::fflush(stdout);
  }
  engine.Shutdown();
  engine.RemoveSystem(&inputs);
  return code;
}

}  // namespace

int RunInWindow(const WindowRun& run) {
  Window window;
  WindowOptions options = run.window;
  if (run.benchFrames > 0) options.vsync = false;  // time the work, not the display's refresh
  std::string error;
  if (!window.Open(options, error)) {
    std::cerr << "dreadhouse: " << error << "; run with --headless to play without a window\n";
    return 2;
  }
  std::unique_ptr<audio::MixerBackend> device = audio::MixerBackend::Open();
  if (device) audio::SetBackend(std::move(device));
  int code = Play(window, run);
  audio::SetBackend(nullptr);  // the scene has stopped every voice
  return code;
}

}  // namespace dh
