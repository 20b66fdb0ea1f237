/*
 * Drives the days as a chain of timed calls. initializeScene shows the title card and FadeScreenIn
 * opens the view; a capture runs ShowBloodFX, FadeScreenOut and OnPlayerCaptured, which either
 * ends the game or returns through respawn to initializeScene. DayCounter and MaxDays decide which
 * way it goes, and capturing_ keeps a second capture from starting a second chain. PauseGame and
 * OnGameOver stop the clock, so UnPauseGame and GoToMainMenu set its scale back to 1.
 */
#include "Scripts/UIManager.h"

#include <string>

#include "Scripts/AdsController.h"
#include "Scripts/GameManager.h"
#include "Scripts/PersistedKeys.h"
#include "Scripts/Player.h"
#include "Scripts/Variables.h"
#include "platform/Character.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Clock.h"
#include "_Scripts/Utilities/Show.h"

namespace dh {

void UIManager::Describe(ClassBuilder<UIManager>& c) {
  c.Field("gameoverpanel", &UIManager::gameoverpanel)
      .Field("gamewinpanel", &UIManager::gamewinpanel)
      .Field("Daycounterpanel", &UIManager::Daycounterpanel)
      .Field("BloodFx", &UIManager::BloodFx)
      .Field("ExtraDayPanel", &UIManager::ExtraDayPanel)
      .Field("NotificationIcon", &UIManager::NotificationIcon)
      .Field("daycounterText", &UIManager::daycounterText)
      .Field("fadeScreen", &UIManager::fadeScreen)
      .Field("DayCounter", &UIManager::DayCounter)
      .Field("MaxDays", &UIManager::MaxDays)
      .Field("SensitivitySlider", &UIManager::SensitivitySlider)
      .Method("ShowBloodFX", &UIManager::ShowBloodFX)
      .Method("FadeScreenOut", &UIManager::FadeScreenOut)
      .Method("OnPlayerCaptured", &UIManager::OnPlayerCaptured)
      .Method("FadeScreenIn", &UIManager::FadeScreenIn)
      .Method("OnGameOver", &UIManager::OnGameOver)
      .Method("OnGameWin", &UIManager::OnGameWin)
      .Method("GoToMainMenu", &UIManager::GoToMainMenu)
      .Method("PauseGame", &UIManager::PauseGame)
      .Method("UnPauseGame", &UIManager::UnPauseGame)
      .Method("ShowExtraDayPanel", &UIManager::ShowExtraDayPanel)
      .Method("GetExtraDay", &UIManager::GetExtraDay)
      .Method("ShowAds", &UIManager::ShowAds);
}

void UIManager::OnFirstFrame() {
  Sensitivity = PersistedKeys::LoadSensitivity();
  // The slider limits a stored value outside its range; updateSensitivity below takes the
  // limited value back and stores it.
  if (Slider* slider = SensitivitySlider.get()) slider->SetValue(Sensitivity);
  initializeScene();
  updateSensitivity();
  // A move of the slider is taken, stored and applied at once, so a sensitivity changed in the
  // pause panel is kept even when the game is closed from there.
  if (Slider* slider = SensitivitySlider.get()) slider->changed.Subscribe([this](float) { updateSensitivity(); }, this);
  // PauseGame and OnGameOver set the scale to 0; the scene starts with running time whatever was
  // left before.
  Clock::SetScale(1);
}

// ---- the start of a day ----

void UIManager::initializeScene() {
  // Runs for the first day and again after each capture, so the last-day text and the offer also
  // appear when DayCounter reaches MaxDays later on.
  if (DayCounter == MaxDays) {
    if (Text* text = daycounterText.get()) text->SetText("Day " + std::to_string(DayCounter) + ", Last Day");
    ShowExtraDayPanel();
  } else {
    if (Text* text = daycounterText.get()) text->SetText("Day " + std::to_string(DayCounter));
  }
  Show(Daycounterpanel, true);
  if (FadeScreen* fader = fadeScreen.get()) fader->StopFading();
  Schedule("FadeScreenIn", 3);
  if (GameManager* manager = GameManager::Instance()) manager->PlayAmbientMusic();
}

void UIManager::FadeScreenIn() {
  if (FadeScreen* fader = fadeScreen.get()) fader->FadeIn();
  if (GameManager* manager = GameManager::Instance()) Show(manager->TouchControlsPanel, true);
  // The title card goes 0.2 s after the fade-in starts, and the advert is asked for after 0.1 s,
  // while the card is still up.
  StartSequence(GameobjectSetActive(Daycounterpanel, false, 0.2f));
  StartSequence(ShowAdsCorot());
}

// Go is taken by value so that the coroutine keeps its own Ref across the wait.
Routine UIManager::GameobjectSetActive(Ref<SceneObject> Go, bool active, float waittime) {
  co_await Wait{waittime};
  Show(Go, active);
}

Routine UIManager::ShowAdsCorot() {
  co_await Wait{0.1f};
  ShowAds();
}

Routine UIManager::InitializeSceneCorot() {
  co_await Wait{2};
  initializeScene();
}

// ---- a capture ----

void UIManager::ShowBloodFX(float waittimetofade) {
  if (capturing_) {
    // The first capture's sequence already runs; a second day decision would skip a day.
    Log::Info("UIManager: a capture is already in progress; the second one is ignored");
    return;
  }
  capturing_ = true;
  Log::Info("capture: the player is caught on day " + std::to_string(DayCounter));
  GameManager* manager = GameManager::Instance();
  if (manager && manager->player)
    if (Collider* body = manager->player->Get<Collider>()) body->set_enabled(false);
  Show(BloodFx, true);
  // With a waittimetofade of 1, the fade-out starts at 1 s, the day decision falls at 3 s, the
  // title card comes at 5 s and the fade-in at 8 s.
  Schedule("FadeScreenOut", waittimetofade);
  if (manager && manager->AmbientMusicAS) manager->AmbientMusicAS->Stop();
}

void UIManager::FadeScreenOut() {
  if (FadeScreen* fader = fadeScreen.get()) fader->FadeOut();
  Schedule("OnPlayerCaptured", 2);
}

void UIManager::OnPlayerCaptured() {
  // Cleared before the decision, so the next day can have a capture of its own.
  capturing_ = false;
  // With MaxDays 5, a capture on day 4 leads to day 5 and one on day 5 ends the game.
  if (DayCounter >= MaxDays) {
    OnGameOver();
    return;
  }
  DayCounter += 1;
  Log::Info("day " + std::to_string(DayCounter) + " begins");
  respawn();
}

void UIManager::respawn() {
  Show(BloodFx, false);
  // Listeners are called after DayCounter has gone up and 2 s before the title card, so they
  // already see the new day's number.
  OnRespawn.Fire();
  StartSequence(InitializeSceneCorot());
}

// ---- the end of a play-through ----

void UIManager::OnGameOver() {
  Log::Info("game over on day " + std::to_string(DayCounter));
  Show(gameoverpanel, true);
  if (FadeScreen* fader = fadeScreen.get()) fader->StopFading();
  Show(BloodFx, false);
  ShowAds();
  Clock::SetScale(0);
}

void UIManager::OnGameWin() {
  Log::Info("Congratulations");
  Log::Info("win: the player escaped on day " + std::to_string(DayCounter));
  Show(gamewinpanel, true);
  Schedule("GoToMainMenu", 2);
}

// Also reached from a stopped clock, so the scale is set back before the menu loads; the slider's
// value is stored first.
void UIManager::GoToMainMenu() {
  updateSensitivity();
  Clock::SetScale(1);
  ShowAds();
  Scenes::Load("MainMenu");
}

// ---- pause and sensitivity ----

void UIManager::PauseGame() {
  ShowAds();
  Clock::SetScale(0);
}

void UIManager::UnPauseGame() {
  updateSensitivity();
  Clock::SetScale(1);
}

void UIManager::updateSensitivity() {
  // Without a slider the current Sensitivity is kept, and is still stored and handed to the
  // camera.
  if (Slider* slider = SensitivitySlider.get()) Sensitivity = slider->value();
  PersistedKeys::StoreSensitivity(Sensitivity);
  CameraController::SetLookSensitivity(Sensitivity);
}

// ---- the extra day ----

void UIManager::ShowExtraDayPanel() {
  if (Variables::Money >= 100 && DayCounter == MaxDays) {
    Show(NotificationIcon, true);
    Show(ExtraDayPanel, true);
  }
}

void UIManager::GetExtraDay() {
  Variables::Money -= 100;
  PersistedKeys::StoreMoney();
  // On day 5 of 5 this makes the limit 6, so a capture finds 5 >= 6 false and day 6 follows. Day 6
  // is then the last day, and the offer can come again.
  MaxDays += 1;
  Show(ExtraDayPanel, false);
  Show(NotificationIcon, false);
}

// ---- adverts ----

void UIManager::ShowAds() {
  if (AdsController* ads = AdsController::Instance()) {
    ads->ShowInterstitialAds();
  } else {
    Log::Info("UIManager: no AdsController in the scene; advert request skipped");
  }
}

}  // namespace dh
