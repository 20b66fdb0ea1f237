#pragma once
// A label that shows the coin balance, wherever it is placed; it follows every change within a frame.
#include "platform/Script.h"
#include "platform/UI.h"

namespace dh {

class CoinScore : public Script {
 public:
  Ref<Text> CoinUI;  // the label on the same object, taken when the object is created

  void OnCreate() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<CoinScore>& c);
};

}  // namespace dh
