#pragma once
// What opens what in the game's scenes, for the scene checker (engine/setup/SceneCheck.h).
#include "engine/setup/Bot.h"
#include "engine/setup/SceneCheck.h"

namespace dh {

/// The rules for the game's classes: which components are gates, collectables, targets and
/// layout sets, and how each is read.
check::Rules GameCheckRules();

/// The bot's rules: the checker's, the two escapes, and what a player reads off the screen.
BotRules GameBotRules();

/// Plays the item layout `layout` (0, 1 or 2) instead of the game manager's draw; called once
/// the game scene is open, before its first frame.
void ChooseItemLayout(int layout);

}  // namespace dh
