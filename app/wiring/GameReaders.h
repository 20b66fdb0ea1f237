#pragma once
// How the tools read the game's components: what a lock needs and what opens it, an item's kind
// and layout, where one stands to get into a hiding place. The types and the house's names are
// data (scenes/rules/NAME.json); these readers are the code that knows the game's classes.
#include "check/RulesFile.h"
#include "wiring/LiveSenses.h"

namespace dh {

/// The checker's readers of the game's classes, by type name.
check::Readers GameReaders();
/// The bot's readers of the game's hiding places.
HidingReaders GameHidingReaders();

}  // namespace dh
