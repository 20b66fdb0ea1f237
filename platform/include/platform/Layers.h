#pragma once
// Layers (0-31) and the masks ray casts take: one bit per layer.
#include <cstdint>

namespace dh {

/// Layers with a meaning to the engine.
namespace Layers {
constexpr int kCount = 32;
constexpr int kDefault = 0;
constexpr int kIgnoreRays = 2;  // skipped by the default ray mask
}  // namespace Layers

namespace LayerBits {
constexpr int32_t kEverything = -1;
constexpr int32_t kRayDefault = ~(1 << Layers::kIgnoreRays);  // every layer but kIgnoreRays
constexpr int32_t Of(int layer) { return int32_t(1u << layer); }
}  // namespace LayerBits

}  // namespace dh
