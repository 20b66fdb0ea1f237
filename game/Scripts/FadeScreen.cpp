#include "Scripts/FadeScreen.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Clock.h"

namespace dh {

void FadeScreen::Describe(ClassBuilder<FadeScreen>& c) {
  c.Field("FadingTime", &FadeScreen::FadingTime)
      .Field("EndValue", &FadeScreen::EndValue)
      .Field("alpha", &FadeScreen::alpha)
      .Field("fade", &FadeScreen::fade)
      .Method("FadeIn", &FadeScreen::FadeIn)
      .Method("FadeOut", &FadeScreen::FadeOut)
      .Method("StopFading", &FadeScreen::StopFading);
}

void FadeScreen::OnCreate() {
  imageBg = Get<Image>();
  if (!imageBg) Log::Error("FadeScreen on '" + sceneObject()->path() + "' has no Image on its object; it fades nothing");
}

void FadeScreen::FadeIn() {
  fade = true;
  EndValue = 0;
  alpha = 1;
}

void FadeScreen::FadeOut() {
  fade = true;
  EndValue = 1;
  alpha = 0;
}

void FadeScreen::StopFading() {
  fade = false;
  if (Image* image = imageBg.get()) image->color.a = 0;
}

void FadeScreen::OnFrame() {
  if (!fade) return;
  // The share of the remaining distance covered this frame depends only on the frame's length;
  // a frame of 1/FadingTime s or more lands exactly on the target.
  float step = std::clamp(Clock::FrameTime() * FadingTime, 0.0f, 1.0f);
  alpha = alpha + (EndValue - alpha) * step;
  if (Image* image = imageBg.get()) image->color.a = alpha;
  if (std::fabs(static_cast<double>(alpha) - static_cast<double>(EndValue)) < 0.001) fade = false;
}

}  // namespace dh
