// The animator's state machine: the state being played, its clock on game time, the transitions
// between states (with their blends) and the events the clock passes.
#include <algorithm>
#include <cmath>

#include "engine/anim/AnimatorRun.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace dh {

// Plays one state at a time. Each frame OnFrame runs Step, which resolves the clips if needed,
// takes at most one transition, moves the clock while firing the events it passes, and then writes
// the pose. The counter `entered` goes up whenever a state is entered, even the same one again,
// which is how Advance and WritePose notice a change that the state index alone would not show.
int32_t Animator::currentState() const {
  run_->EnsureReady();
  return run_->state;
}

const std::string& Animator::currentStateName() const {
  static const std::string none;
  int32_t s = currentState();
  return s < 0 ? none : controller.states[size_t(s)].name;
}

bool Animator::IsInState(std::string_view name) const { return currentState() >= 0 && currentStateName() == name; }

float Animator::stateTime() const {
  run_->EnsureReady();
  return float(run_->time);
}

// Not wrapped for loops: 3 s into a looping state of 2 s gives 1.5.
float Animator::progress() const {
  int32_t s = currentState();
  return s < 0 ? 0.0f : float(run_->time / controller.states[size_t(s)].length);
}

// Playing the current state starts it again from 0, and the switch has no blend. An unknown name
// is logged and changes nothing.
void Animator::Play(const std::string& name) {
  run_->EnsureReady();
  int32_t s = controller.FindState(name);
  if (s < 0) {
    Log::Error("Animator on '" + sceneObject()->path() + "': Play: no state named '" + name + "'");
    return;
  }
  run_->Enter(s);
}

void Animator::Restart() {
  run_->ready = false;
  run_->EnsureReady();
  ++run_->entered;
}

void AnimatorRun::ResolveClips() {
  EnsureReady();
  if (resolved) return;
  resolved = true;
  events.assign(self.controller.states.size(), {});
  for (size_t i = 0; i < self.controller.states.size(); ++i) {
    AnimState& st = self.controller.states[i];
    // A clip already read from a file wins over one of the same name in the animator's list.
    if (!st.motion)
      if (const auto* c = self.clips.Find(st.clip)) st.motion = *c;
    if (st.motion && !st.lengthGiven) st.length = st.motion->length;
    std::vector<ClipEvent>& ev = events[i];
    ev = st.events;
    if (st.motion) ev.insert(ev.end(), st.motion->events.begin(), st.motion->events.end());
    // Advance fires events in list order, hence the sort. Being stable, it keeps the state's own
    // events ahead of the clip's at equal times.
    std::stable_sort(ev.begin(), ev.end(), [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  }
  // A count that `entered` does not reach in practice, so the next WritePose binds the clip
  // afresh.
  boundEntered = ~uint64_t(0);
}

void Animator::OnFrame() { run_->Step(); }

void AnimatorRun::Step() {
  ResolveClips();
  if (state < 0) return;
  // A negative speed counts as 0, so the clock never runs backwards.
  double dt = double(Clock::FrameTime()) * std::max(0.0f, self.speed);
  if (dt <= 0) return;  // time stands still: no transitions, no events, no motion
  TryTransitions();
  // The state is looked up after the transition, so the frame's time goes to the new state at its
  // own speed.
  Advance(dt * self.controller.states[size_t(state)].speed);
  // An event handler may have changed any of this during Advance, so it is tested again.
  if (ready && resolved && state >= 0 && self.sceneObject()->activeInTree()) WritePose();
}

void AnimatorRun::Enter(int32_t next) {
  state = next;
  time = 0;
  ++entered;
  // TryTransitions sets its blend after calling Enter; set before, it would be lost here.
  pendingBlend = 0;
}

bool AnimatorRun::Holds(const AnimCondition& c) const {
  const AnimParam& p = self.controller.parameters[size_t(c.parameter)];
  const Value& v = values[size_t(c.parameter)];
  switch (p.type) {
    case AnimParamType::Trigger: return v.b;
    case AnimParamType::Bool: return v.b == (c.threshold != 0);
    case AnimParamType::Int:
      switch (c.mode) {
        case AnimCondition::Mode::Equals: return float(v.i) == c.threshold;
        case AnimCondition::Mode::NotEquals: return float(v.i) != c.threshold;
        case AnimCondition::Mode::Greater: return float(v.i) > c.threshold;
        case AnimCondition::Mode::Less: return float(v.i) < c.threshold;
        default: return false;
      }
    case AnimParamType::Float:
      return c.mode == AnimCondition::Mode::Greater ? v.f > c.threshold
             : c.mode == AnimCondition::Mode::Less  ? v.f < c.threshold
                                                    : false;
  }
  return false;
}

bool AnimatorRun::TryTransitions() {
  const AnimGraph& controller = self.controller;
  // "any" transitions first, then the current state's own, each in file order.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimTransition& t : controller.transitions) {
      bool any = t.from == AnimTransition::kFromAnyState;
      if (pass == 0 ? !any : t.from != state) continue;
      // Without this, an "any" transition whose conditions stay true would restart its own target
      // every frame.
      if (any && t.to == state && !t.canReenter) continue;
      if (t.waitsForExit && self.progress() < t.exitTime) continue;
      bool ok = true;
      for (const AnimCondition& c : t.conditions) ok = ok && Holds(c);
      if (!ok) continue;
      // Triggers are cleared only once the whole transition is accepted, so one that is set stays
      // set while other conditions or the exit time hold it back.
      for (const AnimCondition& c : t.conditions)
        if (controller.parameters[size_t(c.parameter)].type == AnimParamType::Trigger)
          values[size_t(c.parameter)].b = false;  // used up
      Enter(t.to);
      pendingBlend = t.blend;
      return true;
    }
  }
  return false;
}

// Fires the events in [from, to), so one lying exactly on a frame's end waits for the next frame
// and is not fired twice. In a loop of 1 s going from 0.9 to 1.2, an event at 0.1 is skipped in
// pass 0 and fires in pass 1, at 1.1.
void AnimatorRun::Advance(double dt) {
  const AnimState& s = self.controller.states[size_t(state)];
  const std::vector<ClipEvent>& stateEvents = events[size_t(state)];
  double from = time, to = time + dt;
  uint64_t enteredBefore = entered;
  if (!stateEvents.empty()) {
    double len = s.length;
    // Passes of the clip that [from, to) touches; a state that does not loop has one.
    double firstPass = s.loop ? std::floor(from / len) : 0;
    double lastPass = s.loop ? std::floor(to / len) : 0;
    constexpr double kMaxPasses = 1000;  // a very short loop in a long frame
    // Drops the events of the earliest passes; the clock still moves by the full step.
    if (lastPass - firstPass > kMaxPasses) firstPass = lastPass - kMaxPasses;
    for (double pass = firstPass; pass <= lastPass; ++pass) {
      for (const ClipEvent& e : stateEvents) {
        double at = pass * len + e.time;
        if (at < from || at >= to) continue;
        Fire(s, e);
        // Returning here skips the assignment below, which would overwrite the 0 that Enter gave
        // the new state's clock.
        if (entered != enteredBefore || !ready || !self.sceneObject()->activeInTree()) return;  // the event moved us on
      }
    }
  }
  time = to;
}

}  // namespace dh
