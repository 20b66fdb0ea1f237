#include "NetworkCheck.h"

#include <functional>

#include "platform/Clock.h"
#include "platform/Events.h"

namespace dh {

void NetworkCheck::Describe(ClassBuilder<NetworkCheck>& c) {
  c.Field("CanvasPanel", &NetworkCheck::CanvasPanel)
      .Method("CheckConnection", &NetworkCheck::CheckConnection)
      .Method("RetryCheck", &NetworkCheck::RetryCheck);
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
  if (SceneObject* panel = CanvasPanel.get()) panel->SetActivated(connectionResult != Internet::ProbeResult::Working);
}

void NetworkCheck::RetryCheck() {
  if (SceneObject* panel = CanvasPanel.get()) panel->SetActivated(false);
  networkTimer = RetryTime;
}

}  // namespace dh
