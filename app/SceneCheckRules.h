#pragma once
// What opens what in the game's scenes, for the scene checker (engine/setup/SceneCheck.h).
#include "engine/setup/SceneCheck.h"

namespace dh {

/// The rules for the game's classes: which components are gates, collectables, targets and
/// layout sets, and how each is read.
check::Rules GameCheckRules();

}  // namespace dh
