#include "Scripts/AdsController.h"

#include <functional>
#include <string>

#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/Clock.h"

namespace dh {

namespace {

float Now() { return static_cast<float>(Clock::RealTime()); }

}  // namespace

void AdsController::RequestNow() {
  Ads::ShowInterstitial([] { AdsController::InterstitialClosed(); });
  TimeWhenLastAdsShown = Now();
}

/// Waits `wait` s of real time, then asks for the interstitial; stops with the controller's object.
Routine AdsController::RequestInterstitial(float wait) {
  co_await WaitReal{wait};
  if (requestsWaiting_ > 0) --requestsWaiting_;
  RequestNow();
}

void AdsController::Describe(ClassBuilder<AdsController>& c) {
  c.Field("AdsFrequency", &AdsController::AdsFrequency)
      .Method("ShowInterstitialAds", &AdsController::ShowInterstitialAds)
      .Method("ShowRewardedVideo", &AdsController::ShowRewardedVideo)
      .Method("CompleteMethod", &AdsController::CompleteMethod);
}

void AdsController::OnCreate() { _instance = this; }

void AdsController::OnFirstFrame() { Ads::Initialize(); }

void AdsController::OnDeactivated() {
  // The waiting sequences stop with the object. One the rules allowed just before a scene load
  // would be lost with the old scene; ask for it now, so it comes up over the next one.
  if (requestsWaiting_ == 0) return;
  requestsWaiting_ = 0;
  if (!Scenes::Unloading()) return;
  Log::Info("ads: the interstitial allowed before the scene change is requested now, to show over the next scene");
  RequestNow();
}

bool AdsController::IsShowAdsReady() {
  float now = Now();
  if (now - TimeWhenLastAdsShown > AdsIntervalTime) {
    if (Ads::IsInterstitialAvailable()) return true;
    Ads::Initialize();
    return false;
  }
  return false;
}

void AdsController::ShowInterstitialAds() {
  if (!IsShowAdsReady()) return;
  int32_t frequency = AdsFrequency;
  if (frequency < 1) {
    if (!warnedFrequency_)
      Log::Error("AdsController on '" + sceneObject()->path() + "': AdsFrequency " + std::to_string(AdsFrequency) +
                 " is below 1; 1 is used");
    warnedFrequency_ = true;
    frequency = 1;
  }
  if (Adsincrement % frequency == 0) ShowAds(0.2f);
  ++Adsincrement;
}

void AdsController::ShowAds(float wait) {
  Log::Info("ready to show");
  ++requestsWaiting_;
  if (!StartSequence(RequestInterstitial(wait))) --requestsWaiting_;
}

void AdsController::ShowRewardedVideo() {
  if (Ads::IsRewardedVideoAvailable()) {
    Ads::ShowRewardedVideo(Guarded<bool>(this, std::function<void(bool)>([this](bool complet) { CompleteMethod(complet); })));
  } else {
    Ads::Initialize();
  }
}

void AdsController::CompleteMethod(bool /*complet*/) {
  // This path grants nothing: the coin rewards use the service themselves.
}

void AdsController::InterstitialClosed() {
  // The time scale stays as it is: the advert froze nothing, so this is the scale of the moment
  // it was shown, or the one the game chose while it showed (a game over, a pause).
  TimeWhenLastAdsShown = Now();
}

}  // namespace dh
