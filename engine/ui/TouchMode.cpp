#include "engine/ui/TouchMode.h"

namespace dh::ui {

namespace {
TouchControlsMode g_mode = TouchControlsMode::Auto;
bool g_touch = false;
}  // namespace

void SetTouchControlsMode(TouchControlsMode mode) { g_mode = mode; }
TouchControlsMode GetTouchControlsMode() { return g_mode; }
void NoteInputFromTouch(bool touch) { g_touch = touch; }
bool LastInputFromTouch() { return g_touch; }

bool TouchControlsShown() {
  switch (g_mode) {
    case TouchControlsMode::Always: return true;
    case TouchControlsMode::Never: return false;
    case TouchControlsMode::Auto: break;
  }
  return g_touch;
}

}  // namespace dh::ui
