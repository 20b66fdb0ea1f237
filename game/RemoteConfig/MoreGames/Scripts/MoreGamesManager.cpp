/*
 * Reads six remote keys into fields, then lets the base class apply the latch and the catalogue
 * before passing the timings on. These go into static fields of AdsController and NetworkCheck, so
 * they outlast this object.
 */
#include "RemoteConfig/MoreGames/Scripts/MoreGamesManager.h"

#include "NetworkCheck.h"
#include "Scripts/AdsController.h"
#include "platform/RemoteConfig.h"

namespace dh {

void MoreGamesManager::Describe(ClassBuilder<MoreGamesManager>& c) { c.Method("UpdateUIStatue", &MoreGamesManager::UpdateUIStatue); }

void MoreGamesManager::ReadKeys() {
  isPassedReview = RemoteConfig::GetBool("isPassedReview", false);
  isShowMoreGames = RemoteConfig::GetBool("IsShowMoreGames", false);
  JsonText = RemoteConfig::GetString("JsonText", "");
  timeToShowAds = RemoteConfig::GetFloat("timeToShowAds", 60);
  timeToCheckInternet = RemoteConfig::GetFloat("timeToCheckInternet", 30);
  timeTowaitInRetry = RemoteConfig::GetFloat("timeTowaitInRetry", 0.1f);
}

void MoreGamesManager::UpdateUIStatue() {
  MoreGamesCatalogue::UpdateUIStatue();
  AdsController::AdsIntervalTime = timeToShowAds;
  // A countdown already running in NetworkCheck keeps its old length; the new period counts from
  // the next probe.
  NetworkCheck::NetworkCheckTime = timeToCheckInternet;
  NetworkCheck::RetryTime = timeTowaitInRetry;
}

}  // namespace dh
