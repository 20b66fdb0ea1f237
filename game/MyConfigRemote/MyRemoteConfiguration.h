#pragma once
// Records the two review flags of the remote configuration each time a fetch completes,
// whoever asked for it; asks for a fresh configuration itself when it is created.
#include <cstdint>

#include "platform/RemoteConfig.h"
#include "platform/Registry.h"
#include "platform/Script.h"

namespace dh {

class MyRemoteConfiguration : public Script {
 public:
  bool IsPassedReview = false;   // the last value of "isPassedReview"
  bool isShowMoreGames = false;  // the last value of "IsShowMoreGames"

  struct userAttributes {};  // sent with the fetch: no fields
  struct appAttributes {};   // sent with the fetch: no fields

  /// The fetch-completed listener: reads both flags, then UpdateUIStatue().
  void ApplyConfig(const RemoteConfig::FetchResponse& response);
  /// Reads "PASSED"; shows nothing and changes nothing.
  void UpdateUIStatue();
  /// For binding to scene controls; does nothing.
  void GoToURL(int32_t num);

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

  static void Describe(ClassBuilder<MyRemoteConfiguration>& c);

 private:
  RemoteConfig::ListenerId listener_ = 0;
};

}  // namespace dh
