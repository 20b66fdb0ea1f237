#pragma once
// The engine loop, as the application and the tests drive it. One Engine exists at a time;
// platform/ functions (Clock, Keys, Scenes, ...) act on it.
//
// A frame:  input -> first-frame steps (OnFirstFrame) -> zero or more fixed steps (each: every
// OnFixedStep, then the systems' fixed step: physics and contact reports) -> OnFrame ->
// OnLateFrame -> scheduled methods and timed sequences that are due -> systems' frame end ->
// end-of-frame destruction -> a pending scene load -> a pending quit.
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "platform/Scene.h"

namespace dh {

namespace detail {
class WorldImpl;
}

/// An engine service that takes part in the loop (physics, navigation, rendering, audio).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// Between two frames, before the frame reads its input: where a window's pointer acts on the
  /// widgets, so what replays those acts does it here too.
  virtual void FrameOpening() {}
  virtual void BeginFrame() {}
  /// After every component's OnFixedStep, once per fixed step.
  virtual void FixedStep(float /*dt*/) {}
  /// After timed sequences, before end-of-frame destruction.
  virtual void EndFrame() {}
  /// A scene has been loaded and woken (its first OnFirstFrame has not run yet).
  virtual void SceneLoaded() {}
  /// The current scene is about to be destroyed.
  virtual void SceneUnloading() {}
};

struct EngineConfig {
  std::string root;            // folder holding scenes/ and assets/
  bool headless = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current();

  const EngineConfig& config() const { return config_; }
  void AddSystem(EngineSystem* system);  // not owned; must outlive the engine or be removed
  void RemoveSystem(EngineSystem* system);
  const std::vector<EngineSystem*>& systems() const { return systems_; }

  /// Loads scenes/<name>.json now, replacing the current scene. False (with one log line
  /// naming the file, object path and field) when it is missing or broken; the current
  /// scene then stays as it was.
  bool OpenScene(const std::string& name);
  /// As OpenScene, from a file path or from JSON text (`label` names it in messages).
  bool LoadSceneFile(const std::string& path);
  bool LoadSceneText(const std::string& json, const std::string& label);
  /// The message of the last failed load.
  const std::string& lastLoadError() const { return lastLoadError_; }
  /// Told how far a scene load has come (0 to 1) and what it does now, between its steps: read,
  /// made, woken, then each system's part (the navigation mesh's bake among them), done. The
  /// window draws its loading screen from it when a load takes long.
  using LoadingProgress = std::function<void(float fraction, const std::string& step)>;
  void SetLoadingProgress(LoadingProgress progress) { progress_ = std::move(progress); }

  /// Runs one frame that took `realSeconds` of real time.
  void Frame(float realSeconds);
  /// Runs frames of `1/fps` real seconds until `gameSeconds` of game time have passed (or the
  /// application quits). With time scale 0 it stops after gameSeconds of real time instead.
  void RunFor(float gameSeconds, float fps = 60);
  bool quitRequested() const;
  /// Runs every quit step and destroys the scene (the destructor does it too).
  void Shutdown();

 private:
  EngineConfig config_;
  std::vector<EngineSystem*> systems_;
  std::string lastLoadError_;
  LoadingProgress progress_;
  bool shutDown_ = false;
  detail::WorldImpl* world_ = nullptr;
};

}  // namespace dh
