#pragma once
// The headless simulation harness for tests: a real engine, a throw-away data folder and a
// log that can be read back.
// The internet probe asks a local server that answers "working" unless the test aims it elsewhere.
//
//   Sim sim;
//   ASSERT_TRUE(sim.Load(R"({"objects": [...]})"));
//   sim.PressKey(Keys::E);
//   sim.RunFor(0.5f);
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Controls.h"
#include "platform/Log.h"

namespace dh::test {

class Sim {
 public:
  explicit Sim(float fps = 60);
  /// An engine whose scenes/ and assets/ are under `root` (a fixture folder) instead of the repository.
  Sim(float fps, const std::string& root);
  ~Sim();

  /// Loads a scene from JSON text; on failure the message is in lastError().
  bool Load(const std::string& json, const std::string& label = "test.json");
  /// Loads scenes/<name>.json of the repository.
  bool OpenScene(const std::string& name);
  const std::string& lastError() const { return engine_->lastLoadError(); }

  void Frame() { engine_->Frame(1.0f / fps_); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void RunFor(float gameSeconds) { engine_->RunFor(gameSeconds, fps_); }
  void PressKey(int key) { Keys::Press(key); }

  Engine& engine() { return *engine_; }
  LogCapture& log() { return log_; }
  const std::string& dataDir() const { return dataDir_; }
  static std::string RepoRoot();
  /// The build folder holding the dreadhouse program.
  static std::string BinaryDir();

 private:
  float fps_;
  std::string dataDir_;
  LogCapture log_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<EngineServices> services_;
};

/// A fresh empty folder under the system temp folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace dh::test
