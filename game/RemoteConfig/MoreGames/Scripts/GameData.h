#pragma once
// One game of the more-games catalogue, as the catalogue document lists it.
#include <string>

#include "platform/Json.h"

namespace dh {

struct GameData {
  std::string GameName;     // the title shown in the entry
  std::string GameUrl;      // the address opened when the entry is pressed
  std::string GameIconUrl;  // the address of the game's icon image

  static void JsonMembers(JsonRecord<GameData>& r) {
    r.Member("GameName", &GameData::GameName).Member("GameUrl", &GameData::GameUrl).Member("GameIconUrl", &GameData::GameIconUrl);
  }
};

}  // namespace dh
