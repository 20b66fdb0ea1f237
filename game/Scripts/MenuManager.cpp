#include "Scripts/MenuManager.h"

#include "Scripts/AdsController.h"

namespace dh {

void MenuManager::Describe(ClassBuilder<MenuManager>& c) {
  c.Field("BtnClickAS", &MenuManager::BtnClickAS).Method("GoToGameScene", &MenuManager::GoToGameScene);
}

void MenuManager::GoToGameScene() {
  if (AudioSource* click = BtnClickAS.get()) click->Play();
  // Without an ad controller the game starts all the same.
  if (AdsController* ads = AdsController::Instance()) ads->ShowInterstitialAds();
  Scenes::Load("GameScene");
}

}  // namespace dh
