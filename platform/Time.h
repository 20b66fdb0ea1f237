#pragma once
// Game time and real time. Game time advances by the real frame time (clamped at 1/3 s)
// times the time scale; with time scale 0 no fixed step runs and game-time waits stand still.
namespace dh::Time {

/// Seconds of game time since the last frame (the fixed step inside FixedUpdate).
float deltaTime();
/// Real seconds since the last frame, clamped at maximumDeltaTime.
float unscaledDeltaTime();
/// The fixed step: 0.02 s of game time.
float fixedDeltaTime();
constexpr float kMaximumDeltaTime = 1.0f / 3.0f;
/// Game-time multiplier; 0 pauses, 1 is normal. [Limit: >= 0]
float timeScale();
void SetTimeScale(float scale);
/// Seconds of game time since start-up.
double time();
/// Real seconds since start-up (simulated in headless runs: the sum of real frame times).
double realtimeSinceStartup();
/// Frames run since start-up.
long frameCount();
/// True inside the fixed-step phase.
bool inFixedStep();

}  // namespace dh::Time
