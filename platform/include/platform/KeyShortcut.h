#pragma once
// A keyboard shortcut for a widget: when its key goes down, the widget is clicked as if the
// player had pressed it on screen (UI::Click: its Button, Toggle or TouchButton), provided the
// widget is shown and interactable. Escape pausing the game is a shortcut on the pause button:
//   {"type": "KeyShortcut", "key": 27, "target": {"ref": "Canvas/PauseBtn"}}
// and another on the resume button un-pauses. A key press serves one shortcut only: the first
// one (in frame order) whose widget takes the click, so a shortcut that shows another one's
// widget does not set that one off in the same frame.
#include <cstdint>

#include "platform/TouchControls.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace dh {

class KeyShortcut : public Component {
 public:
  int32_t key = Keys::Escape;  // lower-case ASCII code (27: Escape)
  Ref<SceneObject> target;      // the widget clicked

  void OnFrame() override;  // runs while the time scale is 0 as well
  static void Describe(ClassBuilder<KeyShortcut>& c);
};

}  // namespace dh
