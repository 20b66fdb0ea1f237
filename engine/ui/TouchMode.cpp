/*
 * Decides whether the on-screen touch controls show and words the key hint for a button. The
 * setting and the source of the last input are kept in two file-wide values, which their setters
 * only store; TouchControlsShown combines them at each call, so a change counts from the next
 * query.
 */
#include "engine/ui/TouchMode.h"

#include <cctype>

#include "platform/TouchControls.h"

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

std::string DefaultKeyHint(int key) {
  switch (key) {
    case 'e': return "Use";
    case 'c': return "Crouch";
    case 'q': return "Drop";
    case 'f': return "Shoot";
    case 'i': return "Get in";
    case 'o': return "Get out";
    case 'k': return "Start engine";
    case 'l': return "Climb";
    default: return "";
  }
}

std::string KeyName(int key) {
  if (key == 27) return "Esc";
  if (key == ' ') return "Space";
  // The bounds keep to printable ASCII, which std::toupper and the cast to char can take.
  if (key > 32 && key < 127) return std::string(1, char(std::toupper(key)));
  return "";
}

std::string KeyHintText(const TouchButton& button) {
  std::string key = KeyName(button.key);
  if (button.quiet || key.empty()) return "";
  std::string action = button.hint.empty() ? DefaultKeyHint(button.key) : button.hint;
  // A key without any action shows its name alone, such as "X".
  return action.empty() ? key : key + "  " + action;
}

}  // namespace dh::ui
