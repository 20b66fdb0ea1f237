/*
 * Registers the hook list and InvokeEvent by name, so that an animation event can pick a hook by
 * its zero-based position.
 */
#include "Scripts/AnimatorEventCaller.h"

namespace dh {

void AnimatorEventCaller::Describe(ClassBuilder<AnimatorEventCaller>& c) {
  c.Field("AnimationEvents", &AnimatorEventCaller::AnimationEvents).Method("InvokeEvent", &AnimatorEventCaller::InvokeEvent);
}

void AnimatorEventCaller::InvokeEvent(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= AnimationEvents.size()) return;
  AnimationEvents[static_cast<size_t>(index)].Fire();
}

}  // namespace dh
