#pragma once
// A label of the heads-up display that shows the current day of the play-through ("Day 2") beside
// the coins, all day long (the title card shows it only as the day begins); it follows the day
// counter of the scene's UIManager within a frame of each new day, and stays empty in a scene
// without one.
#include <cstdint>

#include "platform/Script.h"
#include "platform/UI.h"

namespace dh {

class DayLabel : public Script {
 public:
  Ref<Text> label;  // the label on the same object, taken when the object is created

  void OnCreate() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<DayLabel>& c);

 private:
  int32_t shownDay_ = -2;  // the day the label shows (-1: none, no UIManager); -2 before the first frame
};

}  // namespace dh
