/*
 * Logs the player's choice and asks the application to quit; Describe exposes Quit by name.
 */
#include "engine/ui/settings/QuitAction.h"

#include "platform/Log.h"
#include "platform/Scene.h"

namespace dh {

void QuitAction::Quit() {
  Log::Info("the player quits the game");
  App::Quit();
}

void QuitAction::Describe(ClassBuilder<QuitAction>& c) { c.Method("Quit", &QuitAction::Quit); }

}  // namespace dh
