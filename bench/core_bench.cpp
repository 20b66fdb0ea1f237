// Cost of the engine's frame: per-component dispatch of OnFixedStep and OnFrame for a scene of
// 1,000 objects with 3 components each, and the same frame with 10,000 scheduled methods and
// 10,000 timed sequences waiting far in the future.
//
// Targets: <= 50 ns per component per frame, the whole frame of that scene < 0.2 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "platform/Script.h"
#include "platform/Registry.h"

namespace {

using namespace dh;

// Three distinct classes, so the dispatch walks a realistic mix of virtual targets.
template <int K>
class Ticker : public Script {
 public:
  uint64_t updates = 0, fixeds = 0;
  void OnFrame() override { ++updates; }
  void OnFixedStep() override { ++fixeds; }
  void Later() { ++updates; }
  Routine Sleep() { co_await Wait{1e7f}; }
  static void Describe(ClassBuilder<Ticker>& c) { c.Method("Later", &Ticker::Later); }
};
using TickA = Ticker<0>;
using TickB = Ticker<1>;
using TickC = Ticker<2>;

constexpr int kObjects = 1000;
constexpr int kPending = 10000;
constexpr float kFrame = 0.02f;  // one fixed step per frame, give or take the accumulator

struct BenchScene {
  Engine engine{EngineConfig{".", true}};
  std::vector<TickA*> a;
  std::vector<TickB*> b;
  std::vector<TickC*> c;

  BenchScene(int invokes, int sequences) {
    Registry::Register<TickA>("BenchTickA");
    Registry::Register<TickB>("BenchTickB");
    Registry::Register<TickC>("BenchTickC");
    for (int i = 0; i < kObjects; ++i) {
      SceneObject* go = CreateObject("Obj" + std::to_string(i));
      a.push_back(go->Add<TickA>());
      b.push_back(go->Add<TickB>());
      c.push_back(go->Add<TickC>());
    }
    for (int i = 0; i < invokes; ++i) a[static_cast<size_t>(i % kObjects)]->Schedule("Later", 1e7f);
    for (int i = 0; i < sequences; ++i) {
      TickB* t = b[static_cast<size_t>(i % kObjects)];
      t->StartSequence(t->Sleep());
    }
    engine.Frame(0);  // OnFirstFrame for everyone; the frame lists are built
  }

  uint64_t Dispatches() const {
    uint64_t n = 0;
    for (auto* t : a) n += t->updates + t->fixeds;
    for (auto* t : b) n += t->updates + t->fixeds;
    for (auto* t : c) n += t->updates + t->fixeds;
    return n;
  }
};

void RunFrames(benchmark::State& state, int invokes, int sequences) {
  BenchScene scene(invokes, sequences);
  const uint64_t before = scene.Dispatches();
  for (auto _ : state) scene.engine.Frame(kFrame);
  const uint64_t calls = scene.Dispatches() - before;
  const double components = 3.0 * kObjects;
  state.SetItemsProcessed(static_cast<int64_t>(calls));
  // Seconds per dispatched call, and per component per frame (about one OnFixedStep and one
  // OnFrame each).
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate |
                                                                               benchmark::Counter::kInvert);
  state.counters["per_component_frame"] = benchmark::Counter(
      components * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["calls_per_frame"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
  // Still waiting at the end: the far-off waits never came due.
  state.counters["pending_invokes"] = static_cast<double>(detail::World().scheduler.pendingInvokes());
  state.counters["waiting_sequences"] = static_cast<double>(detail::World().scheduler.runningRoutines());
}

void BM_Frame_1000x3(benchmark::State& state) { RunFrames(state, 0, 0); }
BENCHMARK(BM_Frame_1000x3)->Unit(benchmark::kMicrosecond);

void BM_Frame_1000x3_PendingInvokes(benchmark::State& state) { RunFrames(state, kPending, 0); }
BENCHMARK(BM_Frame_1000x3_PendingInvokes)->Unit(benchmark::kMicrosecond);

void BM_Frame_1000x3_WaitingSequences(benchmark::State& state) { RunFrames(state, 0, kPending); }
BENCHMARK(BM_Frame_1000x3_WaitingSequences)->Unit(benchmark::kMicrosecond);

void BM_Frame_1000x3_PendingBoth(benchmark::State& state) { RunFrames(state, kPending, kPending); }
BENCHMARK(BM_Frame_1000x3_PendingBoth)->Unit(benchmark::kMicrosecond);

// Destroying every object of the scene in one frame (as a level teardown does), and the whole
// scene going with the engine: both must stay linear in the number of components.
void BM_DestroyAll_1000x3(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<BenchScene>(0, 0);
    std::vector<SceneObject*> all;
    for (auto* t : scene->a) all.push_back(t->sceneObject());
    state.ResumeTiming();
    for (SceneObject* go : all) RemoveAtFrameEnd(go);
    scene->engine.Frame(kFrame);
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 3 * kObjects);
}
BENCHMARK(BM_DestroyAll_1000x3)->Unit(benchmark::kMicrosecond);

}  // namespace
