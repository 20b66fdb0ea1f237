#include "Scripts/AdsController.h"

#include <functional>
#include <string>

#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/Clock.h"

namespace dh {

namespace {

float Now() { return static_cast<float>(Clock::RealTime()); }

/// Waits `wait` s of real time, then asks for the interstitial; dies with the controller's object.
Routine RequestInterstitial(float wait) {
  co_await WaitReal{wait};
  Ads::ShowInterstitial([] { AdsController::InterstitialClosed(); });
  AdsController::TimeWhenLastAdsShown = Now();
}

}  // namespace

void AdsController::Describe(ClassBuilder<AdsController>& c) {
  c.Field("AdsFrequency", &AdsController::AdsFrequency)
      .Method("ShowInterstitialAds", &AdsController::ShowInterstitialAds)
      .Method("ShowRewardedVideo", &AdsController::ShowRewardedVideo)
      .Method("CompleteMethod", &AdsController::CompleteMethod);
}

void AdsController::OnCreate() { _instance = this; }

void AdsController::OnFirstFrame() { Ads::Initialize(); }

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
  StartSequence(RequestInterstitial(wait));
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
  TimeWhenLastAdsShown = Now();
  Clock::SetScale(1);
}

}  // namespace dh
