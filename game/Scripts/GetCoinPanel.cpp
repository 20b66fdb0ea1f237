#include "Scripts/GetCoinPanel.h"
#include "_Scripts/Utilities/Show.h"

#include <string>

#include "platform/Probe.h"

namespace dh {

void GetCoinPanel::Describe(ClassBuilder<GetCoinPanel>& c) {
  c.Field("CloseBtn", &GetCoinPanel::CloseBtn)
      .Field("ClaimBtn", &GetCoinPanel::ClaimBtn)
      .Field("DoubleClaimBtn", &GetCoinPanel::DoubleClaimBtn)
      .Field("RequiredAdBtn", &GetCoinPanel::RequiredAdBtn)
      .Field("DescriptionUI", &GetCoinPanel::DescriptionUI);
}

void GetCoinPanel::ShowPanel(bool adavailabale, bool requirAd, int32_t amount) {
  // Without the internet the video button stays in view, greyed with its "needs a connection"
  // notice (the button's NeedsConnection), so the player sees why there is no video.
  const bool videoButton = adavailabale || Internet::Offline();
  std::string text;
  if (!requirAd) {
    Show(ClaimBtn, true);
    Show(DoubleClaimBtn, videoButton);
    Show(RequiredAdBtn, false);
    text = adavailabale ? "Get " + std::to_string(amount) + " coins \n Or Watch rewarded ad to double"
                        : "Get " + std::to_string(amount) +
                              " coins \n you can double it by Watching rewarded ad, but unfortunately there is no ad "
                              "available now, \n Please check your connection!";
  } else {
    Show(ClaimBtn, false);
    Show(DoubleClaimBtn, false);
    Show(RequiredAdBtn, videoButton);
    // Four times the amount, in 64 bits so a large scene value cannot wrap round.
    std::string four = std::to_string(static_cast<int64_t>(amount) * 4);
    text = adavailabale ? "Spacial Coin Bag \n Watch Rewarded Video Ad \n and get " + four + " Coins"
                        : "Spacial Coin Bag \n Watch Rewarded Video Ad \n and get " + four +
                              " Coins, but unfortunately there is no ad available now, \n Please check your connection!";
  }
  if (Text* label = DescriptionUI.get()) label->SetText(text);
}

}  // namespace dh
