#pragma once
// The engine's one shared random generator and the local clock.
#include <cstdint>

namespace dh {

namespace Random {
/// Re-seeds the shared generator. The same seed always gives the same sequence of draws.
void Seed(int32_t seed);
/// Uniform integer in [minInclusive, maxExclusive). Returns minInclusive when the range is empty.
int32_t Between(int32_t minInclusive, int32_t maxExclusive);
/// Uniform float in [minInclusive, maxInclusive].
float Between(float minInclusive, float maxInclusive);
/// Uniform float in [0, 1].
float Fraction();
}  // namespace Random

namespace LocalClock {
/// The local date and time in ticks: 100-nanosecond units since 0001-01-01 00:00 local time.
int64_t NowTicks();
/// Tests and deterministic runs: make NowTicks() answer `ticks` until cleared.
void SetFixedTicks(int64_t ticks);
void ClearFixedTicks();
/// The low 32 bits of NowTicks() as a seed for Random::Seed.
int32_t SeedFromNow();
}  // namespace LocalClock

}  // namespace dh
