// The main menu while its more-games list fills: eight games whose icons are 4096 x 4096 PNG
// pictures, served with the configuration from a web server on 127.0.0.1. The frames run as the
// game's loop runs them (each as long as the last one took) until the eighth entry shows its
// icon; the figure is the worst frame, and the frames around it.
//
// Target: no frame over 50 ms while the icons arrive (they are checked, decoded and made ready
// on the HTTP worker; the main thread only hands the pixels over and writes the icon files).
//   build/bench/menu_icons_bench
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GameRegistry.h"
#include "RemoteConfig/MoreGames/Scripts/GamePrefab.h"
#include "engine/core/Engine.h"
#include "engine/core/TestAccess.h"
#include "engine/services/HttpClient.h"
#include "engine/services/RemoteConfigService.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Json.h"
#include "platform/Render.h"
#include "platform/Stores.h"
#include "platform/UI.h"

namespace {

using namespace dh;
using Clock = std::chrono::steady_clock;

constexpr int kGames = 8;
constexpr int kSide = 4096;

// A 4096 x 4096 picture that compresses to a few MB (a download may hold at most 4 MB).
std::string IconPng() {
  std::vector<uint8_t> px(size_t(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = &px[(size_t(y) * kSide + size_t(x)) * 4];
      p[0] = uint8_t(x / 16);
      p[1] = uint8_t(y / 16);
      p[2] = uint8_t(((x / 64) ^ (y / 64)) * 8);
      p[3] = 255;
    }
  std::string out;
  stbi_write_png_to_func([](void* c, void* d, int n) { static_cast<std::string*>(c)->append(static_cast<char*>(d), size_t(n)); },
                         &out, kSide, kSide, 4, px.data(), kSide * 4);
  return out;
}

int EntriesWithIcons() {
  int n = 0;
  for (SceneObject* g : TestAccess::LiveObjects(true))
    if (auto* e = g->Get<GamePrefab>(); e && e->IconImage.get() && e->IconImage->sprite) ++n;
  return n;
}

void MenuWithEightLargeIcons(benchmark::State& state) {
  static const std::string png = IconPng();
  httplib::Server server;
  const int port = server.bind_to_any_port("127.0.0.1");
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  JsonValue items = JsonValue::Array();
  for (int i = 0; i < kGames; ++i) {
    JsonValue g = JsonValue::Object();
    g.Set("GameName", JsonValue::Of("Game " + std::to_string(i)));
    g.Set("GameUrl", JsonValue::Of("https://example.org/" + std::to_string(i)));
    g.Set("GameIconUrl", JsonValue::Of(base + "/icons/" + std::to_string(i) + ".png"));
    items.Push(g);
  }
  JsonValue config = JsonValue::Object();
  config.Set("IsShowMoreGames", JsonValue::Of(true)).Set("JsonText", JsonValue::Of(JsonValue::Object().Set("Items", items).Dump()));
  const std::string configText = config.Dump();
  server.Post("/config.json", [&](const httplib::Request&, httplib::Response& r) { r.set_content(configText, "application/json"); });
  server.Get(R"(/icons/\d+\.png)", [&](const httplib::Request&, httplib::Response& r) { r.set_content(png, "image/png"); });
  std::thread serving([&] { server.listen_after_bind(); });

  static std::filesystem::path data = std::filesystem::temp_directory_path() / "dreadhouse-menu-icons-bench";
  double worst = 0, total = 0;
  std::vector<double> frames;
  for (auto _ : state) {
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    DataFolder::Set(data.string());
    RegisterGameClasses();
    remoteconfig::Configure({base + "/config.json", 10});
    http::SetImageLimits({60});
    auto engine = std::make_unique<Engine>(EngineConfig{DREADHOUSE_SOURCE_ROOT, true});
    auto services = std::make_unique<EngineServices>(*engine);
    if (!engine->OpenScene("MainMenu")) {
      state.SkipWithError("the main menu did not load");
      break;
    }
    const auto start = Clock::now();
    auto last = start;
    float dt = 1.0f / 60;
    frames.clear();
    while (EntriesWithIcons() < kGames && Clock::now() - start < std::chrono::seconds(120)) {
      const auto t0 = Clock::now();
      engine->Frame(dt);
      const auto t1 = Clock::now();
      frames.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      dt = std::clamp(float(std::chrono::duration<double>(t1 - last).count()), 1e-4f, 1.0f / 3);
      last = t1;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the rest of a real frame: drawing, presenting
    }
    total = std::chrono::duration<double>(Clock::now() - start).count();
    if (EntriesWithIcons() < kGames) state.SkipWithError("the eight entries were not all built in time");
    engine->Shutdown();
    services.reset();
    engine.reset();
    Stores::Close();
    remoteconfig::Configure({});
    http::SetImageLimits({});
  }
  server.stop();
  serving.join();
  std::sort(frames.begin(), frames.end());
  worst = frames.empty() ? 0 : frames.back();
  state.counters["worst_frame_ms"] = worst;
  state.counters["p99_frame_ms"] = frames.empty() ? 0 : frames[std::min(frames.size() - 1, size_t(double(frames.size()) * 0.99))];
  state.counters["p50_frame_ms"] = frames.empty() ? 0 : frames[frames.size() / 2];
  state.counters["frames"] = double(frames.size());
  state.counters["list_filled_s"] = total;
  state.counters["icon_png_MB"] = double(png.size()) / 1e6;
}
BENCHMARK(MenuWithEightLargeIcons)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
