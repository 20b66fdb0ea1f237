#pragma once
// The full-screen fader: animates the opacity of the image on its own object, to opaque at a
// capture and back to clear when a day begins. Each frame the opacity covers a share of the
// remaining distance that depends only on the frame's duration, so it moves fast at first and
// then settles; the fade ends once it is within 0.001 of its target.
#include "platform/Script.h"
#include "platform/Registry.h"
#include "platform/UI.h"

namespace dh {

class FadeScreen : public Script {
 public:
  Ref<Image> imageBg;      // the image on this object (taken when it is created); only its alpha changes
  float FadingTime = 1;    // fade rate per second; larger is faster
  float EndValue = 0;      // target opacity: 0 clear, 1 opaque
  float alpha = 0;         // current opacity
  bool fade = false;       // a fade is running

  /// From opaque to clear (the image changes in the next frame's step).
  void FadeIn();
  /// From clear to opaque (the image changes in the next frame's step).
  void FadeOut();
  /// Ends any fade and clears the image at once (alpha keeps its value).
  void StopFading();

  void OnCreate() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<FadeScreen>& c);
};

}  // namespace dh
