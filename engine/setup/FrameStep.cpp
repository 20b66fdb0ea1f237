#include "engine/setup/FrameStep.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <thread>

#include "engine/setup/Run.h"
#include "engine/window/Window.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace dh {

namespace {

// When the process began its static set-up (before main), for the time to the first frame.
const SteadyClock::time_point kLaunched = SteadyClock::now();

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

// Drawing, the screenshot, presenting and the timing of a windowed frame.
bool Show(RunState& s) {
  Window& window = *s.window;
  FrameStamps& t = s.stamps;
  t.simulated = SteadyClock::now();
  window.Render();
  t.drawn = SteadyClock::now();
  if (!CaptureIfDue(window, s.run, s.frame)) s.code = 1;
  t.beforePresent = SteadyClock::now();
  window.Present();
  if (s.frame == 1) Log::Info("first frame shown " + std::to_string(int(std::lround(Ms(SteadyClock::now() - kLaunched)))) + " ms after launch");
  s.timer.Record(s.frame, t, window.renderer().stats());
  return !Finished(s.run, s.frame, s.timer);
}

}  // namespace

RunState::RunState(Engine& e, const RunOptions& r, Window* w)
    : engine(e), run(r), window(w), previous(SteadyClock::now()), timer(r) {}

bool StepFrame(RunState& s) {
  ++s.frame;
  s.stamps.start = SteadyClock::now();
  float dt = s.fixedDt > 0 ? s.fixedDt : float(std::chrono::duration<double>(s.stamps.start - s.previous).count());
  s.previous = s.stamps.start;
  // The window's events into the input layer (the player closing the window asks the game to quit).
  if (s.window && !s.window->PumpEvents()) {
    if (s.window->lost()) s.code = kDisplayLostExit;
    App::Quit();
  }
  if (s.window && s.engine.quitRequested() && s.quitBetweenFrames) s.quitBetweenFrames();
  s.engine.Frame(dt);
  if (!s.window) return !s.engine.quitRequested();
  if (s.engine.quitRequested()) return false;
  return Show(s);
}

void RunHeadlessFor(RunState& s, float gameSeconds) {
  double startGame = Clock::GameTime(), startReal = Clock::RealTime();
  while (!s.engine.quitRequested()) {
    double game = Clock::GameTime() - startGame, real = Clock::RealTime() - startReal;
    if (game >= gameSeconds - 1e-6) break;
    // Paused: bound the run by real time so it always ends.
    if (Clock::Scale() == 0 && real >= gameSeconds - 1e-6) break;
    StepFrame(s);
  }
}

void RunWindowLoop(RunState& s) {
  while (StepFrame(s)) {
    // A recorded session (or its replay) steps 1/60 s a frame: it keeps to 60 frames a second of real time too,
    // whatever the display's rate (a counted run goes as fast as it can).
    if (s.fixedDt > 0 && s.run.frames == 0) std::this_thread::sleep_until(s.stamps.start + std::chrono::microseconds(16667));
  }
}

}  // namespace dh
