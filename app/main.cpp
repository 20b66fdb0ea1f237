// dreadhouse: the game. With --headless it runs a scene as a deterministic simulation (a fixed
// frame rate of simulated time, as fast as the machine allows) for tests, benchmarks and
// scripted play-throughs; otherwise it opens a window. This file reads the command line and
// wires the parts together; the run itself is engine/setup's (Run.h), the tools' wiring
// app/wiring's (Tools.h).
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "GameRegistry.h"
#include "Scripts/Variables.h"
#include "engine/services/RemoteConfigService.h"
#include "engine/setup/Run.h"
#include "engine/window/RenderScale.h"
#include "platform/Probe.h"
#include "platform/Stores.h"
#include "wiring/Tools.h"

namespace {

// Where scenes/ and assets/ are: $DREADHOUSE_ROOT; beside an installed program
// (bin/../share/dreadhouse); the current folder when it holds scenes/; else the source tree
// this program was built from.
std::string DefaultRoot() {
  namespace fs = std::filesystem;
  // An empty variable counts as unset. A non-empty one wins outright and is returned without a
  // look for scenes/ inside it.
  if (const char* env = std::getenv("DREADHOUSE_ROOT"); env && *env) return env;
  // With an error_code these calls report failure instead of throwing, so a system without /proc
  // just falls through to the next candidate.
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // The ".." is folded by text alone: /usr/bin/dreadhouse with ../share/dreadhouse gives
    // /usr/share/dreadhouse. The scenes/ test below keeps a program run from its build folder from
    // settling on a folder that holds no data.
    fs::path installed = (self.parent_path() / DREADHOUSE_DATA_FROM_BIN).lexically_normal();
    if (fs::is_directory(installed / "scenes", ec)) return installed.string();
  }
  if (fs::is_directory("scenes", ec)) return ".";
  return DREADHOUSE_SOURCE_ROOT;
}

// What the command line sets beside the run's options.
struct Choices {
  std::string dataDir, renderScale, checkScene, botRoute;
  std::string botSkill = "skilled";
  std::string botWithout;  // the bot's tools and senses switched off, comma-separated
  bool noVsync = false;
  uint32_t seed = 0;
  int difficulty = 0;
  dh::Internet::ProbeSettings probe = dh::Internet::GetProbeSettings();
  dh::remoteconfig::Settings remote = dh::remoteconfig::GetSettings();
};

void AddRunOptions(CLI::App& app, dh::RunOptions& run, Choices& c) {
  app.add_flag("--headless", run.headless, "Run without a window, audio or GPU, on simulated time");
  app.add_option("--scene", run.scene, "Scene to open (scenes/NAME.json)")->capture_default_str();
  app.add_option("--seconds", run.seconds, "Headless: seconds of game time to run")->capture_default_str()->check(CLI::NonNegativeNumber);
  app.add_option("--fps", run.fps, "Headless: simulated frames per second")->capture_default_str()->check(CLI::Range(1.0f, 1000.0f));
  app.add_option("--data-dir", c.dataDir, "Folder of the stores (default $XDG_DATA_HOME/dreadhouse)");
  app.add_option("--script", run.script, "Replay the timed inputs of FILE (see README)")->check(CLI::ExistingFile);
  app.add_option("--probe-url", c.probe.url, "Address the internet probe asks (http or https)")->capture_default_str();
  app.add_option("--probe-timeout", c.probe.timeoutSeconds, "Seconds the internet probe waits for an answer")
      ->capture_default_str()->check(CLI::Range(0.05f, 60.0f));
  app.add_option("--remote-config", c.remote.url, "Address of the remote configuration (http or https; none: every key its default)");
  app.add_option("--remote-config-timeout", c.remote.timeoutSeconds, "Seconds a remote-configuration fetch may take")
      ->capture_default_str()->check(CLI::Range(0.05f, 120.0f));
  app.add_option("--seed", c.seed, "Seed of the shared random generator (default: from the clock)");
  app.add_option("--record", run.record, "Window: record what the player does as an input script in FILE");
  app.add_option("--root", run.root, "Folder holding scenes/ and assets/")->capture_default_str();
}

void AddWindowOptions(CLI::App& app, dh::RunOptions& run, Choices& c) {
  app.add_option("--frames", run.frames, "Window: stop after N frames of 1/60 s each")->check(CLI::PositiveNumber);
  app.add_option("--screenshot", run.screenshot, "Window, with --frames: write the last frame to FILE (PNG)");
  app.add_option("--bench-frames", run.benchFrames, "Window: time N frames (no vsync), print p50 and p99")
      ->check(CLI::PositiveNumber);
  app.add_option("--bench-after", run.benchAfter, "Window, with --bench-frames: run S seconds untimed first")
      ->capture_default_str()->check(CLI::NonNegativeNumber);
  app.add_option("--width", run.window.width, "Window: width in pixels")->capture_default_str()->check(CLI::Range(64, 16384));
  app.add_option("--height", run.window.height, "Window: height in pixels")->capture_default_str()->check(CLI::Range(64, 16384));
  app.add_flag("--fullscreen", run.window.fullscreen, "Window: start full screen (F11 switches)");
  app.add_flag("--no-vsync", c.noVsync, "Window: do not wait for the display between frames");
  app.add_option("--render-scale", c.renderScale,
                 "Window: share of the window the 3D view is drawn at, auto or 0.25..1 (default: the stored setting, else auto)");
}

