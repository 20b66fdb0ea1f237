#pragma once
namespace dh {
/// Registers every component class of the game (once; safe to call again).
void RegisterGameClasses();
}  // namespace dh
