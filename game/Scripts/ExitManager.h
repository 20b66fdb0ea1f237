#pragma once
// An escape route: gathers the locks below it before the first frame and fires
// OnAllLocksUnlocked whenever a check finds every one of them open.
#include <vector>

#include "platform/Events.h"
#include "platform/Registry.h"
#include "platform/Script.h"

namespace dh {

class Lock;

class ExitManager : public Script {
 public:
  std::vector<Ref<Lock>> Locks;
  bool IsPlayerAbleToEscape = false;
  SceneHook OnAllLocksUnlocked;

  /// Checks the route's locks again (every lock of the route calls this when it opens).
  void CanEscape();

  void OnFirstFrame() override;

  static void Describe(ClassBuilder<ExitManager>& c);
};

}  // namespace dh
