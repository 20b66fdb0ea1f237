// KeyShortcut: a key that clicks a widget (platform/UI.h).
#include <map>

#include "engine/ui/UiClasses.h"
#include "platform/Clock.h"
#include "platform/UI.h"

namespace dh {

namespace {
// The frame in which each key last served a shortcut.
std::map<int32_t, long>& Served() {
  static std::map<int32_t, long> served;
  return served;
}
}  // namespace

void KeyShortcut::OnFrame() {
  if (!Keys::Pressed(key)) return;
  long frame = Clock::Frames();
  auto it = Served().find(key);
  if (it != Served().end() && it->second == frame) return;
  if (UI::Click(target.get())) Served()[key] = frame;
}

void KeyShortcut::Describe(ClassBuilder<KeyShortcut>& c) {
  c.Field("key", &KeyShortcut::key).Field("target", &KeyShortcut::target);
}

void ResetKeyShortcuts() { Served().clear(); }

}  // namespace dh
