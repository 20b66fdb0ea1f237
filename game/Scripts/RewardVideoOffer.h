#pragma once
// The main menu's offer of 500 coins for a rewarded video. Until a video is available the offer
// stays hidden and is checked again every 10 seconds; once shown it stays for as long as the
// menu is open. A video started here pays when it is watched to the end, even if the menu has
// gone by then.
//
// Without the internet the offer stays in view, greyed with its "needs a connection" notice (its
// button's NeedsConnection), and is checked again at once whenever the connection comes or goes.
#include "platform/Registry.h"
#include "platform/Script.h"
#include "platform/UI.h"

namespace dh {

class RewardVideoOffer : public Script {
 public:
  static constexpr int kReward = 500;  // coins per completed video
  static constexpr float kRecheckSeconds = 10;

  Ref<Button> RewardVideoBtn;
  Ref<SceneObject> WatchVideoPanel;  // the object that shows the offer

  /// Shows the offer when a video is available; otherwise hides it and checks again later.
  void checkReward();
  void WatchRewardVideo();
  /// Pays for a video watched to the end. It touches only the balance and its stored value, so
  /// it pays whether or not the menu is still open when the video ends.
  static void CompleteMethode(bool completed);

  void OnFirstFrame() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<RewardVideoOffer>& c);

 private:
  bool wasOffline_ = false;  // the connection state of the last check
};

}  // namespace dh
