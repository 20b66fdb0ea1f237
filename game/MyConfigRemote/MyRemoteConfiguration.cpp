/*
 * Holds a remote-configuration listener from creation to destruction and copies two fetched flags
 * into public fields.
 */
#include "MyConfigRemote/MyRemoteConfiguration.h"

#include "platform/Stores.h"

namespace dh {

void MyRemoteConfiguration::Describe(ClassBuilder<MyRemoteConfiguration>& c) {
  c.Method("UpdateUIStatue", &MyRemoteConfiguration::UpdateUIStatue).Method("GoToURL", &MyRemoteConfiguration::GoToURL);
}

void MyRemoteConfiguration::OnCreate() {
  // Registered before the fetch is requested, so even an immediate completion reaches ApplyConfig.
  // The lambda captures this, so OnDestroyed must remove it.
  listener_ = RemoteConfig::AddFetchCompletedListener([this](const RemoteConfig::FetchResponse& r) { ApplyConfig(r); });
  RemoteConfig::FetchConfigs({}, {});  // userAttributes and appAttributes: both without fields
}

void MyRemoteConfiguration::OnFirstFrame() { UpdateUIStatue(); }

void MyRemoteConfiguration::OnDestroyed() {
  // Id 0 means no listener; resetting it makes a repeated call harmless.
  if (listener_) RemoteConfig::RemoveFetchCompletedListener(listener_);
  listener_ = 0;
}

void MyRemoteConfiguration::ApplyConfig(const RemoteConfig::FetchResponse& /*response*/) {
  // Values come from RemoteConfig itself, not the response, with false as fallback.
  IsPassedReview = RemoteConfig::GetBool("isPassedReview", false);
  isShowMoreGames = RemoteConfig::GetBool("IsShowMoreGames", false);
  UpdateUIStatue();
}

void MyRemoteConfiguration::UpdateUIStatue() { (void)Preferences::GetInt("PASSED", 0); }

void MyRemoteConfiguration::GoToURL(int32_t /*num*/) {}

}  // namespace dh
