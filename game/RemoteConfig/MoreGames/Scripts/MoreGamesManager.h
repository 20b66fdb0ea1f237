#pragma once
// The main menu's catalogue controller: besides the review latch and the more-games list it
// hands three timings of the remote configuration over to the adverts and the connectivity
// watch (the interstitial gap, the probe period, the wait after a retry).
#include <string>

#include "RemoteConfig/MoreGames/Scripts/MoreGamesCatalogue.h"

namespace dh {

class MoreGamesManager : public MoreGamesCatalogue {
 public:
  float timeToShowAds = 0;        // s: last value read for "timeToShowAds"
  float timeToCheckInternet = 0;  // s: last value read for "timeToCheckInternet"
  float timeTowaitInRetry = 0;    // s: last value read for "timeTowaitInRetry"
  static inline std::string JsonText;  // last value read for "JsonText": the catalogue document

  /// The review latch and the catalogue, then the hand-over of the three timings.
  void UpdateUIStatue() override;

  static void Describe(ClassBuilder<MoreGamesManager>& c);

 protected:
  void ReadKeys() override;
  std::string& JsonTextOfVariant() override { return JsonText; }
  const char* VariantName() const override { return "MoreGamesManager"; }
};

}  // namespace dh
