/*
 * Applies the choices held in Variables to the scene once at the start, then compares the music
 * toggle with its variable every frame and passes a change on to the stored setting and the
 * ambient music.
 */
#include "Scripts/GameSettings.h"

#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/PersistedKeys.h"
#include "Scripts/Variables.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace dh {

void GameSettings::Describe(ClassBuilder<GameSettings>& c) {
  c.Field("speedFactor", &GameSettings::speedFactor)
      .Field("MusicToggle", &GameSettings::MusicToggle)
      .Method("OnMusicToggleClicked", &GameSettings::OnMusicToggleClicked);
}

void GameSettings::OnCreate() { Atmosphere::SetFog(Variables::IsDarkMode); }

void GameSettings::OnFirstFrame() {
  Log::Info("play settings: level " + std::to_string(Variables::difficulty) + ", dark mode " +
            (Variables::IsDarkMode ? "on" : "off") + ", music " + (Variables::IsMusicOn ? "on" : "off"));
  // Starts the toggle equal to the variable, so the first comparison in OnFrame finds no change
  // and stores nothing.
  if (Toggle* t = MusicToggle.get()) t->SetIsOnQuietly(Variables::IsMusicOn);
  GameManager* gm = GameManager::Instance();
  if (!gm) {
    Log::Error("GameSettings on '" + sceneObject()->path() + "': no GameManager; music and difficulty not applied");
    return;
  }
  // Muted rather than stopped, so the delayed Play in GameManager stays silent while music is off.
  if (AudioSource* music = gm->AmbientMusicAS.get()) music->SetMute(!Variables::IsMusicOn);
  for (Ref<EnemyAI>& ref : gm->enemies) {
    EnemyAI* enemy = ref.get();
    if (!enemy) continue;
    // Level 1 matches neither branch and leaves the enemies as the scene set them.
    if (Variables::difficulty == 2) {
      enemy->SetSpeed(speedFactor);
    } else if (Variables::difficulty == 0) {
      enemy->sceneObject()->SetActivated(false);
    }
  }
}

void GameSettings::OnFrame() {
  Toggle* t = MusicToggle.get();
  if (t && t->isOn() != Variables::IsMusicOn) {
    // Updated before the call, so one change of the toggle is handled once and not again next
    // frame.
    Variables::IsMusicOn = t->isOn();
    OnMusicToggleClicked(Variables::IsMusicOn);
  }
}

void GameSettings::OnMusicToggleClicked(bool value) {
  PersistedKeys::StoreIsMusic(value);
  if (GameManager* gm = GameManager::Instance())
    if (AudioSource* music = gm->AmbientMusicAS.get()) music->SetMute(!value);
}

}  // namespace dh
