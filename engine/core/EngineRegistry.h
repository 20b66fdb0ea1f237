#pragma once
namespace dh {
/// Registers the engine's own component classes and asset loaders (once; safe to call again).
void RegisterEngineClasses();
}  // namespace dh
