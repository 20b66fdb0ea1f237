#include "Scripts/CameraMonitor.h"

#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "Scripts/UIManager.h"
#include "_Scripts/Utilities/Show.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace dh {

namespace {

Player* ThePlayer() {
  GameManager* gm = GameManager::Instance();
  return gm ? gm->player.get() : nullptr;
}

}  // namespace

void CameraMonitor::OnFirstFrame() {
  if (!MonitorCamera || !MonitorCamera->Get<Camera>())
    Log::Error("CameraMonitor on '" + sceneObject()->path() + "' has no MonitorCamera with a Camera: it shows nothing");
  // A new day starts with the player's own view.
  if (UIManager* ui = UIManager::Instance())
    ui->OnRespawn.Subscribe([this] { if (watching_) Stop("a new day", false); }, this);
}

void CameraMonitor::CanInteract() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  Show(gm->InteractionImage, true);
  gm->ShowDescriptiontext(watching_ ? BackText : UseText);
}

void CameraMonitor::Interact() {
  if (watching_) StopWatching();
  else StartWatching();
}

void CameraMonitor::StartWatching() {
  if (watching_ || toggledFrame_ == Clock::Frames()) return;
  Camera* camera = MonitorCamera ? MonitorCamera->Get<Camera>() : nullptr;
  if (!camera) return;
  Player* player = ThePlayer();
  GameManager* gm = GameManager::Instance();
  watching_ = true;
  toggledFrame_ = Clock::Frames();
  MonitorCamera->SetActivated(true);  // the camera switched on last is the one that shows
  Show(MonitorPanel, true);
  // The player stands still at the desk (the body stays where enemies can find it) and the
  // view does not turn; the on-screen controls give way to the overlay.
  if (player) {
    if (player->mover) {
      moverSpeed_ = player->mover->speed;
      player->mover->speed = 0;
    }
    if (player->CameraControl)
      if (auto* look = player->CameraControl->Get<CameraController>()) look->set_enabled(false);
  }
  touchControlsWereOn_ = gm && gm->TouchControlsPanel && gm->TouchControlsPanel->activeOwn();
  if (touchControlsWereOn_) gm->TouchControlsPanel->SetActivated(false);
  // The camera's picture is the whole screen: no crosshair icon or prompt over it.
  if (gm) {
    Show(gm->InteractionImage, false);
    if (gm->DescriptionText) gm->DescriptionText->sceneObject()->SetActivated(false);
  }
  Log::Info("the monitor '" + sceneObject()->path() + "' shows '" + MonitorCamera->path() + "'");
}

void CameraMonitor::StopWatching() {
  if (!watching_ || toggledFrame_ == Clock::Frames()) return;
  Stop("back", true);
}

void CameraMonitor::Stop(const std::string& why, bool byPlayer) {
  watching_ = false;
  toggledFrame_ = Clock::Frames();
  Show(MonitorCamera, false);  // the view goes back to the one before
  Show(MonitorPanel, false);
  Player* player = ThePlayer();
  if (player) {
    if (player->mover) player->mover->speed = moverSpeed_;
    if (player->CameraControl)
      if (auto* look = player->CameraControl->Get<CameraController>()) look->set_enabled(true);
  }
  GameManager* gm = GameManager::Instance();
  // A capture hides the controls itself: they come back with the next day, not here.
  if (byPlayer) {
    if (touchControlsWereOn_ && gm && gm->TouchControlsPanel) gm->TouchControlsPanel->SetActivated(true);
    CanInteract();  // the player looks at the monitor again
  }
  touchControlsWereOn_ = false;
  Log::Info("the monitor '" + sceneObject()->path() + "' is left (" + why + ")");
}

void CameraMonitor::OnFrame() {
  if (!watching_) return;
  // Another view took over (an enemy's attack camera): the watching is over.
  Camera* camera = MonitorCamera ? MonitorCamera->Get<Camera>() : nullptr;
  if (!camera || Camera::Shown() != camera) {
    Stop("another view took over", false);
    return;
  }
  // The interact key leaves even when the player's ray has drifted off the monitor.
  if (Keys::Pressed(Keys::E)) StopWatching();
}

void CameraMonitor::OnDeactivated() {
  if (watching_) Stop("the monitor is gone", false);
}

void CameraMonitor::Describe(ClassBuilder<CameraMonitor>& c) {
  c.Field("MonitorCamera", &CameraMonitor::MonitorCamera)
      .Field("MonitorPanel", &CameraMonitor::MonitorPanel)
      .Field("UseText", &CameraMonitor::UseText)
      .Field("BackText", &CameraMonitor::BackText)
      .Method("StartWatching", &CameraMonitor::StartWatching)
      .Method("StopWatching", &CameraMonitor::StopWatching);
}

}  // namespace dh
