// [SECTION] index
//   the end state   the one log line that tells two runs of the same inputs apart
//   the run         setup and teardown shared by both ways of running: settings, script,
//                   seed, recorder, scene, view point
//   headless        frames of simulated time, or a driver's run
//   window          the window and the sound device around the scene; the loading screen
//   Run             the choice between them
#include "engine/setup/Run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/mixer/MixerBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "engine/services/InternetProbe.h"
#include "engine/setup/EngineSetup.h"
#include "engine/setup/FrameStep.h"
#include "engine/ui/screen/WidgetScreen.h"
#include "engine/ui/settings/PlayerSettings.h"
#include "engine/window/RenderScale.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Stores.h"
#include "platform/UI.h"

namespace dh {

namespace {

// =============================================================================================
// [SECTION] the end state
// =============================================================================================

// The end of a run in one log line, to compare two runs of the same inputs: where each
// first-person character stands, and a digest of every shown object's path, place and label.
void LogEndState() {
  uint64_t digest = 1469598103934665603ull;  // FNV-1a
  auto mix = [&digest](const std::string& s) {
    for (unsigned char c : s) digest = (digest ^ c) * 1099511628211ull;
  };
  char place[96];
  int shown = 0;
  for (SceneObject* go : detail::AllLiveObjects(false)) {
    if (!go->activeInTree()) continue;
    ++shown;
    Vec3 p = go->transform()->position();
    std::snprintf(place, sizeof place, "%s@%.3f,%.3f,%.3f", go->path().c_str(), double(p.x), double(p.y), double(p.z));
    mix(place);
    if (auto* label = go->Get<Text>()) mix(label->text);
  }
  std::string players;
  for (CharacterMover* m : FindAll<CharacterMover>()) {
    Vec3 p = m->transform()->position();
    std::snprintf(place, sizeof place, "'%s' at (%.3f, %.3f, %.3f); ", m->sceneObject()->path().c_str(), double(p.x), double(p.y),
                  double(p.z));
    players += place;
  }
  char line[64];
  std::snprintf(line, sizeof line, "%016llx", static_cast<unsigned long long>(digest));
  Log::Info("end state: " + players + std::to_string(shown) + " objects shown, digest " + line);
}

// The end state is logged once: at the end of the frame that asks to quit, as a quit asked for
// between frames takes the scene down, or when the run ends.
struct EndWatch final : EngineSystem {
  Engine& engine;
  bool logged = false;
  explicit EndWatch(Engine& e) : engine(e) {}
  void FrameOpening() override {  // a quit clicked between frames, before the scene winds down
    if (engine.quitRequested()) Log();
  }
  void EndFrame() override {
    if (engine.quitRequested()) Log();
  }
  void SceneUnloading() override {
    if (engine.quitRequested()) Log();
  }
  void Log() {
    if (!logged) LogEndState();
    logged = true;
  }
};

// =============================================================================================
// [SECTION] the run
// =============================================================================================

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

bool Quits(const InputScript& script) {
  for (const auto& c : script.commands())
    if (c.verb == "quit") return true;
  return false;
}

// The seed of the run: the command line's, else the script's, else (for a recording, which
// needs one) the clock's. The game seeds the shared generator from the local clock: a fixed
// clock fixes the seed.
std::optional<uint32_t> SeedRun(const RunOptions& run, const InputScript& inputs) {
  std::optional<uint32_t> seed = run.seed ? run.seed : inputs.seed();
  if (!seed && !run.record.empty()) seed = uint32_t(LocalClock::SeedFromNow());
  if (seed) {
    LocalClock::SetFixedTicks(int64_t(*seed));
    Random::Seed(int32_t(*seed));
    Log::Info("random: seed " + std::to_string(*seed));
  }
  return seed;
}

// What a run takes down however it ends: the recording written, the scene first (while the
// systems can still take its components out), then the script and the recorder.
struct TakeDown {
  Engine& engine;
  InputScript& inputs;
  std::optional<InputRecorder>& recorder;
  const RunOptions& run;
  bool fixedClock;
  bool saved = false;
  void Save() {
    if (!recorder || saved) return;
    saved = true;
    std::string error;
    if (recorder->Save(run.record, error)) Log::Info("recording: " + std::to_string(recorder->lines()) + " inputs written to " + run.record);
    else std::cerr << "dreadhouse: " << error << "\n";
  }
  ~TakeDown() {
    Save();
    engine.Shutdown();
    engine.RemoveSystem(&inputs);
    if (recorder) {
      probe::SetAnswerObserver(nullptr);
      engine.RemoveSystem(&*recorder);
    }
    if (fixedClock) LocalClock::ClearFixedTicks();
  }
};

// A view point: the camera at object path `path` switched on (the camera switched on last is
// the one that shows). False, logged, when there is none.
bool SwitchOnCamera(const std::string& path) {
  SceneObject* cam = nullptr;
  for (SceneObject* r : detail::World().roots)
    if (Transform* t = r->name == path.substr(0, path.find('/')) ? r->transform() : nullptr)
      if (Transform* hit = path.find('/') == std::string::npos ? t : t->Find(path.substr(path.find('/') + 1))) cam = hit->sceneObject();
  if (!cam) {
    Log::Error("--camera: no object at path '" + path + "'");
    return false;
  }
  cam->SetActivated(true);
  return true;
}

// Sets up the engine, the player's settings, the input script (its scene and seed), the recorder
// and the scene, runs `play` on them and takes them down again. 2 when the script or the scene
// cannot open (their loaders have logged why).
using PlayFunction = std::function<int(Engine&, InputRecorder*, const InputScript&, EndWatch&)>;
int WithScene(const RunOptions& run, const PlayFunction& play, const std::function<void(Engine&)>& prepare = {}) {
  if (run.registerGameClasses) run.registerGameClasses();
  Engine engine(EngineConfig{run.root, run.headless});
  EngineServices services(engine);
  settings::Load();  // the player's settings, in effect before the scene wakes
  InputScript inputs;
  if (!run.script.empty()) {
    if (!inputs.Load(run.script)) return 2;
    engine.AddSystem(&inputs);
    if (inputs.probesRecorded()) probe::ReplayAnswers();
  }
  // A recorded script names its scene and seed; the command line wins over both.
  const std::string scene = !run.sceneGiven && !inputs.scene().empty() ? inputs.scene() : run.scene;
  std::optional<uint32_t> seed = SeedRun(run, inputs);
  std::optional<InputRecorder> recorder;
  if (!run.record.empty()) {
    recorder.emplace(seed.value_or(0), scene);
    engine.AddSystem(&*recorder);
  }
  TakeDown takeDown{engine, inputs, recorder, run, seed.has_value()};
  if (recorder)
    probe::SetAnswerObserver([&recorder](int number, Internet::ProbeResult answer) {
      std::string word = Internet::ToString(answer);
      std::replace(word.begin(), word.end(), ' ', '-');
      recorder->ProbeAnswered(number, word);
    });
  if (recorder)
    inputs.SetObserver([&recorder](const std::string& verb, SceneObject* target, Vec2 v) {
      if (verb == "look") recorder->Look(v.x, v.y);
      else recorder->Widget(verb, target, v.x);
    });
  EndWatch endWatch(engine);
  engine.AddSystem(&endWatch);
  if (prepare) prepare(engine);
  if (!engine.OpenScene(scene) || (!run.camera.empty() && !SwitchOnCamera(run.camera))) {
    engine.RemoveSystem(&endWatch);
    return 2;
  }
  if (run.layout >= 0 && run.chooseLayout) run.chooseLayout(run.layout);
  if (run.startGame) run.startGame();
  int code = play(engine, recorder ? &*recorder : nullptr, inputs, endWatch);
  endWatch.Log();
  engine.RemoveSystem(&endWatch);
  takeDown.Save();
  // The last line: the game time that actually went by, less than asked when the game quit early
  // (a script's quit) or stood still while paused.
  Log::Info(std::string(run.headless ? "headless" : "window") + " run ended after " + Seconds(Clock::GameTime()) +
            " s of game time (" + Seconds(Clock::RealTime()) + (run.headless ? " s simulated)" : " s of real time)"));
  return code;
}

// =============================================================================================
// [SECTION] headless
// =============================================================================================

// The driver's turn at the end of each frame.
struct DriverSystem final : EngineSystem {
  RunDriver& driver;
  explicit DriverSystem(RunDriver& d) : driver(d) {}
  void EndFrame() override { driver.endOfFrame(); }
};

int RunHeadless(const RunOptions& run) {
  if (RunDriver* driver = run.driver) {
    DriverSystem turn(*driver);
    return WithScene(
        run,
        [&turn, driver, &run](Engine& engine, InputRecorder*, const InputScript&, EndWatch&) {
          RunState state(engine, run);
          state.fixedDt = 1.0f / std::max(1.0f, run.fps);
          RunHeadlessFor(state, driver->seconds);
          int code = driver->finish();
          engine.RemoveSystem(&turn);
          return code;
        },
        [&turn](Engine& engine) { engine.AddSystem(&turn); });
  }
  return WithScene(run, [&run](Engine& engine, InputRecorder*, const InputScript& script, EndWatch&) {
    float seconds = run.seconds;
    if (!run.secondsGiven && Quits(script)) seconds = 1e9f;  // a recording runs until its quit
    RunState state(engine, run);
    state.fixedDt = 1.0f / std::max(1.0f, run.fps);
    RunHeadlessFor(state, seconds);
    return 0;
  });
}

// =============================================================================================
// [SECTION] window
// =============================================================================================

// The loading screen of a windowed run: shown from the first step of a load that has taken
// longer than a frame so far (a load that is over within a frame shows nothing), up to the end.
struct LoadingScreen {
  Window& window;
  std::shared_ptr<SteadyClock::time_point> began = std::make_shared<SteadyClock::time_point>();
  std::shared_ptr<bool> showing = std::make_shared<bool>(false);
  static constexpr double kAfterMs = 12;

