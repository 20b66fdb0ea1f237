/*
 * Fires a hook's bound calls in order, then its subscribed listeners. Targets and owners are
 * looked at just before their turn, so one destroyed earlier in the same firing is skipped.
 */
#include "platform/Events.h"

#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace dh {

void SceneHook::Subscribe(std::function<void()> fn, Component* owner) {
  listeners_.push_back({std::move(fn), Ref<Component>(owner), owner != nullptr});
}

void SceneHook::UnsubscribeAll() { listeners_.clear(); }

void SceneHook::Fire() {
  if (firing_) {
    Log::Error("a hook fired again while it was firing; the second firing is skipped" +
               (calls.empty() ? std::string() : " (first call: " + calls.front().label + ")"));
    return;
  }
  firing_ = true;
  // Walk copies: a call may change this hook, destroy its owner, load a scene or quit.
  auto callsCopy = calls;
  auto listenersCopy = listeners_;
  for (const Call& call : callsCopy) {
    SceneObject* go = call.target.get();
    if (!go) continue;  // target destroyed: skipped
    // A call without a method switches the object itself on or off; an argument that is not a bool
    // switches it off.
    if (!call.method) {
      go->SetActivated(std::holds_alternative<bool>(call.arg) && std::get<bool>(call.arg));
      continue;
    }
    Component* target = nullptr;
    for (const auto& c : go->components())
      if (call.component->isInstance(c.get())) {
        target = c.get();
        break;
      }
    if (!target) {
      Log::Error("hook call " + call.label + ": the component is gone");
      continue;
    }
    call.method->call(target, call.arg);
  }
  // The owner reads as null both when there was none and when it was destroyed; `owned` tells
  // these apart, so listeners without an owner still run.
  for (const Listener& l : listenersCopy)
    if (!l.owned || l.owner) l.fn();
  firing_ = false;
}

}  // namespace dh
