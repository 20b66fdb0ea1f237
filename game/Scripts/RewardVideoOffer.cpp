#include "Scripts/RewardVideoOffer.h"

#include <string>

#include "Scripts/CoinManager.h"
#include "Scripts/PersistedKeys.h"
#include "Scripts/Variables.h"
#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/Probe.h"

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
  wasOffline_ = Internet::Offline();
  if (Ads::IsRewardedVideoAvailable()) {
    if (WatchVideoPanel) WatchVideoPanel->SetActivated(true);
    return;
  }
  if (WatchVideoPanel) WatchVideoPanel->SetActivated(wasOffline_);
  Schedule("checkReward", kRecheckSeconds);
}

void RewardVideoOffer::OnFrame() {
  // While still checking, a change of connection is not left waiting for the next check.
  if (Internet::Offline() == wasOffline_ || !IsScheduled("checkReward")) return;
  Unschedule("checkReward");
  checkReward();
}

void RewardVideoOffer::WatchRewardVideo() {
  if (!Ads::IsRewardedVideoAvailable()) return;
  // Not tied to this component: the reward is earned by watching, and a scene load while the
  // video plays must not take it away.
  Ads::ShowRewardedVideo([](bool completed) { CompleteMethode(completed); });
}

void RewardVideoOffer::CompleteMethode(bool completed) {
  if (!completed) return;
  Variables::Money = CoinManager::AddCoins(Variables::Money, kReward);
  PersistedKeys::StoreMoney();
  Log::Info("menu video offer: " + std::to_string(kReward) + " coins added, balance " + std::to_string(Variables::Money));
}

}  // namespace dh
