#pragma once
// Engine-internal state of the live world: object ownership, dispatch lists, lifecycle
// propagation, the destruction queue, time and the scheduler. Not for game code.
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineAccess.h"
#include "platform/Events.h"
#include "platform/Registry.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace dh::detail {

/// A list of components called every frame; removal leaves a hole that is compacted later,
/// so the list can change while it is walked.
class DispatchList {
 public:
  explicit DispatchList(FrameList list) : list_(list) {}
  void Add(Component* c);
  void Remove(Component* c);
  template <class F> void Run(F&& call);
  size_t size() const { return items_.size() - holes_; }

 private:
  void Compact();
  FrameList list_;  // which of the component's list places this list keeps
  std::vector<Component*> items_;
  size_t holes_ = 0;
  int walking_ = 0;
};

// ---- scheduler ----
struct InvokeEntry {
  Ref<Component> owner;
  const MethodInfo* method = nullptr;
  double due = 0;
  double period = 0;  // > 0: repeating
  uint32_t gen = 0;
  bool live = false;
};

struct RoutineState {
  RoutineHandle h;
  Ref<Component> owner;
  std::vector<uint64_t> waiters;  // sequences awaiting this one
  bool running = false;
  bool stopRequested = false;
};

struct TimedWake {
  double due;
  uint64_t seq;
  uint64_t id;  // invoke: slot | gen << 32; routine: id
  bool operator>(const TimedWake& o) const { return due != o.due ? due > o.due : seq > o.seq; }
};
using WakeHeap = std::priority_queue<TimedWake, std::vector<TimedWake>, std::greater<TimedWake>>;

class Scheduler {
 public:
  // scheduled methods
  void Schedule(Component* owner, const MethodInfo* m, double due, double period);
  void Cancel(Component* owner, std::string_view name);  // empty name: all
  bool IsScheduled(const Component* owner, std::string_view name) const;
  // sequences
  uint64_t Start(Component* owner, RoutineHandle h);  // 0 when it ended at once
  bool StartChild(RoutineHandle parent, RoutineHandle child);
  bool AwaitRunning(RoutineHandle parent, uint64_t id);
  void WaitGame(RoutineHandle h, float s);
  void WaitReal(RoutineHandle h, float s);
  void WaitFrame(RoutineHandle h);
  void MakeReady(uint64_t id);
  void Stop(uint64_t id);
  void StopAll(Component* owner);
  bool Running(uint64_t id) const { return routines_.count(id) != 0; }

  /// Runs what is due at game time `game` and real time `real`.
  void RunDue(double game, double real);
  void Clear();
  size_t pendingInvokes() const { return invokeCount_; }
  size_t runningRoutines() const { return routines_.size(); }

 private:
  uint64_t Register(Component* owner, RoutineHandle h);
  void Resume(uint64_t id);
  void Finish(uint64_t id);
  void EndRoutine(uint64_t id);

  std::vector<InvokeEntry> invokes_{1};  // slot 0 unused
  std::vector<uint32_t> freeInvokes_;
  size_t invokeCount_ = 0;
  WakeHeap invokeHeap_;
  std::unordered_map<uint64_t, RoutineState> routines_;
  WakeHeap gameWaits_, realWaits_;
  std::vector<uint64_t> nextFrame_, ready_;
  uint64_t nextId_ = 1;
  uint64_t seq_ = 0;
};

class WorldImpl {
 public:
  WorldImpl();
  ~WorldImpl();

  // ownership
  SceneObject* Adopt(std::unique_ptr<SceneObject> go);  // takes ownership of one object
  /// Makes a subtree part of the live scene, at the root or under `parent` (no lifecycle yet).
  void Link(SceneObject* root, Transform* parent);
  /// Link, then wake what is active.
  void AttachToWorld(SceneObject* root, Transform* parent);

  // Raw construction for the loader and Spawn (no lifecycle calls).
  static void LinkChild(SceneObject* parent, SceneObject* child);
  static Component* AttachRaw(SceneObject* go, std::unique_ptr<Component> c, const ClassInfo* cls);
  static void SetActiveOwnRaw(SceneObject* go, bool on) { EngineAccess::SetActiveOwn(*go, on); }
  static void SetEnabledRaw(Component* c, bool on) { EngineAccess::SetEnabledFlag(*c, on); }
  static void MarkTemplate(SceneObject* go) { EngineAccess::MarkTemplate(*go); }
  static bool IsPersistent(const SceneObject* go) { return go->persistent(); }
  std::unique_ptr<SceneObject> Release(SceneObject* go);

  // lifecycle
  void RefreshActive(SceneObject* go);
  void WakeComponent(Component* c);  // OnCreate (once) and OnActivated when the object is active
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void QueueDestroy(SceneObject* go);
  void QueueDestroy(Component* c);
  void ProcessDestroyQueue();
  void DestroyNow(SceneObject* go);
  void ProcessStarts();
  void RunFixed();
  void RunUpdate();
  void RunLate();
  void QuitAll();
  void DestroyScene(bool keepPersistent);

  /// Live scene roots in order. While a batch of removals runs, a removed root leaves a null
  /// hole (walks skip them); the holes close when the batch is done.
  std::vector<SceneObject*> roots;
  size_t rootHoles = 0;
  size_t rootHint = 0;  // just after the last root taken out: removals mostly come in list order
  void DropRoot(SceneObject* go);
  void CloseRootHoles();
  std::vector<SceneObject*> templates;  // template roots of the current scene
  std::unordered_map<SceneObject*, std::unique_ptr<SceneObject>> owned;  // every object, live or template

  Scheduler scheduler;
  DispatchList updates{kFrameSteps};
  DispatchList fixeds{kFixedSteps};
  DispatchList lates{kLateSteps};
  std::vector<Ref<Component>> startQueue;
  std::vector<Ref<SceneObject>> destroyObjects;
  std::vector<Ref<Component>> destroyComponents;

  // time
  double gameTime = 0, fixedTime = 0, realTime = 0, accumulator = 0;
  float dt = 0, unscaledDt = 0, clockScale = 1;
  long frame = 0;
  bool inFixed = false;

  // scenes and quitting
  std::string sceneName;
  std::string pendingScene;
  bool unloading = false;  // the current scene is being destroyed for a load
  bool quitRequested = false;
  bool quitting = false;
  std::string root;
  std::shared_ptr<const void> sceneSettings;  // the scene file's "settings" (a JSON value)
};

WorldImpl& World();
WorldImpl* WorldOrNull();
void SetWorld(WorldImpl* w);

/// Depth-first walk of a subtree, parents before children.
void ForEachInSubtree(SceneObject* go, const std::function<void(SceneObject*)>& f);
/// Every live object of the scene in that order (active ones only unless includeInactive).
std::vector<SceneObject*> AllLiveObjects(bool includeInactive);

}  // namespace dh::detail
