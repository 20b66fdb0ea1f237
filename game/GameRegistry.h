#pragma once
namespace dh {
/// Registers every component class of the game (once; safe to call again).
void RegisterGameClasses();
/// The game's start-up, once the first scene is open and before its first frame: the looks
/// stored in the shops are put on the live materials, whichever scene the run opens first.
void StartGame();
}  // namespace dh
