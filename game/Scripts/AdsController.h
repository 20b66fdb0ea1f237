#pragma once
// Decides when an interstitial advert may be shown at a natural break (pause, game over, the
// fade-in of a day, the way to the menu, getting into a vehicle, the menu's play button) and
// asks the ad service to show it: only once the minimum real-time interval since the last one
// has passed, an interstitial is loaded, and the frequency counter allows it.
//
// An advert never changes the time scale: closing one leaves the game as it was when the advert
// was shown (paused behind the pause panel, stopped behind the game-over panel, or running).
// A request still waiting out its short delay when the scene is replaced (the menu's play
// button, the way back to the menu) is made at once as the old scene goes, so the advert shows
// over the next scene; a controller destroyed any other way takes its waiting request with it.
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
  /// The service's closed callback of every interstitial: the interval counts from now.
  static void InterstitialClosed();

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDeactivated() override;

  static void Describe(ClassBuilder<AdsController>& c);

 private:
  static inline Ref<AdsController> _instance;
  bool warnedFrequency_ = false;
  int requestsWaiting_ = 0;  // ShowAds sequences still in their delay

  Routine RequestInterstitial(float wait);
  /// Asks the service for the interstitial now; the interval counts from this request.
  static void RequestNow();
};

}  // namespace dh
