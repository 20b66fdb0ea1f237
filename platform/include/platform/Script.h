#pragma once
// Base of the game's scripted components: a Component with methods scheduled by name
// (on game time) and timed sequences (coroutines) owned by it.
#include <string_view>

#include "platform/Routine.h"
#include "platform/Scene.h"

namespace dh {

class Script : public Component {
 public:
  /// Runs the registered public method `method` (no argument) after `delaySeconds` of game
  /// time. An unregistered name is logged and ignored. Dies with the object.
  void Schedule(std::string_view method, float delaySeconds);
  /// As Schedule, then again every `periodSeconds`. [Limit: period > 0]
  void ScheduleRepeating(std::string_view method, float delaySeconds, float periodSeconds);
  /// Cancels every pending run of `method` on this component.
  void Unschedule(std::string_view method);
  /// Cancels every pending scheduled method on this component.
  void Unschedule();
  bool IsScheduled(std::string_view method) const;

  /// Starts a timed sequence owned by this component; it runs at once up to its first wait.
  /// Returns none (and does not run it) when the object is inactive.
  Sequence StartSequence(Routine routine);
  void StopSequence(Sequence running);
  void StopAllSequences();
};

/// Free-standing forms, as the game's code reads best in places.
inline void Schedule(Script* self, std::string_view method, float delay) { self->Schedule(method, delay); }
inline void Unschedule(Script* self, std::string_view method) { self->Unschedule(method); }

}  // namespace dh
