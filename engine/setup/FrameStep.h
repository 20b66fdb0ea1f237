#pragma once
// One frame of a run, the same whoever drives it: the window's loop, the headless loop, or a
// browser's main loop (which calls StepFrame once per animation frame and keeps nothing of its
// own). A frame reads the input (the window's events, then the engine's systems: a script, a
// recording), runs the fixed steps, the per-frame steps, the due scheduled work and the
// end-of-frame removals (Engine::Frame), then, when there is a window, draws and presents.
//
//   RunState state{engine, run, &window};      // or {engine, run} headless, with fixedDt set
//   while (StepFrame(state)) {}                 // the window's loop
//   RunHeadlessFor(state, 10);                  // the headless loop: 10 s of game time
#include <functional>

#include "engine/core/Engine.h"

#include "engine/setup/FrameTimer.h"

namespace dh {

class Window;
struct RunOptions;

/// Everything a frame step needs from one frame to the next; no loop keeps any of it.
struct RunState {
  RunState(Engine& e, const RunOptions& r, Window* w = nullptr);

  Engine& engine;
  const RunOptions& run;
  Window* window = nullptr;  // null: headless
  float fixedDt = 0;         // s of real time per frame; 0: the real time since the last frame
  int frame = 0;             // frames stepped
  int code = 0;              // the exit code so far (1 once a screenshot could not be written)
  SteadyClock::time_point previous;  // when the last frame began
  FrameStamps stamps;                // of the last frame
  FrameTimer timer;                  // --bench-frames
  // Called when the window's events asked to quit between two frames (the Quit button, the
  // window closed), before the scene winds down: a script's quit comes at the end of a frame,
  // and what the run ends on is taken at the same point either way.
  std::function<void()> quitBetweenFrames;
};

/// Steps one frame; false once the run is over (the game quit, or a counted run is done).
bool StepFrame(RunState& state);

/// Steps frames of `state.fixedDt` until `gameSeconds` of game time have passed or the game
/// quits; with time scale 0 it stops after gameSeconds of simulated real time instead.
void RunHeadlessFor(RunState& state, float gameSeconds);

/// Steps frames until the run is over; a recorded session keeps to 60 frames a second.
void RunWindowLoop(RunState& state);

}  // namespace dh
