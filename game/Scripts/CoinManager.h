#pragma once
// The coin bags of the game scene: draws this play-through's coin layout and its special bag,
// runs the reward panel (claim, a rewarded video for double, a special bag's video for four
// times), freezes the game while the panel is open and closes it three real seconds after a
// reward. The balance is Variables::Money, stored under "Money" after every change.
#include <cstdint>
#include <vector>

#include "Scripts/Coin.h"
#include "Scripts/GetCoinPanel.h"
#include "platform/Registry.h"
#include "platform/Script.h"

namespace dh {

class CoinManager : public Script {
 public:
  int32_t index = 0;                 // the active coin layout, 0 to 3
  std::vector<Ref<Coin>> coins;      // every bag of the scene, of every layout
  Ref<Coin> currentcoin;             // the bag whose panel is open or was opened last
  Ref<GetCoinPanel> CoinPanelGetter; // the reward panel
  float waittime = 0;                // s of real time left in the closing countdown
  bool invokeClosing = false;        // the closing countdown runs
  int32_t Amount = 0;                // the base reward of a bag (from the difficulty)

  /// Opens the panel for `coin` and stops time.
  void ShowCoinGettingUI(Coin* coin);
  void claim();
  /// Plays a rewarded video for the open bag (double, or four times for a special bag).
  void showrewardedvideo();
  void CompleteMethod(bool complet);
  /// Pays `value` for the open bag: balance and store, the bag leaves, the countdown starts.
  /// With no bag's panel open, or a bag that has paid, nothing is added (and the log says why).
  void updatemoney(int32_t value);
  void closePanel();
  void PauseGame();
  void UnPauseGame();

  /// `balance + value`, held within the 32-bit range instead of wrapping round.
  static int32_t AddCoins(int32_t balance, int32_t value);
  /// The base reward of a bag at a difficulty level: 10, 50, else 100.
  static int32_t AmountFor(int32_t difficulty);

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<CoinManager>& c);

 private:
  void ChooseSpecialBag();
  /// True when the bag in `currentcoin` has its panel open and has not paid; else logs why not.
  bool OpenBagCanPay() const;
};

}  // namespace dh
