#include "Scripts/MenuManager.h"

#include <string>

#include "Scripts/AdsController.h"
#include "Scripts/ModsManager.h"
#include "Scripts/SkinManager.h"
#include "Scripts/PersistedKeys.h"
#include "Scripts/Variables.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace dh {

namespace Pk = PersistedKeys;

void MenuManager::Describe(ClassBuilder<MenuManager>& c) {
  c.Field("DifficultyOption", &MenuManager::DifficultyOption)
      .Field("Description", &MenuManager::Description)
      .Field("DarkModeToggle", &MenuManager::DarkModeToggle)
      .Field("MusicToggle", &MenuManager::MusicToggle)
      .Field("AmbientMusicAS", &MenuManager::AmbientMusicAS)
      .Field("BtnClickAS", &MenuManager::BtnClickAS)
      .Method("GoToGameScene", &MenuManager::GoToGameScene)
      .Method("Quit", &MenuManager::Quit);
}

void MenuManager::Click() {
  if (AudioSource* click = BtnClickAS.get()) click->PlayOnce();
}

// ---- start-up ----

void MenuManager::OnFirstFrame() {
  Variables::Money = Pk::LoadMoney();
  const bool levelStored = Pk::HasDifficulty();
  Variables::difficulty = Pk::LoadDifficulty();
  if (Variables::difficulty < 0 || Variables::difficulty > 2) {
    // The dropdown cannot show such a level; left as it is, the next poll would take the
    // dropdown's nearest level for a choice of the player's.
    Log::Error("MenuManager: the stored \"Difficulty\" " + std::to_string(Variables::difficulty) +
               " is not a level (0 to 2); level 0 is used");
    Variables::difficulty = 0;
    Pk::StoreDifficulty(0);
  }
  Variables::IsDarkMode = Pk::LoadIsDarkMode();
  Variables::IsMusicOn = Pk::LoadIsMusic();
  if (AudioSource* music = AmbientMusicAS.get()) music->SetMute(!Variables::IsMusicOn);
  if (Dropdown* d = DifficultyOption.get()) d->SetValueQuietly(Variables::difficulty);
  // A level chosen on an earlier visit is described from the start (only the text: the click,
  // the store and the dark-mode toggle wait for a change). On a first launch the scene's own
  // invitation to choose stays until the player picks a level.
  if (levelStored) DescribeLevel(Variables::difficulty);
  if (Toggle* t = DarkModeToggle.get()) t->SetIsOnQuietly(Variables::IsDarkMode);
  if (Toggle* t = MusicToggle.get()) t->SetIsOnQuietly(Variables::IsMusicOn);
  Atmosphere::SetFog(Variables::IsDarkMode);
  // The looks chosen in the shops, worn from the start (the shops themselves open later, if ever).
  for (SkinManager* shop : FindAll<SkinManager>(true)) shop->WearStoredSkins();
  for (ModsManager* shop : FindAll<ModsManager>(true)) shop->WearStoredMod();
  Log::Info("menu: balance " + std::to_string(Variables::Money) + ", level " + std::to_string(Variables::difficulty) +
            ", dark mode " + (Variables::IsDarkMode ? "on" : "off") + ", music " + (Variables::IsMusicOn ? "on" : "off"));
}

// ---- polling ----

void MenuManager::OnFrame() {
  // The dropdown is polled before the dark mode toggle because its handler may flip that toggle;
  // the check below then picks up the flip in the same frame.
  if (Dropdown* d = DifficultyOption.get(); d && d->value() != Variables::difficulty) {
    Variables::difficulty = d->value();
    Pk::StoreDifficulty(Variables::difficulty);
    OnDifficultyChanged();
  }
  if (Toggle* t = DarkModeToggle.get(); t && t->isOn() != Variables::IsDarkMode) {
    Variables::IsDarkMode = t->isOn();
    OnDarkModeToggled(Variables::IsDarkMode);
  }
  if (Toggle* t = MusicToggle.get(); t && t->isOn() != Variables::IsMusicOn) {
    Variables::IsMusicOn = t->isOn();
    OnMusicToggleClicked(Variables::IsMusicOn);
  }
}

// ---- handlers ----

const char* MenuManager::LevelText(int32_t level) {
  switch (level) {
    case 2: return kLevel2Text;
    case 1: return kLevel1Text;
    default: return kLevel0Text;  // level 0, and any other value (which goes back to 0)
  }
}

void MenuManager::DescribeLevel(int32_t level) {
  if (Text* t = Description.get()) t->SetText(LevelText(level));
}

void MenuManager::OnDifficultyChanged() {
  Click();
  DescribeLevel(Variables::difficulty);
  Toggle* dark = DarkModeToggle.get();
  switch (Variables::difficulty) {
    case 2:
      Variables::TempDarkModeValue = Variables::IsDarkMode;
      if (dark) {
        dark->SetIsOnQuietly(true);
        dark->SetInteractable(false);
      }
      return;
    case 1:
    case 0:
      break;
    default:
      if (Dropdown* d = DifficultyOption.get()) d->SetValueQuietly(0);
      break;
  }
  if (dark) {
    dark->SetInteractable(true);
    dark->SetIsOnQuietly(Variables::TempDarkModeValue);
  }
}

void MenuManager::OnDarkModeToggled(bool value) {
  Pk::StoreIsDarkMode(value);
  Click();
  // Reads the shared variable rather than `value`, so the caller must have set it first, as
  // OnFrame does.
  Atmosphere::SetFog(Variables::IsDarkMode);
}

void MenuManager::OnMusicToggleClicked(bool value) {
  Pk::StoreIsMusic(value);
  // The music is muted, not stopped, so the toggle never has to start it again.
  if (AudioSource* music = AmbientMusicAS.get()) music->SetMute(!value);
  Click();
}

void MenuManager::GoToGameScene() {
  Click();
  // Without an ad controller the game starts all the same.
  if (AdsController* ads = AdsController::Instance()) ads->ShowInterstitialAds();
  // Called right after the ad request, whatever came of it.
  Scenes::Load("GameScene");
}

void MenuManager::Quit() {
  Click();
  App::Quit();
}

}  // namespace dh
