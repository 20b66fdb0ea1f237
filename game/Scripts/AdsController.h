#pragma once
// Decides when an interstitial advert may be shown at a natural break (pause, game over, the
// fade-in of a day, the way to the menu, getting into a vehicle, the menu's play button) and
// asks the ad service to show it: only once the minimum real-time interval since the last one
// has passed, an interstitial is loaded, and the frequency counter allows it.
#include <cstdint>

#include "platform/Script.h"
#include "platform/Registry.h"

namespace dh {

class AdsController : public Script {
 public:
  /// The registered controller; absent once its object is gone.
  static AdsController* Instance() { return _instance.get(); }

  static inline float AdsIntervalTime = 30;        // s of real time from the last interstitial to the next
  int32_t AdsFrequency = 1;                        // every AdsFrequency-th allowed opportunity shows one [Limit: >= 1]
  static inline float TimeWhenLastAdsShown = -30;  // real s since start-up of the last request or close
  static inline int32_t Adsincrement = 1;          // counts the allowed opportunities

  /// True when the interval has passed and an interstitial is loaded (asks the service to load
  /// one when the interval has passed but none is).
  bool IsShowAdsReady();
  /// One opportunity for an interstitial.
  void ShowInterstitialAds();
  /// Logs "ready to show" and requests an interstitial after `wait` s of real time.
  void ShowAds(float wait);
  /// A rewarded video with no reward attached (for hooks and buttons).
  void ShowRewardedVideo();
  void CompleteMethod(bool complet);
  /// The service's closed callback of every interstitial.
  static void InterstitialClosed();

  void OnCreate() override;
  void OnFirstFrame() override;

  static void Describe(ClassBuilder<AdsController>& c);

 private:
  static inline Ref<AdsController> _instance;
  bool warnedFrequency_ = false;
};

}  // namespace dh
