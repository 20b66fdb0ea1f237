/*
 * Registers one list entry's fields and its button method by name, and opens the entry's address;
 * MoreGamesCatalogue::initGameUI fills in the values.
 */
#include "RemoteConfig/MoreGames/Scripts/GamePrefab.h"

#include "platform/Urls.h"

namespace dh {

void GamePrefab::Describe(ClassBuilder<GamePrefab>& c) {
  c.Field("index", &GamePrefab::index)
      .Field("GameUrl", &GamePrefab::GameUrl)
      .Field("IconImage", &GamePrefab::IconImage)
      .Field("Title", &GamePrefab::Title)
      .Method("GoToUrl", &GamePrefab::GoToUrl);
}

void GamePrefab::GoToUrl() { Urls::Open(GameUrl); }

}  // namespace dh
