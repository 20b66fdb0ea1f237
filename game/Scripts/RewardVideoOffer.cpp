/*
 * Polls for a video and pays for a watched one. checkReward schedules itself again while no video
 * is available and stops once one is, so the offer is then left showing. A click goes through
 * WatchRewardVideo to CompleteMethode, which adds the coins and stores the balance.
 */
#include "Scripts/RewardVideoOffer.h"

#include "Scripts/CoinManager.h"
#include "Scripts/PersistedKeys.h"
#include "Scripts/Variables.h"
#include "platform/Ads.h"

namespace dh {

void RewardVideoOffer::Describe(ClassBuilder<RewardVideoOffer>& c) {
  c.Field("RewardVideoBtn", &RewardVideoOffer::RewardVideoBtn)
      .Field("WatchVideoPanel", &RewardVideoOffer::WatchVideoPanel)
      .Method("checkReward", &RewardVideoOffer::checkReward)
      .Method("WatchRewardVideo", &RewardVideoOffer::WatchRewardVideo);
}

void RewardVideoOffer::OnFirstFrame() {
  if (Button* b = RewardVideoBtn.get()) b->clicked.Subscribe([this] { WatchRewardVideo(); }, this);
  checkReward();
}

void RewardVideoOffer::checkReward() {
  if (Ads::IsRewardedVideoAvailable()) {
    if (WatchVideoPanel) WatchVideoPanel->SetActivated(true);
    return;
  }
  if (WatchVideoPanel) WatchVideoPanel->SetActivated(false);
  Schedule("checkReward", kRecheckSeconds);
}

void RewardVideoOffer::WatchRewardVideo() {
  // The polling has ended by the time the offer is visible, so availability is asked again at the
  // click.
  if (!Ads::IsRewardedVideoAvailable()) return;
  Ads::ShowRewardedVideo(Guarded<bool>(this, [this](bool completed) { CompleteMethode(completed); }));
}

void RewardVideoOffer::CompleteMethode(bool completed) {
  if (!completed) return;
  Variables::Money = CoinManager::AddCoins(Variables::Money, kReward);
  PersistedKeys::StoreMoney();
}

}  // namespace dh
