// dreadhouse: the game. With --headless it runs a scene as a deterministic simulation (a fixed
// frame rate of simulated time, as fast as the machine allows) for tests, benchmarks and
// scripted play-throughs; otherwise it opens a window.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "GameRegistry.h"
#include "WindowRun.h"
#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "engine/setup/InputScript.h"
#include "platform/Clock.h"
#include "platform/Log.h"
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
  bool headless = false;
  std::string scene = "MainMenu";
  float seconds = 10.0f;
  float fps = 60.0f;
  std::string dataDir;
  std::string root = DefaultRoot();
  std::string script;
  dh::WindowRun windowed;
  bool noVsync = false;
  app.add_flag("--headless", headless, "Run without a window, audio or GPU, on simulated time");
  app.add_option("--scene", scene, "Scene to open (scenes/NAME.json)")->capture_default_str();
  app.add_option("--seconds", seconds, "Headless: seconds of game time to run")->capture_default_str()->check(CLI::NonNegativeNumber);
  app.add_option("--fps", fps, "Headless: simulated frames per second")->capture_default_str()->check(CLI::Range(1.0f, 1000.0f));
  app.add_option("--data-dir", dataDir, "Folder of the stores (default $XDG_DATA_HOME/dreadhouse)");
  app.add_option("--script", script, "Replay the timed inputs of FILE (see README)")->check(CLI::ExistingFile);
  app.add_option("--root", root, "Folder holding scenes/ and assets/")->capture_default_str();
  app.add_option("--frames", windowed.frames, "Window: stop after N frames of 1/60 s each")->check(CLI::PositiveNumber);
  app.add_option("--screenshot", windowed.screenshot, "Window, with --frames: write the last frame to FILE (PNG)");
  app.add_option("--bench-frames", windowed.benchFrames, "Window: time N frames (no vsync), print p50 and p99")
      ->check(CLI::PositiveNumber);
  app.add_option("--bench-after", windowed.benchAfter, "Window, with --bench-frames: run S seconds untimed first")
      ->capture_default_str()->check(CLI::NonNegativeNumber);
  app.add_option("--width", windowed.window.width, "Window: width in pixels")->capture_default_str()->check(CLI::Range(64, 16384));
  app.add_option("--height", windowed.window.height, "Window: height in pixels")->capture_default_str()->check(CLI::Range(64, 16384));
  app.add_flag("--fullscreen", windowed.window.fullscreen, "Window: start full screen (F11 switches)");
  app.add_flag("--no-vsync", noVsync, "Window: do not wait for the display between frames");
  CLI11_PARSE(app, argc, argv);

  if (!dataDir.empty()) dh::DataFolder::Set(dataDir);
  if (!headless) {
    if (!windowed.screenshot.empty() && windowed.frames == 0) {
      std::cerr << "dreadhouse: --screenshot needs --frames N (the frame to capture)\n";
      return 2;
    }
    std::string why;
    if (!dh::Window::DisplayAvailable(why)) {
      std::cerr << "dreadhouse: " << why << "; run with --headless to play without a window\n";
      return 2;
    }
    windowed.root = root;
    windowed.scene = scene;
    windowed.script = script;
    windowed.window.vsync = !noVsync;
    return dh::RunInWindow(windowed);
  }

  dh::RegisterGameClasses();
  dh::Engine engine(dh::EngineConfig{root, true});
  dh::EngineServices services(engine);
  dh::InputScript inputs;
  if (!script.empty()) {
    if (!inputs.Load(script)) return 2;
    engine.AddSystem(&inputs);
  }
  if (!engine.OpenScene(scene)) return 2;  // the loader has logged what was wrong
  engine.RunFor(seconds, fps);
  // A script's quit ends the run early: say when it really ended.
  dh::Log::Info("headless run ended after " + std::to_string(dh::Clock::RealTime()) + " s (" +
                std::to_string(dh::Clock::GameTime()) + " s of game time)");
  engine.Shutdown();
  engine.RemoveSystem(&inputs);
  return 0;
}
