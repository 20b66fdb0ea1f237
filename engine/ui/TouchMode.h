#pragma once
// Whether the on-screen touch controls (TouchButton, Joystick) show on a desktop. They show when
// the last input came from a touch screen, or always, or never, as the player's setting says.
// Where they do not show, the window draws a key hint in their place ("E  Take") and they take
// no pointer; the game still shows and hides them as before (the hint follows the button).
#include <cstdint>
#include <string>

namespace dh {
class TouchButton;
}

namespace dh::ui {

enum class TouchControlsMode : int32_t { Auto = 0, Always = 1, Never = 2 };

void SetTouchControlsMode(TouchControlsMode mode);
TouchControlsMode GetTouchControlsMode();
/// The window reports where the last input came from: a finger (true) or keys, mouse buttons
/// or a gamepad (false). Starts as false: a desktop is played with keys until touched.
void NoteInputFromTouch(bool touch);
bool LastInputFromTouch();
/// The touch controls show now (mode and last input together).
bool TouchControlsShown();

/// What a touch button's key does, for its key hint when the button sets none: "Use" for E,
/// "Crouch" for C, "Drop" for Q, "Shoot" for F, "Get in" for I, "Get out" for O, "Start engine"
/// for K, "Climb" for L; "" for other keys.
std::string DefaultKeyHint(int key);
/// The key as printed on a key cap: "E", "Esc"; "" for codes without a name.
std::string KeyName(int key);
/// The key hint drawn in a hidden button's place: the key's name, two spaces, what it does
/// ("E  Open", "C  Stand up"); "" when the button is quiet or its key has no name.
std::string KeyHintText(const TouchButton& button);

}  // namespace dh::ui
