#pragma once
namespace dh {
/// Registers the widget classes of platform/UI.h, KeyShortcut among them (once; safe to call
/// again).
void RegisterUiClasses();
/// A new run of the engine: forgets which key presses shortcuts have used.
void ResetKeyShortcuts();
}  // namespace dh
