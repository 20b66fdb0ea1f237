#pragma once
namespace dh {
/// Registers KeyShortcut (once; safe to call again).
void RegisterScreenClasses();
/// A new run of the engine: forgets which key presses shortcuts have used.
void ResetKeyShortcuts();
}  // namespace dh
