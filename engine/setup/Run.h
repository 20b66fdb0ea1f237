#pragma once
// One run of the game, in a window or headless. Both ways set the engine up the same: the
// game's classes and every engine area registered, the systems in the loop, the input script
// (when one is given) replayed, the scene opened; both step the same frame (FrameStep.h); and
// both take it down the same way, however the run ends.
//
//   headless   a fixed frame rate of simulated time for `seconds` of game time, as fast as the
//              machine allows (tests, benchmarks, scripted play-throughs), or played by a
//              driver (the bot) for as long as it asks
//   window     the loop of events, engine frame, drawing and presenting, until the player
//              closes the window or the game quits; after `frames` frames (with a screenshot);
//              or after `benchFrames` timed frames (vsync off), printing their percentiles
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/window/Window.h"

namespace dh {

/// Plays a headless run in place of a person or a script (the program's bot): its turn comes at
/// the end of every frame, before the frame's removals, and the run ends when the game quits or
/// after `seconds` of game time.
struct RunDriver {
  float seconds = 0;                  // s of game time at most
  std::function<void()> endOfFrame;   // reads the frame, sets the inputs of the next
  std::function<int()> finish;        // once the run is over: the process exit code
};

struct RunOptions {
  std::string root;                          // folder of scenes/ and assets/
  std::string scene = "MainMenu";            // the scene to open (scenes/NAME.json)
  std::string script;                        // input script to replay (empty: none)
  bool sceneGiven = false;                   // `scene` was asked for (else a recorded script's scene)
  std::optional<uint32_t> seed;              // the shared random generator's seed (else a script's, else the clock's)
  std::string record;                        // window: record the session as an input script here
  void (*registerGameClasses)() = nullptr;   // the game's component classes (registered first)
  void (*startGame)() = nullptr;             // the game's start-up: the first scene is open, its first frame to come
  bool headless = false;
  std::string camera;                        // object path of a camera switched on once the scene opens

  // The item layout to play (0, 1, ...), set once the scene is open by `chooseLayout` (the
  // game's); -1: the game's own draw.
  int layout = -1;
  void (*chooseLayout)(int layout) = nullptr;

  // Headless
  RunDriver* driver = nullptr;  // plays the scene (else the script, or nobody)
  float seconds = 10;   // s of game time to run
  bool secondsGiven = false;  // else a script that quits runs until it quits
  float fps = 60;       // simulated frames per second

  // Window
  WindowOptions window;
  int frames = 0;            // > 0: stop after this many frames, each 1/60 s of game time
  std::string screenshot;    // with frames: the PNG of the last frame
  int benchFrames = 0;       // > 0: time this many frames (vsync off) and print percentiles
  double benchAfter = 1;     // s of real time run untimed first (the drivers' warm-up, or an opening to skip)
  // The render scale: < 0 for the preference store's (RenderScale.h), which is auto when none
  // is stored (full scale for --frames runs, whose screenshots show the view as drawn), 0 for
  // auto, else the share of the window.
  float renderScale = -1;
};

/// The exit code of a run whose window was destroyed under it or whose display went away.
constexpr int kDisplayLostExit = 3;

/// Runs the game; the process exit code: 0, 1 when the screenshot cannot be written, the
/// driver's when there is one, 2 when the window, the input script or the scene cannot open
/// (each logged or printed in one line), kDisplayLostExit when the window is lost under it.
int Run(const RunOptions& run);

}  // namespace dh
