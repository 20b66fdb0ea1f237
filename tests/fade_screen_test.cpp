// The screen fader on the headless engine: the share of the remaining distance covered per
// frame, the end of a fade, the instant clear, restarts and the frozen game.
#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/FadeScreen.h"
#include "platform/Clock.h"
#include "platform/UI.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

class FadeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Load(R"({"objects": [
      {"name": "Fader", "components": [
        {"type": "Image", "color": [0.2, 0.3, 0.4, 0]},
        {"type": "FadeScreen"}]}]})"))
        << sim.lastError();
    sim.Frame();
    SceneObject* go = FindObject("Fader");
    ASSERT_NE(go, nullptr);
    fader = go->Get<FadeScreen>();
    image = go->Get<Image>();
    ASSERT_TRUE(fader && image);
  }
  /// Runs `seconds` of steady 60 Hz frames.
  void Run(float seconds) {
    int frames = static_cast<int>(std::lround(seconds * 60));
    sim.Frames(frames);
  }
  /// The opacity after `frames` steady frames of 1/60 s from `from` toward `to` at rate 1.
  static double Expected(double from, double to, int frames) {
    return to + (from - to) * std::pow(1.0 - 1.0 / 60.0, frames);
  }

  Sim sim;
  FadeScreen* fader = nullptr;
  Image* image = nullptr;
};

TEST_F(FadeScreenTest, EachFrameCoversAShareOfTheRemainingDistanceThatDependsOnlyOnItsLength) {
  EXPECT_FALSE(fader->fade);
  EXPECT_FLOAT_EQ(fader->FadingTime, 1);
  EXPECT_EQ(fader->imageBg.get(), image) << "the image is taken from the fader's own object";

  fader->FadeOut();
  EXPECT_TRUE(fader->fade);
  EXPECT_EQ(fader->EndValue, 1);
  EXPECT_EQ(fader->alpha, 0);
  EXPECT_EQ(image->color.a, 0) << "starting a fade does not touch the image itself";

  sim.Frame();
  EXPECT_NEAR(image->color.a, 1.0 / 60.0, 1e-6);
  Run(2.0f - 1.0f / 60.0f);
  // About 86 percent of the way after 2 seconds (1 - e^-2 for continuous frames).
  EXPECT_NEAR(image->color.a, Expected(0, 1, 120), 1e-4);
  EXPECT_GT(image->color.a, 0.86f);
  EXPECT_LT(image->color.a, 0.87f);
  EXPECT_EQ(image->color.a, fader->alpha);
  // Red, green and blue are the scene's and never change.
  EXPECT_EQ(image->color.r, 0.2f);
  EXPECT_EQ(image->color.g, 0.3f);
  EXPECT_EQ(image->color.b, 0.4f);

  // The same fade at rate 2 covers in one second what rate 1 covers in two (to first order).
  fader->FadingTime = 2;
  fader->FadeIn();
  sim.Frame();
  EXPECT_NEAR(fader->alpha, 1.0 - 2.0 / 60.0, 1e-6);
}

TEST_F(FadeScreenTest, AFadeEndsWithinAThousandthOfItsTargetAfterRoughlySevenSeconds) {
  struct Case {
    bool out;
    float target;
  };
  for (Case c : {Case{true, 1}, Case{false, 0}}) {
    if (c.out) fader->FadeOut();
    else fader->FadeIn();
    int frames = 0;
    while (fader->fade && frames < 60 * 20) {
      sim.Frame();
      ++frames;
    }
    ASSERT_FALSE(fader->fade) << "the fade never ended";
    EXPECT_GT(frames, 60 * 6.5);
    EXPECT_LT(frames, 60 * 7.5);
    EXPECT_LT(std::fabs(double(image->color.a) - c.target), 0.001);
    EXPECT_NE(image->color.a, c.target) << "the last computed opacity stays; it is not snapped";
    // An ended fade leaves the image alone.
    float last = image->color.a;
    Run(1);
    EXPECT_EQ(image->color.a, last);
  }
}

TEST_F(FadeScreenTest, StopFadingTwoSecondsIntoAFadeOutClearsTheScreenInOneFrame) {
  fader->FadeOut();
  Run(2);
  float before = image->color.a;
  EXPECT_GT(before, 0.86f);
  fader->StopFading();
  EXPECT_EQ(image->color.a, 0) << "cleared at once, not in the next frame";
  EXPECT_FALSE(fader->fade);
  EXPECT_EQ(fader->alpha, before) << "alpha keeps its value";
  EXPECT_EQ(image->color.r, 0.2f);
  Run(1);
  EXPECT_EQ(image->color.a, 0);
}

TEST_F(FadeScreenTest, FadeInDuringAFadeOutJumpsToOpaqueOnTheNextFrameAndClearsFromThere) {
  fader->FadeOut();
  Run(0.5f);
  EXPECT_LT(image->color.a, 0.5f);
  fader->FadeIn();
  sim.Frame();
  EXPECT_NEAR(image->color.a, 1.0 - 1.0 / 60.0, 1e-6);
  Run(2);
  EXPECT_NEAR(image->color.a, Expected(1, 0, 121), 1e-4);
}

TEST_F(FadeScreenTest, AFrameOfAtLeastOneOverTheRateLandsExactlyOnTheTarget) {
  fader->FadingTime = 5;  // frames are clamped at 1/3 s, so 1/rate must lie below that
  fader->FadeOut();
  sim.engine().Frame(0.25f);
  EXPECT_EQ(image->color.a, 1.0f);
  EXPECT_FALSE(fader->fade);
  fader->FadeIn();
  sim.engine().Frame(0.2f);
  EXPECT_EQ(image->color.a, 0.0f);
  EXPECT_FALSE(fader->fade);
}

TEST_F(FadeScreenTest, TheFadeHoldsStillWhileTheGameIsFrozen) {
  fader->FadeOut();
  Run(1);
  float held = image->color.a;
  Clock::SetScale(0);
  Run(3);
  EXPECT_EQ(image->color.a, held);
  EXPECT_TRUE(fader->fade);
  Clock::SetScale(1);
  sim.Frame();
  EXPECT_GT(image->color.a, held);
}

TEST(FadeScreenWithoutImage, IsLoggedAndFadesNothing) {
  Sim sim;
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Bare", "components": [{"type": "FadeScreen", "FadingTime": 3}]}]})"))
      << sim.lastError();
  EXPECT_EQ(sim.log().Count("Bare", true), 1);
  auto* fader = FindObject("Bare")->Get<FadeScreen>();
  EXPECT_FLOAT_EQ(fader->FadingTime, 3) << "the rate is scene data";
  fader->FadeOut();
  sim.RunFor(1);
  fader->StopFading();
  EXPECT_GT(fader->alpha, 0.9f) << "the arithmetic runs on without an image to show it";
}

}  // namespace