void AddPlayOptions(CLI::App& app, dh::RunOptions& run, Choices& c) {
  app.add_option("--check-scene", c.checkScene, "Check scenes/NAME.json without running it: one line per problem; exit 1 if any");
  app.add_option("--camera", run.camera, "Switch on the camera at this object path once the scene opens (a view point)");
  app.add_option("--difficulty", c.difficulty, "Level of play for a scene opened directly (0: no enemies, 1, 2: faster enemies)")
      ->check(CLI::Range(0, 2));
  app.add_option("--bot", c.botRoute, "Headless: a bot plays the scene and escapes by ROUTE (boat or helicopter); exit 0 on the game's win, 1 otherwise")
      ->check(CLI::IsMember({"boat", "helicopter"}));
  app.add_option("--bot-skill", c.botSkill, "Headless: how the bot plays: skilled (hides, shoots, throws decoys) or naive (the plan only)")
      ->capture_default_str()
      ->check(CLI::IsMember({"skilled", "naive"}));
  app.add_option("--bot-without", c.botWithout,
                 "Headless: the bot plays with these switched off, a comma list of hiding, weapons, decoys, shutdoors, hearing")
      ->check([](const std::string& list) {
        dh::bot::BotOptions scratch;
        std::string error;
        return dh::bot::SwitchOff(list, scratch, error) ? std::string() : error;
      });
  app.add_option("--layout", run.layout, "Item layout to play (0, 1 or 2; default: the seed's draw)")->check(CLI::Range(0, 2));
  app.set_version_flag("--version", std::string("dreadhouse ") + DREADHOUSE_VERSION, "Print the version and exit");
}

// The combinations the game refuses, each in one line; 0 when the command line holds together.
int Refused(const dh::RunOptions& run, const Choices& c) {
  const char* why = nullptr;
  if (!c.botRoute.empty() && !run.headless) why = "--bot plays headless (add --headless)";
  else if (run.headless && !run.record.empty()) why = "--record records a window session; a headless run replays one with --script";
  else if (c.checkScene.empty() && !run.headless && !run.screenshot.empty() && run.frames == 0)
    why = "--screenshot needs --frames N (the frame to capture)";
  if (!why) return 0;
  std::cerr << "dreadhouse: " << why << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Dread House: a first-person survival-horror escape game"};
  dh::RunOptions run;
  run.root = DefaultRoot();
  run.registerGameClasses = dh::RegisterGameClasses;
  run.startGame = dh::StartGame;
  run.chooseLayout = dh::ChooseItemLayout;
  Choices c;
  AddRunOptions(app, run, c);
  AddWindowOptions(app, run, c);
  AddPlayOptions(app, run, c);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line, and the same exit code as every other input the game refuses.
    std::cerr << "dreadhouse: " << e.what() << " (see --help)\n";
    return 2;
  }
  run.sceneGiven = app.count("--scene") > 0;
  run.secondsGiven = app.count("--seconds") > 0;
  // A headless run is a simulation that must come out the same on any machine: without an
  // address of its own it asks none, so the connection never depends on the network it runs on.
  if (run.headless && app.count("--probe-url") == 0) c.probe.off = true;
  if (app.count("--seed") > 0) run.seed = c.seed;
  if (app.count("--difficulty") > 0) {  // the main menu's choice, when it is skipped
    dh::Variables::difficulty = c.difficulty;
    if (c.difficulty == 2) dh::Variables::IsDarkMode = true;  // as the menu forces it at level 2
  }
  if (int refused = Refused(run, c)) return refused;
  if (!c.checkScene.empty()) return dh::RunSceneCheck(run.root, c.checkScene);
  run.window.vsync = !c.noVsync;
  if (!c.renderScale.empty()) {
    std::string error;
    if (!dh::window::RenderScale::Parse(c.renderScale, run.renderScale, error)) {
      std::cerr << "dreadhouse: " << error << "\n";
      return 2;
    }
  }
  if (!c.dataDir.empty()) dh::DataFolder::Set(c.dataDir);
  dh::Internet::ConfigureProbe(c.probe);
  dh::remoteconfig::Configure(c.remote);
  std::unique_ptr<dh::BotRun> bot;
  if (!c.botRoute.empty()) {
    dh::bot::BotOptions options;
    options.scene = run.scene;
    options.route = c.botRoute;
    dh::bot::SetSkill(c.botSkill == "skilled", options);
    std::string error;
    dh::bot::SwitchOff(c.botWithout, options, error);  // checked with the command line
    bot = std::make_unique<dh::BotRun>(run.root, std::move(options), run.secondsGiven ? std::optional<float>(run.seconds) : std::nullopt);
    run.driver = &bot->driver();
  }
  return dh::Run(run);
}
