// The house advert: the desktop stand-in for an ad network (see platform/Ads.h).
//
// One service exists per process; EngineServices attaches it to the running engine. Requests
// and controls only record what should happen; the engine system's EndFrame works it out against
// real time and calls the game back, so a callback never runs inside the call that asked for it.
#include "engine/services/AdService.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Ads.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Probe.h"

namespace dh {
namespace {

// Holds at most one advert at a time in `showing`, together with the callback for its kind.
// Requests fill these in, and EndFrame clears them when the advert ends.
class HouseAdService final : public EngineSystem {
 public:
  // Null while no engine runs the service; the requests test it before anything else.
  Engine* engine = nullptr;
  Ads::Settings settings;
  Ads::Counters counters;
  bool initialized = false;
  Ads::Showing showing;
  std::function<void()> onClosed;
  std::function<void(bool)> onFinished;
  bool closeRequested = false;
  bool skipRequested = false;
  std::vector<std::function<void()>> refusals;  // answers to refused requests, due this frame

  // Drops callbacks without calling them and leaves `engine` to the attach and detach functions.
  void Reset() {
    settings = {};
    counters = {};
    initialized = false;
    showing = {};
    onClosed = nullptr;
    onFinished = nullptr;
    closeRequested = skipRequested = false;
    refusals.clear();
  }

  // An ad network needs the internet: while the probe's latest answer found none, nothing is loaded.
  bool Loaded(bool networkHasOne) const {
    // `networkHasOne` is the settings flag for the kind asked about. The last condition keeps a
    // second advert from replacing one that is showing.
    return engine && initialized && networkHasOne && !Internet::Offline() && showing.kind == Ads::Kind::None;
  }

  /// Why a request finds nothing to show (for the log).
  const char* WhyNone() const {
    if (showing.kind != Ads::Kind::None) return "while another advert shows";
    if (Internet::Offline()) return "with no internet connection";
    return "with none loaded";
  }

  double DurationOf(Ads::Kind kind) const {
    // Every kind but Interstitial gets the rewarded length, so ask only for an advert that really
    // shows.
    return kind == Ads::Kind::Interstitial ? settings.interstitialSeconds : settings.rewardedSeconds;
  }

  void Begin(Ads::Kind kind) {
    double now = Clock::RealTime();
    // The start is kept beside the end so that Configure can work out a new end later.
    showing = {kind, now, now + DurationOf(kind)};
    closeRequested = skipRequested = false;
  }

