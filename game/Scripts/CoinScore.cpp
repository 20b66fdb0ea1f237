/*
 * Copies Variables::Money to the Text on its own object every frame, so code that changes the
 * balance need not notify the label.
 */
#include "Scripts/CoinScore.h"

#include <string>

#include "Scripts/Variables.h"
#include "platform/Log.h"

namespace dh {

void CoinScore::Describe(ClassBuilder<CoinScore>&) {}

void CoinScore::OnCreate() {
  CoinUI = Get<Text>();
  if (!CoinUI) Log::Error("CoinScore on '" + sceneObject()->path() + "': no Text on the object to show the balance");
}

void CoinScore::OnFrame() {
  if (Text* label = CoinUI.get()) label->SetText(std::to_string(Variables::Money));
}

}  // namespace dh
