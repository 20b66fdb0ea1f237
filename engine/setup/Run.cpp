// [SECTION] index
//   the scene's part    the end state of a run
//   the run             setup and teardown shared by both ways of running: settings, script,
//                       seed, recorder, scene
//   headless            RunFor on simulated time
//   window              the frame loop, split by phase: engine frame, drawing, screenshot,
//                       presenting, timing; the timing report
//   Run                 the choice between them
#include "engine/setup/Run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/mixer/MixerBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/render/GlRenderer.h"
#include "engine/setup/EngineSetup.h"
#include "engine/setup/InputRecorder.h"
#include "engine/ui/screen/WidgetScreen.h"
#include "engine/setup/InputScript.h"
#include "engine/setup/PlayerSettings.h"
#include "engine/core/World.h"
#include "platform/Character.h"
#include "engine/window/RenderScale.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/UI.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Stores.h"

namespace dh {

namespace {

// =============================================================================================
// [SECTION] the scene's part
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

// =============================================================================================
// [SECTION] the run
// =============================================================================================

// Sets up the engine, the player's settings, the input script (its scene and seed), the recorder
// and the scene, runs `play` on them and takes them down again: the recording written, the
// scene first (while the systems can still take its components out), then the script. 2 when
// the script or the scene cannot open (their loaders have logged why).
using PlayFunction = std::function<int(Engine&, InputRecorder*, const InputScript&)>;
int WithScene(const RunOptions& run, const PlayFunction& play, const std::function<void(Engine&)>& prepare = {}) {
  if (run.registerGameClasses) run.registerGameClasses();
  Engine engine(EngineConfig{run.root, run.headless});
  EngineServices services(engine);
  settings::Load();  // the player's settings, in effect before the scene wakes
  InputScript inputs;
  if (!run.script.empty()) {
    if (!inputs.Load(run.script)) return 2;
    engine.AddSystem(&inputs);
  }
  // A recorded script names its scene and seed; the command line wins over both.
  const std::string scene = !run.sceneGiven && !inputs.scene().empty() ? inputs.scene() : run.scene;
  std::optional<uint32_t> seed = run.seed ? run.seed : inputs.seed();
  if (!seed && !run.record.empty()) seed = uint32_t(LocalClock::SeedFromNow());  // a recording needs one
  if (seed) {
    // The game seeds the shared generator from the local clock: a fixed clock fixes the seed.
    LocalClock::SetFixedTicks(int64_t(*seed));
    Random::Seed(int32_t(*seed));
    Log::Info("random: seed " + std::to_string(*seed));
  }
  std::optional<InputRecorder> recorder;
  if (!run.record.empty()) {
    recorder.emplace(seed.value_or(0), scene);
    engine.AddSystem(&*recorder);
  }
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
      if (recorder) engine.RemoveSystem(&*recorder);
      if (fixedClock) LocalClock::ClearFixedTicks();
    }
  } takeDown{engine, inputs, recorder, run, seed.has_value()};
  if (recorder)
    inputs.SetObserver([&recorder](const std::string& verb, SceneObject* target, Vec2 v) {
      if (verb == "look") recorder->Look(v.x, v.y);
      else recorder->Widget(verb, target, v.x);
    });
  // The end state is logged once: at the end of the frame that asks to quit, as a quit asked
  // for between frames takes the scene down, or when the run ends.
  struct EndWatch final : EngineSystem {
    Engine& engine;
    bool logged = false;
    explicit EndWatch(Engine& e) : engine(e) {}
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
  } endWatch(engine);
  engine.AddSystem(&endWatch);
  if (prepare) prepare(engine);
  if (!engine.OpenScene(scene)) {
    engine.RemoveSystem(&endWatch);
    return 2;
  }
  if (!run.camera.empty()) {
    // A view point: the camera switched on last is the one that shows.
    SceneObject* cam = nullptr;
    for (SceneObject* r : detail::World().roots)
      if (Transform* t = r->name == run.camera.substr(0, run.camera.find('/')) ? r->transform() : nullptr)
        if (Transform* hit = run.camera.find('/') == std::string::npos ? t : t->Find(run.camera.substr(run.camera.find('/') + 1)))
          cam = hit->sceneObject();
    if (!cam) {
      Log::Error("--camera: no object at path '" + run.camera + "'");
      engine.RemoveSystem(&endWatch);
      return 2;
    }
    cam->SetActivated(true);
  }
  if (run.layout >= 0 && run.chooseLayout) run.chooseLayout(run.layout);
  if (run.startGame) run.startGame();
  int code = play(engine, recorder ? &*recorder : nullptr, inputs);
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

int RunHeadless(const RunOptions& run) {
  if (!run.botRoute.empty() && run.botRules) {
    BotOptions options;
    options.scene = run.scene;
    options.route = run.botRoute;
    if (run.secondsGiven) options.giveUpAfter = run.seconds;
    Bot bot(run.root, *run.botRules, options);
    return WithScene(
        run,
        [&bot, &options, &run](Engine& engine, InputRecorder*, const InputScript&) {
          engine.RunFor(options.giveUpAfter + 30, run.fps);
          bot.Finish("out of time");
          engine.RemoveSystem(&bot);
          return bot.won() ? 0 : 1;
        },
        [&bot](Engine& engine) { engine.AddSystem(&bot); });
  }
  return WithScene(run, [&run](Engine& engine, InputRecorder*, const InputScript& script) {
    float seconds = run.seconds;
    if (!run.secondsGiven && Quits(script)) seconds = 1e9f;  // a recording runs until its quit
    engine.RunFor(seconds, run.fps);
    return 0;
  });
}

// =============================================================================================
// [SECTION] window
// =============================================================================================

using SteadyClock = std::chrono::steady_clock;

double Ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// When the process began its static set-up (before main), for the time to the first frame.
const SteadyClock::time_point kLaunched = SteadyClock::now();

// The value below which `q` of the sorted samples lie (nearest rank).
double Percentile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  size_t rank = size_t(std::ceil(q * double(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// When the phases of one frame began.
struct FrameStamps {
  SteadyClock::time_point start, simulated, drawn, beforePresent;
};

// The timing of a --bench-frames run. Timing starts after the warm-up (the drivers compile what
// the scene draws with as it first draws it), or later when asked to, to time a stretch of play
// rather than the opening.
class FrameTimer {
 public:
  explicit FrameTimer(const RunOptions& run) : run_(run), opened_(SteadyClock::now()) {
    whole_.reserve(size_t(std::max(run.benchFrames, 0)));
  }

  // After a frame has been presented.
  void Record(int frame, const FrameStamps& t, const render::GlRenderer::Stats& drawn) {
    if (run_.benchFrames <= 0) return;
    if (warmUp_ < 0 && std::chrono::duration<double>(SteadyClock::now() - opened_).count() >= run_.benchAfter) warmUp_ = frame;
    if (warmUp_ < 0 || frame <= warmUp_) return;
    auto end = SteadyClock::now();
    whole_.push_back(Ms(end - t.start));
    simulate_.push_back(Ms(t.simulated - t.start));
    draw_.push_back(Ms(t.drawn - t.simulated));
    show_.push_back(Ms(end - t.beforePresent));
    draws_ += drawn.drawn;
    mergedDraws_ += drawn.merged;
    merged_ += drawn.mergedParts;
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
    const double n = std::max<double>(1.0, double(whole_.size()));
    std::printf("  draws per frame %.1f, of which %.1f of merged buffers standing for %.1f surfaces\n", double(draws_) / n,
                double(mergedDraws_) / n, double(merged_) / n);
    std::printf("  p50 / p99 of its parts: engine frame %.2f / %.2f ms, drawing %.2f / %.2f ms, presenting %.2f / %.2f ms\n",
                Percentile(simulate_, 0.5), Percentile(simulate_, 0.99), Percentile(draw_, 0.5), Percentile(draw_, 0.99),
                Percentile(show_, 0.5), Percentile(show_, 0.99));
    std::fflush(stdout);
  }

 private:
  const RunOptions& run_;
  SteadyClock::time_point opened_;
  int warmUp_ = -1;  // frames before timing began; -1 while warming up
  std::vector<double> whole_, simulate_, draw_, show_;  // ms: whole frames, and their three parts
  long long draws_ = 0, mergedDraws_ = 0, merged_ = 0;  // draw calls, of merged buffers, renderers drawn merged
};

// The game time of a frame: 1/60 s each with --frames or while recording (so a replay at 60
// frames a second runs the very same frames), else the real time since the last one.
float FrameStep(const RunOptions& run, SteadyClock::time_point previous, SteadyClock::time_point start) {
  if (run.frames > 0 || !run.record.empty()) return 1.0f / 60.0f;
  return float(std::chrono::duration<double>(start - previous).count());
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

// The frame loop of a windowed run.
int Play(Window& window, Engine& engine, const RunOptions& run) {
  FrameTimer timer(run);
  auto previous = SteadyClock::now();
  int code = 0;
  for (int frame = 1;; ++frame) {
    FrameStamps t;
    t.start = SteadyClock::now();
    float dt = FrameStep(run, previous, t.start);
    previous = t.start;
    if (!Simulate(window, engine, dt)) break;
    t.simulated = SteadyClock::now();
    window.Render();
    t.drawn = SteadyClock::now();
    if (!CaptureIfDue(window, run, frame)) code = 1;
    t.beforePresent = SteadyClock::now();
    window.Present();
    if (frame == 1) Log::Info("first frame shown " + std::to_string(int(std::lround(Ms(SteadyClock::now() - kLaunched)))) + " ms after launch");
    timer.Record(frame, t, window.renderer().stats());
    if (Finished(run, frame, timer)) break;
    // A recorded session steps 1/60 s a frame: it keeps to 60 frames a second of real time too,
    // whatever the display's rate (a counted run goes as fast as it can).
    if (!run.record.empty() && run.frames == 0)
      std::this_thread::sleep_until(t.start + std::chrono::microseconds(16667));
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
  int code = WithScene(run, [&](Engine& engine, InputRecorder* recorder, const InputScript&) {
    if (recorder)
      window.widgets().SetPlayerActionHandler(
          [recorder](const char* verb, SceneObject* widget, float value) { recorder->Widget(verb, widget, value); });
    int result = Play(window, engine, run);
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
