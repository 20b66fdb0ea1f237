#pragma once
// Everything the player can act on by looking at it and pressing the interact key.
#include <string>

#include "platform/Script.h"
#include "platform/Registry.h"

namespace dh {

class Interactable : public Script {
 public:
  /// Performs the object's action (the interact key while the player's ray has this target).
  virtual void Interact() = 0;
  /// Announces the object when the player's ray first lands on it; changes no game state.
  virtual void CanInteract() = 0;
  /// What the interact key would do to it now, in a word or two for the key's hint ("Open",
  /// "Take", "Get out"); "" when the key would do nothing.
  virtual std::string ActionWord() const { return "Use"; }

  static void Describe(ClassBuilder<Interactable>& c);
};

}  // namespace dh
