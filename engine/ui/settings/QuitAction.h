#pragma once
// A widget's way to end the game: a Quit button's click calls QuitAction.Quit, which asks the
// application to quit at the end of the frame (the settings are already stored as they change).
//   {"type": "Button", "clicked": [{"target": "Canvas/PausePanel/QuitBtn", "component": "QuitAction", "method": "Quit"}]}
#include "platform/Registry.h"

namespace dh {

class QuitAction final : public Component {
 public:
  void Quit();
  static void Describe(ClassBuilder<QuitAction>& c);
};

}  // namespace dh
