// The one list of the game's component classes, in the order their bases need.
#include "GameRegistry.h"

#include "platform/Registry.h"

namespace dh {

void RegisterGameClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The game's components register here as they are written.
}

}  // namespace dh
