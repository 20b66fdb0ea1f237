#pragma once
// The reward panel of a coin bag: which buttons show and what the description says, for an
// ordinary or a special bag, with or without a rewarded video to offer.
#include <cstdint>

#include "platform/Script.h"
#include "platform/UI.h"

namespace dh {

class GetCoinPanel : public Script {
 public:
  Ref<Button> CloseBtn;       // always shown
  Ref<Button> ClaimBtn;       // takes the plain reward
  Ref<Button> DoubleClaimBtn; // a video for twice the reward
  Ref<Button> RequiredAdBtn;  // a special bag's video for four times the reward
  Ref<Text> DescriptionUI;

  /// Sets the buttons and the text for a bag paying `amount` (the base reward). With no video
  /// and no internet, the video button still shows (its NeedsConnection greys it out).
  void ShowPanel(bool adavailabale, bool requirAd, int32_t amount);

  static void Describe(ClassBuilder<GetCoinPanel>& c);
};

}  // namespace dh
