/*
 * Copies three remote-configuration values into the inherited flags and the static JsonText,
 * defaulting to off and empty, for the base class's start-up sequence to apply.
 */
#include "MyMoreGamesManager.h"

#include "platform/RemoteConfig.h"

namespace dh {

void MyMoreGamesManager::Describe(ClassBuilder<MyMoreGamesManager>& c) {
  c.Method("UpdateUIStatue", &MyMoreGamesManager::UpdateUIStatue);
}

void MyMoreGamesManager::ReadKeys() {
  isPassedReview = RemoteConfig::GetBool("isPassedReview", false);
  isShowMoreGames = RemoteConfig::GetBool("IsShowMoreGames", false);
  JsonText = RemoteConfig::GetString("JsonText", "");
}

}  // namespace dh
