#pragma once
// The security room's monitor: the interact key shows what a camera elsewhere in the house sees
// (the player's view switched to that camera, with its overlay), and the interact key or Escape
// (the overlay's back button) brings the player's own view back. While watching the player stands
// still; a capture or a new day ends the watching, and so does any other view that takes over.
#include <string>

#include "Scripts/Interactable.h"
#include "platform/Scene.h"

namespace dh {

class CameraMonitor : public Interactable {
 public:
  Ref<SceneObject> MonitorCamera;            // the watching camera's object (off until used)
  Ref<SceneObject> MonitorPanel;             // the overlay shown over its picture (off until used)
  std::string UseText = "Watch the camera";  // the prompt at the monitor
  std::string BackText = "Back";             // the interact key's hint while watching

  void CanInteract() override;  // the icon and the prompt
  void Interact() override;     // starts watching, or stops
  std::string ActionWord() const override { return watching_ ? BackText : "Watch"; }
  /// Switches the view to MonitorCamera (nothing while already watching or without a camera).
  void StartWatching();
  /// Gives the player's own view back (nothing when not watching).
  void StopWatching();
  bool watching() const { return watching_; }

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDeactivated() override;

  static void Describe(ClassBuilder<CameraMonitor>& c);

 private:
  /// Ends the watching; `byPlayer` (E, Escape) brings the controls and the prompt back at once.
  void Stop(const std::string& why, bool byPlayer);
  bool watching_ = false;
  long toggledFrame_ = -1;          // the frame of the last start or stop: one key press toggles once
  bool touchControlsWereOn_ = false;
  float moverSpeed_ = 0;            // the player's walking speed before watching
};

}  // namespace dh