  void operator()(float fraction, const std::string& step) const {
    if (fraction <= 0) {
      *began = SteadyClock::now();
      *showing = false;
    }
    if (!*showing && (fraction >= 1 || Ms(SteadyClock::now() - *began) < kAfterMs)) return;
    if (!*showing) Log::Info("loading screen shown at: " + step);
    *showing = true;
    window.DrawLoading(fraction, step);
  }
};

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

// The frames of a windowed run: 1/60 s of game time each with --frames or while recording (so a
// replay at 60 frames a second runs the very same frames), else the real time since the last.
// A recording replayed in a window steps the same 1/60 s frames as when it was played.
int Play(Window& window, Engine& engine, const RunOptions& run, EndWatch& end, bool replaysRecording) {
  RunState state(engine, run, &window);
  state.quitBetweenFrames = [&end] { end.Log(); };
  if (run.frames > 0 || !run.record.empty() || replaysRecording) state.fixedDt = 1.0f / 60.0f;
  RunWindowLoop(state);
  if (run.benchFrames > 0) state.timer.Report(window);
  return state.code;
}

// The window and the sound device around the scene's part; the scene goes before them.
int RunInWindow(const RunOptions& run) {
  Window window;
  WindowOptions options = run.window;
  settings::Load();
  const settings::Values stored = settings::Current();
  options.fullscreen = options.fullscreen || stored.fullscreen;  // --fullscreen for this run
  options.vsync = options.vsync && stored.vsync;                 // --no-vsync for this run
  bool timing = run.benchFrames > 0;
  if (timing) options.vsync = false;  // time the work, not the display's refresh
  options.renderScale = ChosenRenderScale(run);
  std::string error;
  if (!window.Open(options, error)) {
    std::cerr << "dreadhouse: " << error << "; run with --headless to play without a window\n";
    return 2;
  }
  // A change of the settings reaches the window (what it was opened with counts as no change);
  // F11 is a change of the setting.
  struct Display {
    bool fullscreen, vsync;
  } last{stored.fullscreen, stored.vsync};
  settings::SetDisplayHandler([&window, &last, timing](bool fullscreen, bool vsync) {
    if (fullscreen != last.fullscreen) window.SetFullscreen(fullscreen);
    if (vsync != last.vsync) window.SetVsync(vsync && !timing);
    last = {fullscreen, vsync};
  });
  window.SetFullscreenHandler([](bool on) { settings::SetFullscreen(on); });
  struct Unhook {
    ~Unhook() { settings::SetDisplayHandler(nullptr); }
  } unhook;
  if (std::unique_ptr<audio::MixerBackend> device = audio::MixerBackend::Open()) audio::SetBackend(std::move(device));
  int code = WithScene(run, [&](Engine& engine, InputRecorder* recorder, const InputScript& inputs, EndWatch& end) {
    if (recorder)
      window.widgets().SetPlayerActionHandler(
          [recorder](const char* verb, SceneObject* widget, float value) { recorder->Widget(verb, widget, value); });
    int result = Play(window, engine, run, end, inputs.probesRecorded());
    window.widgets().SetPlayerActionHandler(nullptr);
    return result;
  }, [&window](Engine& engine) { engine.SetLoadingProgress(LoadingScreen{window}); });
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