  void EndFrame() override {
    // An answer may ask for another advert and be refused again, which adds to `refusals`. Walking
    // a separate list keeps the loop valid and leaves that new answer for the next frame.
    auto due = std::move(refusals);
    refusals.clear();
    for (auto& answer : due) answer();

    double now = Clock::RealTime();
    if (showing.kind == Ads::Kind::Interstitial && (closeRequested || now >= showing.endsAt)) {
      Log::Info(closeRequested ? "ads: house interstitial closed by its close control" : "ads: house interstitial closed");
      // All state is cleared before the callback runs, so the callback can show the next advert at
      // once: availability sees nothing showing, and the new callback is not wiped afterwards.
      auto cb = std::move(onClosed);
      onClosed = nullptr;
      showing = {};
      closeRequested = false;
      ++counters.interstitialsClosed;
      if (cb) cb();
    } else if (showing.kind == Ads::Kind::Rewarded && (skipRequested || now >= showing.endsAt)) {
      // A skip counts as not watched even when the end time has been reached by the same frame. It
      // is noted here because the flag is cleared before the callback gets the result.
      bool watched = !skipRequested;
      Log::Info(watched ? "ads: house rewarded video watched to the end" : "ads: house rewarded video skipped");
      auto cb = std::move(onFinished);
      onFinished = nullptr;
      showing = {};
      skipRequested = false;
      ++(watched ? counters.rewardedWatched : counters.rewardedSkipped);
      if (cb) cb(watched);
    }
  }
};

HouseAdService& Service() {
  static HouseAdService service;
  return service;
}

// NaN, infinity and negative lengths become 0, which ends the advert at the next EndFrame. A NaN
// end time would never be reached, since comparing with it is false.
float CheckedDuration(float seconds, const char* what) {
  if (std::isfinite(seconds) && seconds >= 0) return seconds;
  Log::Error(std::string("ads: ") + what + " of " + std::to_string(seconds) + " s is not a duration; 0 s is used");
  return 0;
}

}  // namespace

namespace ads {

void AttachService(Engine& engine) {
  HouseAdService& s = Service();
  // Leaves the previous engine's loop first, so the service is never in two loops. That engine is
  // used through its pointer here, so it must be detached before it is destroyed.
  if (s.engine) s.engine->RemoveSystem(&s);
  s.Reset();
  s.engine = &engine;
  engine.AddSystem(&s);
}

void DetachService(Engine& engine) {
  HouseAdService& s = Service();
  // A late detach from an engine that no longer holds the service must not stop it for the engine
  // that does.
  if (s.engine != &engine) return;
  engine.RemoveSystem(&s);
  s.Reset();
  s.engine = nullptr;
}

}  // namespace ads

namespace Ads {

void Initialize() {
  HouseAdService& s = Service();
  if (!s.engine) return;
  // Counts repeated calls too, while the log line comes only with the first.
  ++s.counters.initializeCalls;
  if (!s.initialized) Log::Info("ads: house adverts initialised");
  s.initialized = true;
}

bool IsInterstitialAvailable() { return Service().Loaded(Service().settings.interstitialAvailable); }

bool IsRewardedVideoAvailable() { return Service().Loaded(Service().settings.rewardedAvailable); }

void ShowInterstitial(std::function<void()> onClosed) {
  HouseAdService& s = Service();
  if (!s.engine) {
    Log::Error("ads: interstitial requested with no ad service running; dropped");
    return;
  }
  if (!IsInterstitialAvailable()) {
    ++s.counters.refused;
    Log::Info(std::string("ads: interstitial requested ") + s.WhyNone() + "; answered as closed");
    // The answer waits for EndFrame, so the caller is never called back from within its own
    // request.
    if (onClosed) s.refusals.push_back(std::move(onClosed));
    return;
  }
  s.Begin(Kind::Interstitial);
  s.onClosed = std::move(onClosed);
  ++s.counters.interstitialsShown;
  Log::Info("ads: house interstitial shown");
}

void ShowRewardedVideo(std::function<void(bool)> onFinished) {
  HouseAdService& s = Service();
  if (!s.engine) {
    Log::Error("ads: rewarded video requested with no ad service running; dropped");
    return;
  }
  if (!IsRewardedVideoAvailable()) {
    ++s.counters.refused;
    // A refusal counts as skipped as well, so rewardedSkipped can exceed the number of videos
    // shown.
    ++s.counters.rewardedSkipped;
    Log::Info(std::string("ads: rewarded video requested ") + s.WhyNone() + "; not watched");
    // Binds the result false to the callback, so that both kinds of refusal fit in one list of
    // calls without arguments.
    if (onFinished) s.refusals.push_back([cb = std::move(onFinished)] { cb(false); });
    return;
  }
  s.Begin(Kind::Rewarded);
  s.onFinished = std::move(onFinished);
  ++s.counters.rewardedShown;
  Log::Info("ads: house rewarded video shown");
}

Settings GetSettings() { return Service().settings; }

void Configure(const Settings& settings) {
  HouseAdService& s = Service();
  s.settings = settings;
  s.settings.interstitialSeconds = CheckedDuration(settings.interstitialSeconds, "interstitialSeconds");
  s.settings.rewardedSeconds = CheckedDuration(settings.rewardedSeconds, "rewardedSeconds");
  // The new length counts from the original start: an advert begun at 100 s and cut to 10 s ends
  // at 110 s, or at the next EndFrame if that has passed. The checked settings must be stored
  // before this, as DurationOf reads them.
  if (s.showing.kind != Kind::None) s.showing.endsAt = s.showing.startedAt + s.DurationOf(s.showing.kind);
}

Showing Current() { return Service().showing; }

void CloseInterstitial() {
  HouseAdService& s = Service();
  // Only notes the wish; EndFrame closes the advert and calls back. With no interstitial showing,
  // nothing is noted.
  if (s.showing.kind == Kind::Interstitial) s.closeRequested = true;
}

void SkipRewardedVideo() {
  HouseAdService& s = Service();
  if (s.showing.kind == Kind::Rewarded) s.skipRequested = true;
}

Counters GetCounters() { return Service().counters; }

}  // namespace Ads
}  // namespace dh
