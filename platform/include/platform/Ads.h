#pragma once
// The ad-mediation service: full-screen interstitial adverts and rewarded videos.
//
// The game asks for an advert and is called back when it is over; callbacks always arrive on
// the main thread, at the end of a frame (never inside the call that asked), so they may change
// the time scale, load a scene or touch any component. An advert runs on real time: it goes on
// while the game's time scale is 0.
//
// On the desktop there is no ad network: the service shows a house advert. Nothing is loaded
// until the first Initialize; from then on an advert of a kind is available while the settings
// say the network has one to give (`interstitialAvailable`, `rewardedAvailable`, read at each
// query), the internet probe's latest answer found a connection (Internet::Offline() is false:
// an ad network needs the internet) and no advert is showing. An interstitial closes itself after `interstitialSeconds` of
// real time or on its close control; a rewarded video completes (watched to the end) after
// `rewardedSeconds` unless it is skipped first. A request while nothing is available is logged
// and refused, and its callback still arrives at the end of the frame (closed, or not watched).
// Without a running service (no engine) nothing is available and a request is logged and dropped.
#include <functional>

namespace dh::Ads {

// ---- what the game uses ----

/// Loads (or refreshes) the adverts. No result; availability shows whether it worked.
void Initialize();
/// True when an interstitial is loaded and nothing is showing.
bool IsInterstitialAvailable();
/// Shows an interstitial; `onClosed` runs once when it has been closed.
void ShowInterstitial(std::function<void()> onClosed);
/// True when a rewarded video is loaded and nothing is showing.
bool IsRewardedVideoAvailable();
/// Plays a rewarded video; `onFinished(true)` when it was watched to the end, false otherwise.
void ShowRewardedVideo(std::function<void(bool watched)> onFinished);

// ---- the desktop house advert: its settings and its controls ----

struct Settings {
  bool interstitialAvailable = true;  // the network has an interstitial to give
  bool rewardedAvailable = true;      // the network has a rewarded video to give
  float interstitialSeconds = 3;      // real s until an interstitial closes itself [Limit: >= 0]
  float rewardedSeconds = 10;         // real s until a rewarded video counts as watched [Limit: >= 0]
};

/// The settings in force (back to the defaults whenever an engine starts the service).
Settings GetSettings();
/// New settings, in force at once (a new duration also times the advert showing now).
/// Negative or non-finite durations are logged and taken as 0.
void Configure(const Settings& settings);

enum class Kind { None, Interstitial, Rewarded };

/// What is on screen now (for the window to draw, and for tests).
struct Showing {
  Kind kind = Kind::None;
  double startedAt = 0;  // real s since start-up
  double endsAt = 0;     // real s since start-up when it closes or completes by itself
};
Showing Current();

/// The interstitial's close control (the window's close button, a test): the advert closes at
/// the end of this frame. Does nothing when no interstitial shows.
void CloseInterstitial();
/// The rewarded video's skip control: it ends at the end of this frame, not watched.
/// Does nothing when no rewarded video shows.
void SkipRewardedVideo();

/// Counts since the service began, for tests and the log.
struct Counters {
  int initializeCalls = 0;
  int interstitialsShown = 0;
  int interstitialsClosed = 0;
  int rewardedShown = 0;
  int rewardedWatched = 0;  // completed
  int rewardedSkipped = 0;  // ended without reward (skipped, or refused)
  int refused = 0;          // requests made while nothing was loaded or another advert showed
};
Counters GetCounters();

}  // namespace dh::Ads
