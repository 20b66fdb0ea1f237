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

/// How the tools see the game's enemies: a figure knocked down.
FigureReaders GameFigureReaders();

/// The game's verdict on a play-through, as its course of days shows it.
struct GameVerdict {
  bool over = false;  // the game has decided
  bool won = false;   // ... the player escaped (else game over)
  int day = 0;        // on this day
  std::string said;   // the game's own words for it, as it logs them
};
GameVerdict ReadGameVerdict();

}  // namespace dh
