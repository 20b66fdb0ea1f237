#include "NetworkCheck.h"

#include <functional>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Log.h"

namespace dh {

void NetworkCheck::Describe(ClassBuilder<NetworkCheck>& c) {
  c.Field("CanvasPanel", &NetworkCheck::CanvasPanel)
      .Method("CheckConnection", &NetworkCheck::CheckConnection)
      .Method("RetryCheck", &NetworkCheck::RetryCheck)
      .Method("PlayOffline", &NetworkCheck::PlayOffline);
}

void NetworkCheck::OnFrame() {
  // The period runs from the request, not from the answer; a stopped clock stops it too.
  if (networkTimer > 0) {
    networkTimer -= Clock::FrameTime();
    return;
  }
  networkTimer = NetworkCheckTime;
  CheckConnection();
}

void NetworkCheck::CheckConnection() {
  // An answer that comes after this component is gone does nothing.
  Internet::Probe(Guarded<Internet::ProbeResult>(
      this, std::function<void(Internet::ProbeResult)>([this](Internet::ProbeResult r) { CompleteMethod(r); })));
}

void NetworkCheck::CompleteMethod(Internet::ProbeResult connectionResult) {
  // Once the player chose to play offline, a failing answer no longer brings the panel back;
  // the answer still counts for the adverts and the offers (platform/Probe.h keeps it).
  bool failed = connectionResult != Internet::ProbeResult::Working;
  if (SceneObject* panel = CanvasPanel.get()) panel->SetActivated(failed && !PlayingOffline);
}

void NetworkCheck::RetryCheck() {
  if (SceneObject* panel = CanvasPanel.get()) panel->SetActivated(false);
  networkTimer = RetryTime;
}

void NetworkCheck::PlayOffline() {
  if (!PlayingOffline) Log::Info("NetworkCheck: playing offline; the no-connection panel stays away until the next start");
  PlayingOffline = true;
  if (SceneObject* panel = CanvasPanel.get()) panel->SetActivated(false);
}

}  // namespace dh
