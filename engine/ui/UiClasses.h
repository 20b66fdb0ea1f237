#pragma once
namespace dh {
/// Registers the widget classes of platform/UI.h (once; safe to call again).
void RegisterUiClasses();
}  // namespace dh
