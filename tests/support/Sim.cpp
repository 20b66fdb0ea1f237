#include "support/Sim.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#include "GameRegistry.h"
#include "platform/Probe.h"
#include "platform/Stores.h"
#include "support/LocalHttpServer.h"

namespace dh::test {

std::string Sim::RepoRoot() {
  if (const char* r = std::getenv("DREADHOUSE_ROOT"); r && *r) return r;
  return DREADHOUSE_SOURCE_ROOT;
}

std::string Sim::BinaryDir() {
  if (const char* b = std::getenv("DREADHOUSE_BIN"); b && *b) return b;
  return DREADHOUSE_BINARY_DIR;
}

TempDir::TempDir() {
  namespace fs = std::filesystem;
  std::random_device rd;
  for (;;) {
    fs::path p = fs::temp_directory_path() / ("dreadhouse-test-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

Sim::Sim(float fps) : Sim(fps, RepoRoot()) {}

Sim::Sim(float fps, const std::string& root) : fps_(fps) {
  static TempDir shared;  // one data folder per test process is enough; removed at exit
  dataDir_ = shared.path();
  DataFolder::Set(dataDir_);
  RegisterGameClasses();
  // A scene with a connectivity watch probes at once; unless the test aims the probe itself, it
  // asks a server of this process that finds the connection up, never the outside network.
  if (Internet::GetProbeSettings().url == Internet::ProbeSettings{}.url) {
    static LocalHttpServer online;
    Internet::ConfigureProbe({online.url(), Internet::ProbeSettings{}.timeoutSeconds});
  }
  engine_ = std::make_unique<Engine>(EngineConfig{root, true});
  services_ = std::make_unique<EngineServices>(*engine_);
}

Sim::~Sim() {
  // The services were built on a reference to the engine, so they go first.
  services_.reset();
  engine_.reset();
  Stores::Close();
}

bool Sim::Load(const std::string& json, const std::string& label) { return engine_->LoadSceneText(json, label); }
bool Sim::OpenScene(const std::string& name) { return engine_->OpenScene(name); }

}  // namespace dh::test
