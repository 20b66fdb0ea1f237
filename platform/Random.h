#pragma once
// The engine's one shared random generator and the local clock.
#include <cstdint>

namespace dh {

namespace Random {
/// Re-seeds the shared generator. The same seed always gives the same sequence of draws.
void InitState(int32_t seed);
/// Uniform integer in [minInclusive, maxExclusive). Returns minInclusive when the range is empty.
int32_t Range(int32_t minInclusive, int32_t maxExclusive);
/// Uniform float in [minInclusive, maxInclusive].
float Range(float minInclusive, float maxInclusive);
/// Uniform float in [0, 1].
float Value();
}  // namespace Random

namespace Clock {
/// The local date and time in ticks: 100-nanosecond units since 0001-01-01 00:00 local time.
int64_t NowTicks();
/// Tests and deterministic runs: make NowTicks() answer `ticks` until cleared.
void SetFixedTicks(int64_t ticks);
void ClearFixedTicks();
/// The low 32 bits of NowTicks() as a seed for Random::InitState.
int32_t SeedFromNow();
}  // namespace Clock

}  // namespace dh
