#pragma once
// The course of a play-through: the days with their title cards, the capture of the player and
// the start of the next day, the last day and the extra day bought with coins, game over, the
// win, pause and resume, the look sensitivity and the way back to the main menu.
#include <cstdint>

#include "_Scripts/Utilities/StaticInstance.h"
#include "Scripts/FadeScreen.h"
#include "platform/Events.h"
#include "platform/Registry.h"
#include "platform/Routine.h"
#include "platform/UI.h"

namespace dh {

class UIManager : public Singleton<UIManager> {
 public:
  /// The look sensitivity (1 at program start; the slider keeps it from 0.1 to 10). Each change
  /// is stored and handed to the camera controllers (CameraController::SetLookSensitivity).
  static inline float Sensitivity = 1;

  Ref<SceneObject> gameoverpanel;
  Ref<SceneObject> gamewinpanel;
  Ref<SceneObject> Daycounterpanel;   // the title card of each day
  Ref<SceneObject> BloodFx;           // the blood overlay of a capture
  Ref<SceneObject> ExtraDayPanel;     // the offer of an extra day; its accept control calls GetExtraDay
  Ref<SceneObject> NotificationIcon;  // shown with the offer
  Ref<Text> daycounterText;          // the title card's text
  Ref<FadeScreen> fadeScreen;
  int32_t DayCounter = 1;            // the current day, from 1
  int32_t MaxDays = 5;               // the number of the last day
  Ref<Slider> SensitivitySlider;     // taken at start, at each move, on resume and on the way to the menu
  Event<> OnRespawn;                 // fired at the start of each new day after a capture

  /// The capture: blood overlay, music off, fade-out after `waittimetofade` s.
  void ShowBloodFX(float waittimetofade);
  void FadeScreenOut();
  /// The day decision: the next day, or game over on the last day.
  void OnPlayerCaptured();
  void FadeScreenIn();
  void OnGameOver();
  void OnGameWin();
  void GoToMainMenu();
  void PauseGame();
  void UnPauseGame();
  /// Offers the extra day when the balance allows it on the last day.
  void ShowExtraDayPanel();
  void GetExtraDay();
  /// Asks the ad controller for an interstitial (it decides whether one shows).
  void ShowAds();

  void OnFirstFrame() override;

  static void Describe(ClassBuilder<UIManager>& c);

 private:
  void initializeScene();
  void respawn();
  void updateSensitivity();  // takes the slider's value, stores it and sets the look rate
  Routine InitializeSceneCorot();
  Routine ShowAdsCorot();
  Routine GameobjectSetActive(Ref<SceneObject> Go, bool active, float waittime);

  bool capturing_ = false;  // from a capture until its day decision
};

}  // namespace dh
