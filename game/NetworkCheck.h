#pragma once
// Watches the internet connection while the game runs: it probes at a fixed period of running
// game time and shows the no-connection panel whenever a probe fails. The panel's retry button
// hides it and brings the next probe forward; its "Play offline" button sends it away for the
// rest of the run (the probes go on, so the online offers come back with the connection).
#include "platform/Probe.h"
#include "platform/Registry.h"
#include "platform/Script.h"

namespace dh {

class NetworkCheck : public Script {
 public:
  Ref<SceneObject> CanvasPanel;              // the no-connection panel, with its text and retry button
  static inline float NetworkCheckTime = 60;  // s of running game time between two probes
  static inline float RetryTime = 10;         // s of running game time from a retry press to the next probe
  static inline bool PlayingOffline = false;  // the player chose to play without the internet (this run)

  /// Asks the internet-availability probe, with CompleteMethod as its answer.
  void CheckConnection();
  /// Shows the panel for any answer but working, hides it for working.
  void CompleteMethod(Internet::ProbeResult connectionResult);
  /// The retry button: hides the panel; the next probe comes RetryTime later.
  void RetryCheck();
  /// The "Play offline" button: hides the panel and keeps it away until the game starts again.
  void PlayOffline();

  void OnFrame() override;

  static void Describe(ClassBuilder<NetworkCheck>& c);

 private:
  float networkTimer = 0;  // s of game time left until the next probe
};

}  // namespace dh
