// Scheduled methods (scheduled by name) and timed sequences (coroutines).
//
// [SECTION] index
//   scheduled methods  Schedule, Cancel, IsScheduled
//   sequences          start, resume, finish, stop; running what is due (RunDue)
//   awaitables         the out-of-line halves of platform/Routine.h's waits
//   Script             the component-side calls
#include <algorithm>

#include "engine/core/World.h"
#include "platform/Log.h"
#include "platform/Script.h"
#include "platform/Clock.h"

namespace dh {
namespace detail {

namespace {
// Creates the owner's record on first use, so a component that never schedules anything carries
// none. Callers that only look or remove use WorkIfAny and treat null as nothing to do.
ScheduledWork& WorkOf(Component* c) {
  auto& work = EngineAccess::State(*c).scheduled;
  if (!work) work = std::make_unique<ScheduledWork>();
  return *work;
}
ScheduledWork* WorkIfAny(const Component* c) { return EngineAccess::State(*c).scheduled.get(); }
}  // namespace

// ---- scheduled methods ----

void Scheduler::Schedule(Component* owner, const MethodInfo* m, double due, double period) {
  // A freed slot is reused before the table grows. The push_back may move the entries, so a
  // reference to one must not be held across a call that can schedule.
  uint32_t slot;
  if (!freeInvokes_.empty()) {
    slot = freeInvokes_.back();
    freeInvokes_.pop_back();
  } else {
    slot = static_cast<uint32_t>(invokes_.size());
    invokes_.push_back({});
  }
  InvokeEntry& e = invokes_[slot];
  e.owner = owner;
  e.method = m;
  e.due = due;
  e.period = period;
  e.live = true;
  // Tells this use of the slot from earlier ones, whose heap entries may still be queued.
  ++e.gen;
  ++invokeCount_;
  WorkOf(owner).invokes.push_back(slot);
  // The wake id packs the slot in the low 32 bits and the generation in the high 32: slot 3 at
  // generation 2 gives 2 * 4294967296 + 3 = 8589934595. RunDue unpacks it the same way.
  invokeHeap_.push({due, seq_++, uint64_t(slot) | (uint64_t(e.gen) << 32)});
}

// An empty name matches all of the owner's scheduled methods. The heap entry stays behind, since a
// heap cannot drop one from its middle; RunDue discards it when it surfaces.
void Scheduler::Cancel(Component* owner, std::string_view name) {
  ScheduledWork* work = WorkIfAny(owner);
  if (!work) return;
  auto& mine = work->invokes;
  for (auto it = mine.begin(); it != mine.end();) {
    InvokeEntry& e = invokes_[*it];
    if (e.live && (name.empty() || e.method->name == name)) {
      e.live = false;
      e.owner.reset();
      --invokeCount_;
      freeInvokes_.push_back(*it);
      it = mine.erase(it);
    } else {
      ++it;
    }
  }
}

bool Scheduler::IsScheduled(const Component* owner, std::string_view name) const {
  ScheduledWork* work = WorkIfAny(owner);
  if (!work) return false;
  for (uint32_t slot : work->invokes) {
    const InvokeEntry& e = invokes_[slot];
    if (e.live && (name.empty() || e.method->name == name)) return true;
  }
  return false;
}

// ---- sequences ----

uint64_t Scheduler::Register(Component* owner, RoutineHandle h) {
  uint64_t id = nextId_++;
  h.promise().id = id;
  RoutineState& s = routines_[id];
  s.h = h;
  s.owner = owner;
  WorkOf(owner).routines.push_back(id);
  return id;
}

// Runs the sequence up to its first wait before returning. The result is 0 when it already ended
// in that first stretch, so there is nothing left to stop or await.
uint64_t Scheduler::Start(Component* owner, RoutineHandle h) {
  uint64_t id = Register(owner, h);
  Resume(id);
  return Running(id) ? id : 0;
}

// The result goes back through await_suspend: true keeps the parent suspended, false lets it
// continue at once. The child gets the parent's owner, so StopAll on that component reaches both.
bool Scheduler::StartChild(RoutineHandle parent, RoutineHandle child) {
  auto it = routines_.find(parent.promise().id);
  if (it == routines_.end() || !it->second.owner) {
    // The awaiting side has already released the handle, so it must be destroyed here or its frame
    // leaks.
    child.destroy();
    return false;
  }
  uint64_t parentId = it->first;
  uint64_t id = Register(it->second.owner.get(), child);
  Resume(id);
  auto c = routines_.find(id);
  if (c == routines_.end()) return false;  // ended at once: the parent goes on
  c->second.waiters.push_back(parentId);
  return true;
}

// False means do not suspend. A sequence awaiting itself would never be woken, and one that has
// ended has nobody left to wake its waiters.
bool Scheduler::AwaitRunning(RoutineHandle parent, uint64_t id) {
  auto it = routines_.find(id);
  if (it == routines_.end() || id == parent.promise().id) return false;
  it->second.waiters.push_back(parent.promise().id);
  return true;
}

void Scheduler::WaitGame(RoutineHandle h, float s) { gameWaits_.push({Clock::GameTime() + std::max(0.0f, s), seq_++, h.promise().id}); }
void Scheduler::WaitReal(RoutineHandle h, float s) {
  realWaits_.push({Clock::RealTime() + std::max(0.0f, s), seq_++, h.promise().id});
}
void Scheduler::WaitFrame(RoutineHandle h) { nextFrame_.push_back(h.promise().id); }
void Scheduler::MakeReady(uint64_t id) { ready_.push_back(id); }

void Scheduler::Resume(uint64_t id) {
  auto it = routines_.find(id);
  if (it == routines_.end()) return;
  RoutineState& s = it->second;
  // Resuming a coroutine that is not suspended is undefined behaviour, so a nested call for a
  // sequence already on the stack does nothing.
  if (s.running) return;
  if (!s.owner) {  // owner gone without a stop (should not happen, but never resume then)
    EndRoutine(id);
    return;
  }
  s.running = true;
  RoutineHandle h = s.h;
  h.resume();
  // The map may have grown while it ran; look the state up again.
  auto again = routines_.find(id);
  if (again == routines_.end()) return;
  again->second.running = false;
  // Tested before done(), so a sequence stopped during its own run ends without passing through
  // Finish.
  if (again->second.stopRequested) EndRoutine(id);
  else if (h.done()) Finish(id);
}

// The waiters are moved out first because EndRoutine erases the state that holds them. They run
// after the frame is destroyed, and this is the one path that resumes them: ending by Stop drops
// the list.
void Scheduler::Finish(uint64_t id) {
  auto waiters = std::move(routines_[id].waiters);
  EndRoutine(id);
  for (uint64_t w : waiters) Resume(w);
}

void Scheduler::EndRoutine(uint64_t id) {
  auto it = routines_.find(id);
  if (it == routines_.end()) return;
  RoutineHandle h = it->second.h;
  if (Component* owner = it->second.owner.get())
    if (ScheduledWork* work = WorkIfAny(owner)) {
      auto& mine = work->routines;
      mine.erase(std::remove(mine.begin(), mine.end(), id), mine.end());
    }
  // Erased before the frame is destroyed, so a destructor of a local that calls back into the
  // scheduler no longer finds this id.
  routines_.erase(it);
  h.destroy();  // locals of the sequence die here
}

void Scheduler::Stop(uint64_t id) {
  auto it = routines_.find(id);
  if (it == routines_.end()) return;
  // A frame cannot be destroyed while its code is executing; Resume acts on the flag once control
  // comes back.
  if (it->second.running) it->second.stopRequested = true;  // stops at its next wait
  else EndRoutine(id);
}

void Scheduler::StopAll(Component* owner) {
  ScheduledWork* work = WorkIfAny(owner);
  if (!work || work->routines.empty()) return;
  auto ids = work->routines;  // copy: stopping edits the list
  for (uint64_t id : ids) Stop(id);
}

void Scheduler::RunDue(double game, double real) {
  // Scheduled methods due by now; ones scheduled while running wait for a later frame.
  uint64_t seqLimit = seq_;
  std::vector<TimedWake> later;
  while (!invokeHeap_.empty() && invokeHeap_.top().due <= game) {
    TimedWake w = invokeHeap_.top();
    invokeHeap_.pop();
    if (w.seq >= seqLimit) {
      later.push_back(w);
      continue;
    }
    uint32_t slot = uint32_t(w.id & 0xffffffffu);
    uint32_t gen = uint32_t(w.id >> 32);
    InvokeEntry& e = invokes_[slot];
    // Cancelled, or the slot was given out again: an entry queued at generation 5 is ignored once
    // the slot is at 6.
    if (!e.live || e.gen != gen) continue;
    Component* owner = e.owner.get();
    const MethodInfo* m = e.method;
    if (!owner) {
      e.live = false;
      --invokeCount_;
      freeInvokes_.push_back(slot);
      continue;
    }
    if (e.period > 0) {
      // Counts from the planned time, not from now, so late frames cause no drift. With due 1.0,
      // period 0.5 and game 2.2, the method runs once and due becomes 1.5; the new sequence number
      // puts that entry in `later`, so the next RunDue makes the next call.
      e.due += e.period;
      invokeHeap_.push({e.due, seq_++, w.id});
    } else {
      // The slot is released before the call, so the method can schedule itself again and
      // IsScheduled no longer counts this run.
      e.live = false;
      e.owner.reset();
      --invokeCount_;
      freeInvokes_.push_back(slot);
      if (ScheduledWork* work = WorkIfAny(owner)) {
        auto& mine = work->invokes;
        mine.erase(std::remove(mine.begin(), mine.end(), slot), mine.end());
      }
    }
    // The method may schedule, cancel or grow invokes_, so `e` must not be used from here on;
    // owner and m were copied out earlier.
    m->call(owner, Arg{});
  }
  for (auto& w : later) invokeHeap_.push(w);
  // Sequences; a wait begun while draining (a zero wait) resumes in a later frame.
  auto drain = [&](WakeHeap& heap, double t) {
    // Taken afresh for each heap; entries numbered from here on are held back, or a loop of zero
    // waits would never let the drain end.
    uint64_t limit = seq_;
    std::vector<TimedWake> deferred;
    while (!heap.empty() && heap.top().due <= t) {
      TimedWake w = heap.top();
      heap.pop();
      if (w.seq >= limit) deferred.push_back(w);
      else Resume(w.id);
    }
    for (auto& w : deferred) heap.push(w);
  };
  drain(gameWaits_, game);
  drain(realWaits_, real);
  // The list is taken whole, so a sequence that awaits NextFrame again in this loop joins the new
  // list for the next RunDue.
  auto frame = std::move(nextFrame_);
  nextFrame_.clear();
  for (uint64_t id : frame) Resume(id);
  // Repeats until nothing is ready, so sequences woken by the ones resumed here still run in this
  // pass.
  while (!ready_.empty()) {
    auto r = std::move(ready_);
    ready_.clear();
    for (uint64_t id : r) Resume(id);
  }
}

void Scheduler::Clear() {
  while (!routines_.empty()) EndRoutine(routines_.begin()->first);
  // The generations are lost with the entries, which is sound only because invokeHeap_ is emptied
  // too. nextId_ is not reset, so an old sequence id cannot match a new sequence.
  invokes_.assign(1, {});
  freeInvokes_.clear();
  invokeCount_ = 0;
  invokeHeap_ = {};
  gameWaits_ = {};
  realWaits_ = {};
  nextFrame_.clear();
  ready_.clear();
}

}  // namespace detail

// ---- the awaitables of platform/Routine.h ----

bool Routine::await_suspend(detail::RoutineHandle parent) { return detail::World().scheduler.StartChild(parent, Release()); }
bool Sequence::await_suspend(detail::RoutineHandle parent) const {
  return detail::World().scheduler.AwaitRunning(parent, id);
}
void Wait::await_suspend(detail::RoutineHandle h) const { detail::World().scheduler.WaitGame(h, seconds); }
void WaitReal::await_suspend(detail::RoutineHandle h) const { detail::World().scheduler.WaitReal(h, seconds); }
void NextFrame::await_suspend(detail::RoutineHandle h) const { detail::World().scheduler.WaitFrame(h); }

// Keeps the id rather than the handle: if the sequence ends before the wake, Resume finds no such
// id and does nothing.
void SequenceWaiters::Add(detail::RoutineHandle h) { ids_.push_back(h.promise().id); }
// Only queues the sequences; they continue when RunDue drains the ready list, not inside this
// call.
void SequenceWaiters::WakeAll() {
  if (auto* w = detail::WorldOrNull())
    for (uint64_t id : ids_) w->scheduler.MakeReady(id);
  ids_.clear();
}

// ---- Script ----

namespace {
const MethodInfo* LookUp(const Component* c, std::string_view method, const char* what) {
  const ClassInfo* cls = c->classInfo();
  const MethodInfo* m = cls ? cls->FindMethod(method) : nullptr;
  if (!m) {
    Log::Error(std::string(what) + ": '" + std::string(method) + "' is not a registered method of " +
               (cls ? cls->name : std::string("an unregistered class")) + " on '" + c->sceneObject()->path() + "'");
    return nullptr;
  }
  // RunDue calls scheduled methods with an empty Arg, so one that expects a value is refused here.
  if (m->arg != ArgKind::None) {
    Log::Error(std::string(what) + ": '" + std::string(method) + "' takes an argument and cannot be scheduled");
    return nullptr;
  }
  return m;
}
}  // namespace

void Script::Schedule(std::string_view method, float delay) {
  if (const MethodInfo* m = LookUp(this, method, "Schedule")) {
    auto& w = detail::World();
    // A period of 0 marks a single call; a negative delay counts as none.
    w.scheduler.Schedule(this, m, Clock::GameTime() + std::max(0.0f, delay), 0);
  }
}

void Script::ScheduleRepeating(std::string_view method, float delay, float period) {
  // Written as a negation so that NaN is refused as well. A period of 0 would otherwise be taken
  // for a single call.
  if (!(period > 0)) {
    Log::Error("ScheduleRepeating: the period of '" + std::string(method) + "' must be above 0");
    return;
  }
  if (const MethodInfo* m = LookUp(this, method, "ScheduleRepeating"))
    detail::World().scheduler.Schedule(this, m, Clock::GameTime() + std::max(0.0f, delay), period);
}

void Script::Unschedule(std::string_view method) { detail::World().scheduler.Cancel(this, method); }
void Script::Unschedule() { detail::World().scheduler.Cancel(this, {}); }
bool Script::IsScheduled(std::string_view method) const { return detail::World().scheduler.IsScheduled(this, method); }

Sequence Script::StartSequence(Routine routine) {
  detail::RoutineHandle h = routine.Release();
  if (!h) return {};
  if (!sceneObject() || !sceneObject()->activeInTree()) {
    Log::Error("a timed sequence cannot start on '" + (sceneObject() ? sceneObject()->path() : std::string("?")) +
               "': the object is inactive");
    // Release gave up the routine's ownership, so a refused start has to destroy the frame itself.
    h.destroy();
    return {};
  }
  return Sequence{detail::World().scheduler.Start(this, h)};
}

void Script::StopSequence(Sequence running) {
  if (running) detail::World().scheduler.Stop(running.id);
}
void Script::StopAllSequences() { detail::World().scheduler.StopAll(this); }

}  // namespace dh
