#pragma once
// Scene hooks and callback lists.
//
// SceneHook: a list of argument-less calls configured in the scene file ("when the lock opens,
// call Door.Open on House/Door1, then switch House/Lamp off"), fired by code with Fire().
// Callbacks may also be added in code. Firing walks a copy, so a callback may destroy objects,
// load a scene or quit (those take effect at the end of the frame). A hook fired while it is
// already firing is skipped with an error line. A call whose target is gone is skipped.
//
// Event<Args...>: a callback list subscribed to in code (the noise event, the respawn event).
// A subscriber tied to a component is skipped once that component is destroyed.
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/Handle.h"

namespace dh {

class SceneObject;
class Component;
class ClassInfo;
struct MethodInfo;

/// Argument of a method called from a hook or an animation event.
using Arg = std::variant<std::monostate, int32_t, float, bool, std::string>;

class SceneHook {
 public:
  /// One configured call. With no `component`, `method` is a built-in on the object itself
  /// ("SetActivated" with a bool argument).
  struct Call {
    Ref<SceneObject> target;
    const ClassInfo* component = nullptr;
    const MethodInfo* method = nullptr;  // null for the SetActivated built-in
    Arg arg;
    std::string label;  // "House/Door1 Door.Open", for log lines
  };

  std::vector<Call> calls;

  /// Adds a callback from code; it is skipped once `owner` is destroyed (when given).
  void Subscribe(std::function<void()> fn, Component* owner = nullptr);
  void UnsubscribeAll();
  /// Number of configured calls plus code listeners.
  size_t size() const { return calls.size() + listeners_.size(); }

  /// Fires every call in order.
  void Fire();

 private:
  struct Listener {
    std::function<void()> fn;
    Ref<Component> owner;
    bool owned = false;
  };
  std::vector<Listener> listeners_;
  bool firing_ = false;
};

template <class... Args>
class Event {
 public:
  /// Subscribes `fn`; when `owner` is given, the subscription lapses when it is destroyed.
  void Subscribe(std::function<void(Args...)> fn, Component* owner = nullptr) {
    subs_.push_back({std::move(fn), Ref<Component>(owner), owner != nullptr});
  }
  void UnsubscribeAll() { subs_.clear(); }
  size_t size() const { return subs_.size(); }

  /// Calls every live subscriber in subscription order, over a copy of the list.
  void Fire(Args... args) {
    auto copy = subs_;
    for (auto& s : copy)
      if (!s.owned || s.owner) s.fn(args...);
  }

 private:
  struct Sub {
    std::function<void(Args...)> fn;
    Ref<Component> owner;
    bool owned = false;
  };
  std::vector<Sub> subs_;
};

/// Wraps a callback for an asynchronous service: it does nothing once `owner` is gone.
///   service.Show(Guarded<bool>(this, [this](bool watched) { ... }));
template <class... Args, class F>
std::function<void(Args...)> Guarded(Component* owner, F fn) {
  Ref<Component> ref(owner);
  return [ref, fn = std::move(fn)](Args... a) {
    if (ref) fn(a...);
  };
}

}  // namespace dh
