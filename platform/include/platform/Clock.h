#pragma once
// Game time and real time. Game time advances by the real frame time (clamped at 1/3 s)
// times the time scale; with time scale 0 no fixed step runs and game-time waits stand still.
namespace dh::Clock {

/// Seconds of game time since the last frame (the fixed step inside a fixed-step call).
float FrameTime();
/// Real seconds since the last frame, clamped at kMaxFrameTime.
float RealFrameTime();
/// The fixed step: 0.02 s of game time.
float FixedStep();
constexpr double kFixedStep = 0.02;
constexpr float kMaxFrameTime = 1.0f / 3.0f;
/// Game-time multiplier; 0 pauses, 1 is normal. [Limit: >= 0]
float Scale();
void SetScale(float scale);
/// Seconds of game time since start-up.
double GameTime();
/// Real seconds since start-up (simulated in headless runs: the sum of real frame times).
double RealTime();
/// Frames run since start-up.
long Frames();
/// True inside the fixed-step phase.
bool InFixedStep();

}  // namespace dh::Clock
