#pragma once
// The game in a window: the loop of events, engine frame, drawing and presenting, and its
// three ways to end (the player closes the window or the game quits; after N frames with a
// screenshot; after N frames of timing).
#include <string>

#include "engine/window/Window.h"

namespace dh {

struct WindowRun {
  std::string root;          // folder of scenes/ and assets/
  std::string scene;         // the scene to open
  std::string script;        // input script to replay (empty: none)
  WindowOptions window;
  int frames = 0;            // > 0: stop after this many frames, each 1/60 s of game time
  std::string screenshot;    // with frames: the PNG of the last frame
  int benchFrames = 0;       // > 0: time this many frames (vsync off) and print percentiles
  double benchAfter = 1;     // s of real time run untimed first (the drivers' warm-up, or an opening to skip)
};

/// Runs the game in a window; the process exit code (2 when the window or the scene cannot open).
int RunInWindow(const WindowRun& run);

}  // namespace dh
