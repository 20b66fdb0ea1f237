/*
 * Hands each lock of a route a reference to its manager, so that a lock can ask for a check, which
 * goes through the whole list afresh.
 */
#include "Scripts/ExitManager.h"

#include "Scripts/Lock.h"
#include "platform/Log.h"

namespace dh {

void ExitManager::OnFirstFrame() {
  for (Lock* lock : FindAllBelow<Lock>()) {
    lock->Exitmanager = this;
    Locks.push_back(lock);
  }
}

void ExitManager::CanEscape() {
  // A route without locks counts as not clear; starting from true would fire the hook with nothing
  // tested.
  bool all = !Locks.empty();
  for (const Ref<Lock>& lock : Locks)
    if (!lock || !lock->IsUnLocked) {
      all = false;
      break;
    }
  IsPlayerAbleToEscape = all;
  if (!all) return;
  Log::Info("escape route '" + sceneObject()->path() + "' is clear");
  OnAllLocksUnlocked.Fire();
}

void ExitManager::Describe(ClassBuilder<ExitManager>& c) {
  c.Field("Locks", &ExitManager::Locks)
      .Field("OnAllLocksUnlocked", &ExitManager::OnAllLocksUnlocked)
      .Method("CanEscape", &ExitManager::CanEscape);
}

}  // namespace dh
