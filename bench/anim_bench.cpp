// Cost of the enemies' motion: both figures of parts/Figures.json (Zorva and Kettor, twelve
// tracks each) walking, their animators advanced and their clips sampled and written to the
// transforms, as one frame does for the two enemies of the game.
//
//   TwoEnemiesWalking      both animators' frame step: transitions, events, sampling, writing
//   TwoEnemiesAttacking    the same in the attack clip (fewer keys per curve)
//   SampleOneCurve         one rotation curve of the walk (Zorva's left hip, 17 keys) sampled once
//
// Target: the two enemies' clips well under the frame budget of 15 us the enemies' whole frame
// has (perception, crowd, behaviour and clips together).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "GameRegistry.h"
#include "engine/core/TestAccess.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Animator.h"
#include "platform/Registry.h"
#include "platform/Script.h"

namespace {

using namespace dh;

class Copies : public Script {
 public:
  std::vector<Ref<SceneObject>> list;
  static void Describe(ClassBuilder<Copies>& c) { c.Field("list", &Copies::list); }
};

// Takes the attack's blow, as the enemy's behaviour does, and the footsteps' calls in place of
// the sound relay (whose recording audio backend would keep every one-shot of a clock that
// never moves).
class BlowSink : public Script {
 public:
  int blows = 0, steps = 0;
  void OnPlayerHit() { ++blows; }
  void PlayAudioAtIndex(int32_t) { ++steps; }
  static void Describe(ClassBuilder<BlowSink>& c) {
    c.Method("OnPlayerHit", &BlowSink::OnPlayerHit).Method("PlayAudioAtIndex", &BlowSink::PlayAudioAtIndex);
  }
};

struct TwoFigures {
  Engine engine{EngineConfig{DREADHOUSE_SOURCE_ROOT, true}};
  EngineServices services{engine};
  std::vector<Animator*> animators;

  TwoFigures() {
    RegisterGameClasses();
    Registry::Register<Copies>("BenchCopies");
    Registry::Register<BlowSink>("BenchBlowSink");
    bool ok = engine.LoadSceneText(R"({"include": ["parts/Figures.json"], "objects": [{"name": "Store",
      "components": [{"type": "BenchCopies", "list": [{"template": "ZorvaFigure"}, {"template": "KettorFigure"}]}]}]})",
                                   "bench.json");
    if (!ok) return;
    SceneObject* store = nullptr;
    for (SceneObject* g : TestAccess::LiveObjects(true))
      if (g->name == "Store") store = g;
    float x = 0;
    for (const Ref<SceneObject>& t : store->Get<Copies>()->list) {
      SceneObject* figure = Spawn(t.get(), {x += 2, 0, 0}, Quat::Identity());
      figure->Add<BlowSink>();
      for (Component* c : figure->GetAll<Component>())
        if (c->classInfo() && c->classInfo()->name == "AudioEvent") RemoveAtFrameEnd(c);
      animators.push_back(figure->Get<Animator>());
    }
    engine.Frame(1.0f / 60);  // sets the frame time the animators read; the relays go
  }
};

void Run(benchmark::State& state, const char* trigger, float speed) {
  TwoFigures scene;
  if (scene.animators.size() != 2) {
    state.SkipWithError("the figures did not load");
    return;
  }
  for (Animator* a : scene.animators) {
    a->SetFloat("Speed", speed);
    if (trigger) a->SetTrigger(trigger);
    a->OnFrame();
  }
  for (auto _ : state) {
    for (Animator* a : scene.animators) a->OnFrame();
    benchmark::ClobberMemory();
  }
  state.SetLabel(scene.animators[0]->currentStateName());
}

void TwoEnemiesWalking(benchmark::State& state) { Run(state, nullptr, 1); }
void TwoEnemiesAttacking(benchmark::State& state) {
  // The attack holds its last pose after 1.4 s; the loop restarts it so it is sampled, not held.
  TwoFigures scene;
  if (scene.animators.size() != 2) {
    state.SkipWithError("the figures did not load");
    return;
  }
  int frames = 0;
  for (auto _ : state) {
    if (frames++ % 60 == 0)
      for (Animator* a : scene.animators) a->Play("Attack");
    for (Animator* a : scene.animators) a->OnFrame();
    benchmark::ClobberMemory();
  }
}

void SampleOneCurve(benchmark::State& state) {
  TwoFigures scene;
  if (scene.animators.size() != 2) {
    state.SkipWithError("the figures did not load");
    return;
  }
  const AnimGraph& g = scene.animators[0]->controller;
  const AnimClip& walk = *g.states[size_t(g.FindState("Walk"))].motion;
  const std::vector<AnimKey>* keys = nullptr;
  for (const AnimTrack& t : walk.tracks)
    if (t.path == "Body/LeftLeg") keys = &t.rotation;
  float t = 0;
  for (auto _ : state) {
    t += 0.0167f;
    if (t > walk.length) t -= walk.length;
    benchmark::DoNotOptimize(AnimClip::SampleRot(*keys, t));
  }
  state.SetLabel(std::to_string(keys->size()) + " keys");
}

BENCHMARK(TwoEnemiesWalking);
BENCHMARK(TwoEnemiesAttacking);
BENCHMARK(SampleOneCurve);

}  // namespace
