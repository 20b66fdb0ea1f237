#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Routine TakeItem(Item* item) {
//     co_await Wait{0.2f};       // game time; stands still while paused
//     co_await WaitReal{3};  // real time; goes on while paused
//     co_await NextFrame{};                // the next frame's sequence phase
//     co_await Other();                    // runs Other() under the same owner, resumes when done
//     int n = co_await someAsyncOp;        // an AsyncOp<T> completed by a service
//   }
//   StartSequence(TakeItem(item));
//
// A sequence runs at once up to its first wait. It stops (its frame destroyed, locals with it)
// when its owner's object is destroyed or deactivated, or by StopSequence/StopAllSequences.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace dh {

class Component;

namespace detail {
struct RoutinePromise;
using RoutineHandle = std::coroutine_handle<RoutinePromise>;
}  // namespace detail

/// The return type of a timed sequence.
class Routine {
 public:
  using promise_type = detail::RoutinePromise;
  explicit Routine(detail::RoutineHandle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  /// Hands the coroutine frame over to the scheduler.
  detail::RoutineHandle Release() { return std::exchange(h_, {}); }

  // co_await a Routine: run it as a child under the same owner; suspends while it runs.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  bool await_suspend(detail::RoutineHandle parent);
  void await_resume() const noexcept {}

 private:
  detail::RoutineHandle h_;
};

namespace detail {
struct RoutinePromise {
  uint64_t id = 0;  // scheduler id, 0 until the sequence is handed to the scheduler
  Routine get_return_object() { return Routine(RoutineHandle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() { std::terminate(); }
};
}  // namespace detail

/// A running sequence, as returned by StartSequence. Awaitable: resumes when it ends.
struct Sequence {
  uint64_t id = 0;  // 0: none
  explicit operator bool() const { return id != 0; }
  bool await_ready() const noexcept { return id == 0; }
  bool await_suspend(detail::RoutineHandle parent) const;  // false when it has already ended
  void await_resume() const noexcept {}
};

/// Waits `seconds` of game time (stands still while the time scale is 0).
struct Wait {
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(detail::RoutineHandle h) const;
  void await_resume() const noexcept {}
};

/// Waits `seconds` of real time (goes on while the time scale is 0).
struct WaitReal {
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(detail::RoutineHandle h) const;
  void await_resume() const noexcept {}
};

/// Waits until the next frame's sequence phase.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(detail::RoutineHandle h) const;
  void await_resume() const noexcept {}
};

/// The sequences waiting for one event (an AsyncOp's completion); the scheduler resumes them.
class SequenceWaiters {
 public:
  void Add(detail::RoutineHandle h);
  /// Hands every waiter to the next sequence phase (a stopped one is skipped) and forgets them.
  void WakeAll();

 private:
  std::vector<uint64_t> ids_;  // scheduler ids of the waiting sequences
};

/// The result of an asynchronous operation (an HTTP request, an advert, a probe). A service
/// completes it once, on the main thread; sequences awaiting it resume in the next sequence
/// phase. Awaiting a completed one returns at once.
template <class T>
class AsyncOp {
 public:
  AsyncOp() : state_(std::make_shared<State>()) {}
  void Complete(T value) {
    if (state_->value) return;
    state_->value = std::move(value);
    state_->waiters.WakeAll();
  }
  bool done() const { return state_->value.has_value(); }
  const T& value() const { return *state_->value; }

  bool await_ready() const noexcept { return done(); }
  void await_suspend(detail::RoutineHandle h) const { state_->waiters.Add(h); }
  const T& await_resume() const { return *state_->value; }

 private:
  struct State {
    std::optional<T> value;
    SequenceWaiters waiters;
  };
  std::shared_ptr<State> state_;
};

}  // namespace dh
