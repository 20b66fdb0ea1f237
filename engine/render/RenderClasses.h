#pragma once
// Engine side of the render model (platform/Render.h): the registration of its classes, the
// lists of what is switched on (renderers, lights, cameras) that the window's renderer reads,
// and the system that gives every scene load its render settings.
#include <vector>

#include "engine/core/Engine.h"
#include "platform/Render.h"

namespace dh {

/// Registers MeshView, Light, Camera and the Texture, Sprite, Mesh and Material loaders
/// (once; safe to call again).
void RegisterRenderClasses();

namespace render {

/// Renderers, lights and cameras that are enabled on active objects. Cameras are in the order
/// they were switched on (the last one shows).
const std::vector<MeshView*>& Renderers();
const std::vector<Light*>& Lights();
const std::vector<Camera*>& Cameras();

/// Tells `listener` (with `context`) of each renderer as it is destroyed, so that whatever keeps
/// a renderer's address (the window's renderer, for its merged surfaces) can forget it.
using RendererGoneListener = void (*)(const MeshView*, void*);
void AddRendererGoneListener(RendererGoneListener listener, void* context);
void RemoveRendererGoneListener(RendererGoneListener listener, void* context);

/// The player's brightness of the 3D view, a gamma: what the renderer shades at level c (0..1)
/// is shown at c^(1 / brightness), so 1 shows it as lit, more lifts the dark tones most, less
/// sinks them. Widgets are drawn as they are. Kept for the whole run; headless runs keep the
/// value and draw nothing. [Limit: kMinBrightness .. kMaxBrightness]
constexpr float kMinBrightness = 0.5f, kMaxBrightness = 2.0f;
void SetViewBrightness(float brightness);
float ViewBrightness();
/// Where a level `c` (0..1) of the 3D view is shown at the brightness in effect.
float ShownLevel(float c);

/// A new run of the engine: forgets the shared materials (the next load reads the files again)
/// and the render settings.
void ResetForNewEngine();

/// Gives each scene load the render settings of its file (see Atmosphere).
class RenderSystem final : public EngineSystem {
 public:
  void SceneUnloading() override;
};

}  // namespace render
}  // namespace dh
