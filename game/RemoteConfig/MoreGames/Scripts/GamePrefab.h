#pragma once
// One entry of the more-games list: the game's icon and title, and a button that opens the
// game's address.
#include <cstdint>
#include <string>

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace dh {

class GamePrefab : public Component {
 public:
  int32_t index = 0;    // the game's index in the catalogue
  std::string GameUrl;  // the address to open
  Ref<Image> IconImage;  // shows the icon
  Ref<Text> Title;       // shows the title

  /// Opens GameUrl with the desktop's handler for addresses (bound to the entry's button).
  void GoToUrl();

  static void Describe(ClassBuilder<GamePrefab>& c);
};

}  // namespace dh
