// The Animator component: its run-time state made and ended with it, the lifecycle steps that
// start and stop it (its per-frame step is in StateMachine.cpp), and its registration (scene
// fields and the methods scene hooks may call).
#include "engine/anim/AnimClasses.h"
#include "engine/anim/AnimReading.h"
#include "engine/anim/AnimatorRun.h"

namespace dh {

Animator::Animator() : run_(std::make_unique<AnimatorRun>(*this)) {}

Animator::~Animator() = default;

void Animator::OnCreate() { run_->ResolveClips(); }

void Animator::OnActivated() {
  if (run_->restartOnActivate) Restart();
  run_->restartOnActivate = false;
}

void Animator::OnDeactivated() { run_->restartOnActivate = !keepStateWhenOff; }

void Animator::Describe(ClassBuilder<Animator>& c) {
  c.Field("controller", &Animator::controller)
      .Field("clips", &Animator::clips)
      .Field("speed", &Animator::speed)
      .Field("keepStateWhenOff", &Animator::keepStateWhenOff)
      .Method("SetTrigger", &Animator::SetTrigger)
      .Method("ResetTrigger", &Animator::ResetTrigger)
      .Method("SetBoolOn", &Animator::SetBoolOn)
      .Method("SetBoolOff", &Animator::SetBoolOff)
      .Method("Play", &Animator::Play)
      .Method("Restart", &Animator::Restart);
}

void RegisterAnimClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry::Register<Animator>("Animator");
}

}  // namespace dh
