/*
 * Drives the world through its life: loads scenes, advances time frame by frame and tears
 * everything down at the end. The load methods form a chain from name to file path to text, and
 * only the last one changes the scene. Frame works on the world's clocks and flags; a pendingScene
 * or quitRequested set during its steps is acted on once they are done. Systems are called in the
 * order they were added.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/EngineRegistry.h"
#include "engine/core/InputState.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "platform/Log.h"
#include "platform/Clock.h"

namespace dh {

namespace {
Engine* g_engine = nullptr;
}

Engine* Engine::Current() { return g_engine; }

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  if (g_engine) Log::Error("a second Engine was created while one is running; the first one is replaced");
  g_engine = this;
  RegisterEngineClasses();
  world_ = new detail::WorldImpl();
  world_->root = config_.root.empty() ? "." : config_.root;
  detail::SetWorld(world_);
  InputState::Get().Reset();
}

// When a later Engine has put its own world in place, this one only frees its memory: Shutdown
// works on the current world, so calling it here would tear down the other engine's scene.
Engine::~Engine() {
  if (detail::WorldOrNull() == world_) {
    Shutdown();
    detail::SetWorld(nullptr);
  }
  delete world_;
  if (g_engine == this) g_engine = nullptr;
}

void Engine::AddSystem(EngineSystem* s) {
  if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}
void Engine::RemoveSystem(EngineSystem* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

bool Engine::OpenScene(const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
      name == "..") {
    lastLoadError_ = "'" + name + "' is not a scene name";
    Log::Error(lastLoadError_);
    return false;
  }
  std::string path = (fs::path(detail::World().root) / "scenes" / (name + ".json")).string();
  return LoadSceneFile(path);
}

bool Engine::LoadSceneFile(const std::string& path) {
  if (progress_) progress_(0, "reading " + std::filesystem::path(path).filename().string());
  std::string text, error;
  if (!ReadSceneFile(path, text, error)) {
    lastLoadError_ = error;
    Log::Error(error);
    return false;
  }
  return LoadSceneText(text, path);
}

// Staging fills a separate StagedScene first, so text that fails returns before the current scene
// is touched.
bool Engine::LoadSceneText(const std::string& text, const std::string& label) {
  auto& w = detail::World();
  StagedScene staged;
  std::string error;
  if (!StageScene(text, label, w.root, staged, error)) {
    lastLoadError_ = error;
    Log::Error("scene not loaded: " + error);
    return false;
  }
  if (progress_) progress_(0.3f, "building " + std::filesystem::path(label).stem().string());
  // The new scene is whole; replace the current one.
  if (!w.sceneName.empty() || !w.roots.empty()) {
    for (auto* s : systems_) s->SceneUnloading();
    w.unloading = true;
    w.DestroyScene(true);
    w.unloading = false;
    Log::FlushRepeats();
  }
  w.sceneName = std::filesystem::path(label).stem().string();
  w.sceneSettings = staged.settings;
  for (auto& obj : staged.objects) w.Adopt(std::move(obj));
  for (SceneObject* t : staged.templates) w.templates.push_back(t);
  // Every root joins the world before any wakes, so OnCreate can find the whole scene.
  for (SceneObject* r : staged.roots) w.Link(r, nullptr);
  // Waking one root may destroy another, hence the check just before each one's turn.
  for (SceneObject* r : staged.roots)
    if (r->alive()) w.RefreshActive(r);
  Log::Info("scene '" + w.sceneName + "' loaded");
  for (size_t i = 0; i < systems_.size(); ++i) {
    // Spreads the systems over 0.4 to 1: three of them report 0.4, 0.6 and 0.8, and 1 follows when
    // all are done.
    if (progress_) progress_(0.4f + 0.6f * float(i) / float(systems_.size()), "setting up " + w.sceneName);
    systems_[i]->SceneLoaded();
  }
  if (progress_) progress_(1, w.sceneName + " ready");
  return true;
}

void Engine::Frame(float realSeconds) {
  auto& w = detail::World();
  if (!w.quitRequested)
    for (auto* s : systems_) s->FrameOpening();
  if (w.quitRequested) {  // asked for between frames
    Shutdown();
    return;
  }
  // A NaN, infinite or negative time counts as 0, and a long stall is cut to kMaxFrameTime, which
  // also limits the catch-up in fixed steps below.
  float real = std::clamp(std::isfinite(realSeconds) ? realSeconds : 0.0f, 0.0f, Clock::kMaxFrameTime);
  ++w.frame;
  w.unscaledDt = real;
  w.dt = real * w.clockScale;
  w.realTime += real;

  InputState::Get().BeginFrame();
  for (auto* s : systems_) s->BeginFrame();
  w.ProcessStarts();

  // Fixed steps on game time.
  constexpr double kFixed = Clock::kFixedStep;
  w.accumulator += w.dt;
  // The remainder stays in the accumulator: were the step 0.02, a frame of 0.05 would run two
  // steps and carry 0.01 over. The 1e-9 lets a step run when rounding leaves the sum just short.
  while (w.accumulator >= kFixed - 1e-9) {
    w.accumulator -= kFixed;
    w.fixedTime += kFixed;
    w.inFixed = true;
    w.RunFixed();
    for (auto* s : systems_) s->FixedStep(static_cast<float>(kFixed));
    w.inFixed = false;
  }
  w.gameTime += w.dt;

  w.RunUpdate();
  w.RunLate();
  w.scheduler.RunDue(w.gameTime, w.realTime);
  for (auto* s : systems_) s->EndFrame();
  w.ProcessDestroyQueue();

  if (!w.pendingScene.empty()) {
    // Taken out before the load, so a scene asked for while this one wakes stays pending for the
    // next frame.
    std::string name = std::move(w.pendingScene);
    w.pendingScene.clear();
    OpenScene(name);  // a failure is logged and the current scene stays
  }
  if (w.quitRequested) Shutdown();
}

void Engine::RunFor(float gameSeconds, float fps) {
  auto& w = detail::World();
  float step = 1.0f / std::max(1.0f, fps);
  double startGame = w.gameTime, startReal = w.realTime;
  while (!w.quitRequested) {
    double game = w.gameTime - startGame, real = w.realTime - startReal;
    if (game >= gameSeconds - 1e-6) break;
    // Paused: bound the run by real time so it always ends.
    if (w.clockScale == 0 && real >= gameSeconds - 1e-6) break;
    Frame(step);
  }
}

bool Engine::quitRequested() const {
  auto* w = detail::WorldOrNull();
  return !w || w->quitRequested;
}

// The flag goes up before any work, so a nested call or the destructor's does nothing more. Quit
// steps and SceneUnloading run while the objects still exist; DestroyScene comes after both.
void Engine::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  auto* w = detail::WorldOrNull();
  if (!w) return;
  w->quitRequested = true;
  w->QuitAll();
  for (auto* s : systems_) s->SceneUnloading();
  w->scheduler.Clear();
  w->DestroyScene(false);
  Log::FlushRepeats();
}

}  // namespace dh
