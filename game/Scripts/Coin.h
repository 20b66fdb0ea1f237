#pragma once
// A bag of coins hidden in the house. Using it opens the reward panel of its manager; only the
// bags of the coin layout drawn for this play-through stay in the world.
#include <cstdint>

#include "Scripts/Interactable.h"
#include "platform/Registry.h"

namespace dh {

class CoinManager;

class Coin : public Interactable {
 public:
  int32_t combination = 0;   // the coin layout (0 to 3) this bag belongs to
  Ref<CoinManager> Manager;  // set by the manager when the scene starts
  bool RequireAd = false;    // a special bag: pays only after a rewarded video, four times over

  /// Opens the reward panel for this bag and plays the pick-up sound.
  void Interact() override;
  /// Shows the interaction icon and the prompt "A bag of Coins".
  void CanInteract() override;
  std::string ActionWord() const override { return "Take"; }

  /// True once this bag has paid its reward (it never pays again).
  bool paid() const { return paid_; }
  void MarkPaid() { paid_ = true; }

  static void Describe(ClassBuilder<Coin>& c);

 private:
  bool paid_ = false;
};

}  // namespace dh
