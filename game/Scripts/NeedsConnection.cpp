/*
 * Polls the internet probe each frame and rewrites the button and its two labels when the answer
 * differs from the one last applied.
 */
#include "Scripts/NeedsConnection.h"

#include "_Scripts/Utilities/Show.h"
#include "platform/Log.h"
#include "platform/Probe.h"

namespace dh {

void NeedsConnection::Describe(ClassBuilder<NeedsConnection>& c) {
  c.Field("OnlineLabel", &NeedsConnection::OnlineLabel).Field("OfflineLabel", &NeedsConnection::OfflineLabel);
}

void NeedsConnection::OnCreate() {
  button_ = Get<Button>();
  // Without a button the labels are still swapped.
  if (!button_) Log::Error("NeedsConnection on '" + sceneObject()->path() + "': no Button on the object to switch off");
  if (!OfflineLabel) Log::Error("NeedsConnection on '" + sceneObject()->path() + "': no OfflineLabel; offline it only greys out");
}

// Shown the moment the button appears, not a frame later.
void NeedsConnection::OnActivated() {
  // Matches neither state, so Apply rewrites everything even if the connection is as it was before
  // the object was hidden.
  applied_ = -1;
  Apply();
}

void NeedsConnection::OnFrame() { Apply(); }

void NeedsConnection::Apply() {
  const int offline = Internet::Offline() ? 1 : 0;
  if (offline == applied_) return;
  applied_ = offline;
  if (Button* b = button_.get()) b->SetInteractable(!offline);
  Show(OnlineLabel, !offline);
  Show(OfflineLabel, offline);
}

}  // namespace dh
