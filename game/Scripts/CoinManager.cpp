/*
 * Takes a coin bag from the layout draw to its payment. OnCreate removes the bags of other
 * layouts, and OnFirstFrame then picks the special bag among those left and wires the panel's
 * buttons. Opening a bag stores it in currentcoin and stops scaled time; claim and a completed
 * video both end in updatemoney, the one place that pays. Paying starts a countdown that OnFrame
 * runs on real time until closePanel lets the game move again.
 */
#include "Scripts/CoinManager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Scripts/PersistedKeys.h"
#include "Scripts/UIManager.h"
#include "Scripts/Variables.h"
#include "platform/Ads.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Probe.h"
#include "platform/Random.h"

namespace dh {

void CoinManager::Describe(ClassBuilder<CoinManager>& c) {
  c.Field("index", &CoinManager::index)
      .Field("coins", &CoinManager::coins)
      .Field("CoinPanelGetter", &CoinManager::CoinPanelGetter)
      .Method("claim", &CoinManager::claim)
      .Method("showrewardedvideo", &CoinManager::showrewardedvideo)
      .Method("closePanel", &CoinManager::closePanel)
      .Method("PauseGame", &CoinManager::PauseGame)
      .Method("UnPauseGame", &CoinManager::UnPauseGame);
}

// The sum is made in 64 bits, where two 32-bit values cannot overflow. For example, 2147483640 +
// 100 gives 2147483647 rather than a negative balance.
int32_t CoinManager::AddCoins(int32_t balance, int32_t value) {
  int64_t sum = static_cast<int64_t>(balance) + value;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

int32_t CoinManager::AmountFor(int32_t difficulty) {
  if (difficulty == 0) return 10;
  if (difficulty == 1) return 50;
  return 100;
}

// ---- scene start ----

void CoinManager::OnCreate() {
  Random::Seed(LocalClock::SeedFromNow());
  // The upper bound is excluded, so the draw gives 0 to 3. Seeding has to come first, or this draw
  // would not depend on the clock.
  index = Random::Between(0, 4);
  for (Ref<Coin>& ref : coins) {
    Coin* coin = ref.get();
    if (!coin) continue;
    coin->Manager = this;
    if (coin->combination != index) coin->sceneObject()->SetActivated(false);
  }
}

void CoinManager::OnFirstFrame() {
  Amount = AmountFor(Variables::difficulty);
  if (GetCoinPanel* panel = CoinPanelGetter.get()) {
    if (panel->ClaimBtn) panel->ClaimBtn->clicked.Subscribe([this] { claim(); }, this);
    if (panel->DoubleClaimBtn) panel->DoubleClaimBtn->clicked.Subscribe([this] { showrewardedvideo(); }, this);
    if (panel->RequiredAdBtn) panel->RequiredAdBtn->clicked.Subscribe([this] { showrewardedvideo(); }, this);
    if (panel->CloseBtn) panel->CloseBtn->clicked.Subscribe([this] { closePanel(); }, this);
  } else {
    Log::Error("CoinManager on '" + sceneObject()->path() + "': no CoinPanelGetter; the coin bags cannot pay");
  }
  // Needs the layout already applied by OnCreate, since it looks only at bags still active.
  ChooseSpecialBag();
}

void CoinManager::ChooseSpecialBag() {
  // Drawn among the bags that are in the world, so the draw always ends.
  std::vector<Coin*> active;
  for (Ref<Coin>& ref : coins)
    if (Coin* coin = ref.get(); coin && coin->sceneObject()->activeInTree()) active.push_back(coin);
  if (active.empty()) {
    Log::Error("CoinManager on '" + sceneObject()->path() + "': coin layout " + std::to_string(index) +
               " has no bag in the world; no special bag this time");
    return;
  }
  active[static_cast<size_t>(Random::Between(0, static_cast<int32_t>(active.size())))]->RequireAd = true;
}

// ---- the panel ----

void CoinManager::ShowCoinGettingUI(Coin* coin) {
  if (coin && coin->paid()) return;  // its reward is taken; the panel (and its countdown) stay as they are
  // Set before the null check, so a null coin clears the open bag and a later claim pays nothing.
  currentcoin = coin;
  GetCoinPanel* panel = CoinPanelGetter.get();
  if (!panel || !coin) return;
  panel->ShowPanel(Ads::IsRewardedVideoAvailable(), coin->RequireAd, Amount);
  panel->sceneObject()->SetActivated(true);
  // Scaled time stays at zero until closePanel or UnPauseGame sets it back to 1.
  Clock::SetScale(0);
  // The house has no connectivity watch of its own: offline, the bag asks the probe again, so a
  // connection that has come back lights the panel's video button up within moments.
  if (Internet::Offline()) Internet::Probe(nullptr);
}

void CoinManager::claim() { updatemoney(Amount); }

void CoinManager::showrewardedvideo() {
  // The video may outlast the scene, so the callback holds a Ref and looks the manager up again
  // instead of capturing `this`.
  Ref<CoinManager> self(this);
  Ads::ShowRewardedVideo([self](bool complet) {
    if (CoinManager* manager = self.get()) manager->CompleteMethod(complet);
    else if (complet) Log::Info("CoinManager: a rewarded video ended after its coin bags were gone; nothing is added");
  });
}

void CoinManager::CompleteMethod(bool complet) {
  // An unfinished video leaves the bag unpaid, so it can still be claimed while its panel is open.
  if (!complet) return;
  Coin* coin = currentcoin.get();
  // Shifting by 1 doubles and by 2 quadruples: an Amount of 50 pays 100, or 200 for a special bag.
  // The 64-bit type keeps the shift from overflowing before the result is capped.
  int64_t reward = static_cast<int64_t>(Amount) << ((coin && coin->RequireAd) ? 2 : 1);
  updatemoney(static_cast<int32_t>(
      std::min<int64_t>(reward, std::numeric_limits<int32_t>::max())));
}

bool CoinManager::OpenBagCanPay() const {
  // Only the bag whose panel is open, and only once: a claim or a video with no bag opened (a
  // hook, say) or after its panel was closed earns nothing.
  Coin* coin = currentcoin.get();
  GetCoinPanel* panel = CoinPanelGetter.get();
  if (!coin) {
    Log::Info("CoinManager: a reward was asked for with no coin bag opened; nothing is added");
    return false;
  }
  if (coin->paid()) {
    Log::Info("CoinManager: the bag '" + coin->sceneObject()->path() + "' has already paid; nothing is added");
    return false;
  }
  // closePanel leaves currentcoin set, so the panel's active state is what tells an open bag from
  // one that was closed unpaid.
  if (!panel || !panel->sceneObject()->activeInTree()) {
    Log::Info("CoinManager: a reward was asked for after the panel of the bag '" + coin->sceneObject()->path() +
              "' was closed; nothing is added");
    return false;
  }
  return true;
}

void CoinManager::updatemoney(int32_t value) {
  // This check also guarantees that currentcoin is not null for the lines below.
  if (!OpenBagCanPay()) return;
  Coin* coin = currentcoin.get();
  Variables::Money = AddCoins(Variables::Money, value);
  PersistedKeys::StoreMoney();
  // Marking the bag makes a second claim, or a video that ends during the countdown, fail the
  // check above.
  coin->MarkPaid();
  coin->sceneObject()->SetActivated(false);
  if (GetCoinPanel* panel = CoinPanelGetter.get()) {
    // The close button is left alone, so the player can leave before the countdown ends.
    for (Button* b : {panel->ClaimBtn.get(), panel->DoubleClaimBtn.get(), panel->RequiredAdBtn.get()})
      if (b) b->sceneObject()->SetActivated(false);
  }
  waittime = 3;
  invokeClosing = true;
  if (UIManager* ui = UIManager::Instance()) ui->ShowExtraDayPanel();
}

void CoinManager::closePanel() {
  if (GetCoinPanel* panel = CoinPanelGetter.get()) panel->sceneObject()->SetActivated(false);
  Clock::SetScale(1);
  // Resetting the countdown here keeps an early close from being followed by a second one, which
  // could shut a panel opened since for another bag.
  invokeClosing = false;
  waittime = 0;
}

void CoinManager::PauseGame() { Clock::SetScale(0); }
void CoinManager::UnPauseGame() { Clock::SetScale(1); }

// ---- the closing countdown, on real time ----

void CoinManager::OnFrame() {
  if (!invokeClosing) return;
  if (waittime > 0) {
    // Real time is needed because the open panel holds the time scale at 0, which would freeze a
    // scaled countdown.
    waittime -= Clock::RealFrameTime();
    // Rounds up for display: 2.4 seconds left shows 3, and 0.5 shows 1. The frame that passes zero
    // shows 0, and the next one closes the panel.
    int seconds = static_cast<int>(std::floor(waittime)) + 1;
    if (GetCoinPanel* panel = CoinPanelGetter.get())
      if (panel->DescriptionUI)
        panel->DescriptionUI->SetText("Reward Claimed \n \n CLosing in " + std::to_string(seconds) + " seconds\n");
  } else {
    closePanel();
  }
}

}  // namespace dh
