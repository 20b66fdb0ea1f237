// The animator's parameters: values set from the controller's defaults, read and set by name.
// A name the controller lacks, or one of another type, is logged once and otherwise ignored.
#include <algorithm>

#include "engine/anim/AnimReading.h"
#include "engine/anim/AnimatorRun.h"
#include "platform/Log.h"

namespace dh {

// Called lazily by whatever needs the values, so parameters can be set before the first frame.
// Each entry of `values` belongs to the parameter at the same index in the controller.
void AnimatorRun::EnsureReady() {
  const AnimGraph& controller = self.controller;
  // A controller replaced in code since the last start gets a fresh start too.
  if (ready && values.size() == controller.parameters.size() && state < int32_t(controller.states.size()) &&
      (state >= 0 || controller.states.empty()))
    return;
  ready = true;
  values.assign(controller.parameters.size(), Value{});
  for (size_t i = 0; i < values.size(); ++i) {
    const AnimParam& p = controller.parameters[i];
    values[i] = {p.defaultFloat, p.defaultInt, p.defaultBool};
  }
  // An out-of-range default is pulled to the nearest state (5 with three states gives 2). -1
  // stands for a controller without states.
  state = controller.states.empty() ? -1 : std::clamp(controller.defaultState, 0, int32_t(controller.states.size()) - 1);
  time = 0;
  resolved = false;
}

// `name` is the key that silences repeats: a second fault under the same name is not logged, even
// when its message differs.
void AnimatorRun::Warn(std::string_view name, const std::string& message) {
  if (std::find(warned.begin(), warned.end(), name) != warned.end()) return;
  warned.emplace_back(name);
  Log::Error("Animator on '" + self.sceneObject()->path() + "': " + message);
}

// Returns null after logging when the name or type does not match. The pointer leads into
// `values`, so use it at once and don't keep it across a restart that reassigns them.
AnimatorRun::Value* AnimatorRun::Param(std::string_view name, AnimParamType type) {
  EnsureReady();
  int32_t i = self.controller.FindParameter(name);
  if (i < 0) {
    Warn(name, "no parameter named '" + std::string(name) + "'");
    return nullptr;
  }
  AnimParamType actual = self.controller.parameters[size_t(i)].type;
  // A trigger reads as a bool.
  bool fits = actual == type || (type == AnimParamType::Bool && actual == AnimParamType::Trigger);
  if (!fits) {
    Warn(name, "parameter '" + std::string(name) + "' is a " + TypeName(actual) + ", not a " + TypeName(type));
    return nullptr;
  }
  return &values[size_t(i)];
}

void Animator::SetFloat(std::string_view name, float value) {
  if (AnimatorRun::Value* v = run_->Param(name, AnimParamType::Float)) v->f = value;
}
void Animator::SetInteger(std::string_view name, int32_t value) {
  if (AnimatorRun::Value* v = run_->Param(name, AnimParamType::Int)) v->i = value;
}
// The trigger test has to come before Param, which accepts a trigger where a bool is asked for.
// Without it SetBool could set or clear triggers.
void Animator::SetBool(std::string_view name, bool value) {
  int32_t i = controller.FindParameter(name);
  if (i >= 0 && controller.parameters[size_t(i)].type == AnimParamType::Trigger) {
    run_->Warn(name, "parameter '" + std::string(name) + "' is a trigger; use SetTrigger");
    return;
  }
  if (AnimatorRun::Value* v = run_->Param(name, AnimParamType::Bool)) v->b = value;
}
// The trigger stays set until something clears it, so setting it twice before it is used has the
// effect of setting it once.
void Animator::SetTrigger(const std::string& name) {
  if (AnimatorRun::Value* v = run_->Param(name, AnimParamType::Trigger)) v->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
  if (AnimatorRun::Value* v = run_->Param(name, AnimParamType::Trigger)) v->b = false;
}
// A missing or mistyped parameter reads as 0, after the one log line from Param.
float Animator::GetFloat(std::string_view name) const {
  const AnimatorRun::Value* v = run_->Param(name, AnimParamType::Float);
  return v ? v->f : 0.0f;
}
int32_t Animator::GetInteger(std::string_view name) const {
  const AnimatorRun::Value* v = run_->Param(name, AnimParamType::Int);
  return v ? v->i : 0;
}
bool Animator::GetBool(std::string_view name) const {
  const AnimatorRun::Value* v = run_->Param(name, AnimParamType::Bool);
  return v && v->b;
}
// Asks the controller directly and ignores the type, so it can be used to probe for a name without
// logging anything.
bool Animator::HasParameter(std::string_view name) const { return controller.FindParameter(name) >= 0; }

}  // namespace dh
