// dreadhouse: the game. With --headless it runs a scene as a deterministic simulation (a fixed
// frame rate of simulated time, as fast as the machine allows) for tests, benchmarks and
// scripted play-throughs; otherwise it opens a window. This file reads the command line; the
// run itself is engine/setup's (Run.h).
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "GameRegistry.h"
#include "engine/setup/Run.h"
#include "engine/window/RenderScale.h"
#include "platform/Probe.h"
#include "platform/Stores.h"

namespace {

std::string DefaultRoot() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("DREADHOUSE_ROOT"); env && *env) return env;
  std::error_code ec;
  if (fs::is_directory("scenes", ec)) return ".";
  return DREADHOUSE_SOURCE_ROOT;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Dread House: a first-person survival-horror escape game"};
  dh::RunOptions run;
  run.root = DefaultRoot();
  run.registerGameClasses = dh::RegisterGameClasses;
  std::string dataDir;
  bool noVsync = false;
  dh::Internet::ProbeSettings probe = dh::Internet::GetProbeSettings();
  app.add_flag("--headless", run.headless, "Run without a window, audio or GPU, on simulated time");
  app.add_option("--scene", run.scene, "Scene to open (scenes/NAME.json)")->capture_default_str();
  app.add_option("--seconds", run.seconds, "Headless: seconds of game time to run")->capture_default_str()->check(CLI::NonNegativeNumber);
  app.add_option("--fps", run.fps, "Headless: simulated frames per second")->capture_default_str()->check(CLI::Range(1.0f, 1000.0f));
  app.add_option("--data-dir", dataDir, "Folder of the stores (default $XDG_DATA_HOME/dreadhouse)");
  app.add_option("--script", run.script, "Replay the timed inputs of FILE (see README)")->check(CLI::ExistingFile);
  app.add_option("--probe-url", probe.url, "Address the internet probe asks (http or https)")->capture_default_str();
  app.add_option("--probe-timeout", probe.timeoutSeconds, "Seconds the internet probe waits for an answer")
      ->capture_default_str()->check(CLI::Range(0.05f, 60.0f));
  app.add_option("--root", run.root, "Folder holding scenes/ and assets/")->capture_default_str();
  app.add_option("--frames", run.frames, "Window: stop after N frames of 1/60 s each")->check(CLI::PositiveNumber);
  app.add_option("--screenshot", run.screenshot, "Window, with --frames: write the last frame to FILE (PNG)");
  app.add_option("--bench-frames", run.benchFrames, "Window: time N frames (no vsync), print p50 and p99")
      ->check(CLI::PositiveNumber);
  app.add_option("--bench-after", run.benchAfter, "Window, with --bench-frames: run S seconds untimed first")
      ->capture_default_str()->check(CLI::NonNegativeNumber);
  app.add_option("--width", run.window.width, "Window: width in pixels")->capture_default_str()->check(CLI::Range(64, 16384));
  app.add_option("--height", run.window.height, "Window: height in pixels")->capture_default_str()->check(CLI::Range(64, 16384));
  app.add_flag("--fullscreen", run.window.fullscreen, "Window: start full screen (F11 switches)");
  app.add_flag("--no-vsync", noVsync, "Window: do not wait for the display between frames");
  std::string renderScale;
  app.add_option("--render-scale", renderScale,
                 "Window: share of the window the 3D view is drawn at, auto or 0.25..1 (default: the stored setting, else auto)");
  CLI11_PARSE(app, argc, argv);

  if (!run.headless && !run.screenshot.empty() && run.frames == 0) {
    std::cerr << "dreadhouse: --screenshot needs --frames N (the frame to capture)\n";
    return 2;
  }
  run.window.vsync = !noVsync;
  if (!renderScale.empty()) {
    std::string error;
    if (!dh::window::RenderScale::Parse(renderScale, run.renderScale, error)) {
      std::cerr << "dreadhouse: " << error << "\n";
      return 2;
    }
  }
  if (!dataDir.empty()) dh::DataFolder::Set(dataDir);
  dh::Internet::ConfigureProbe(probe);
  return dh::Run(run);
}
