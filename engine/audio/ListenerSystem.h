#pragma once
// The sound's listener follows the camera that shows: at the end of every frame (after the
// late steps have placed the cameras) and as soon as a scene has loaded, so the voices a new
// scene starts are heard from its own camera.
#include "engine/core/Engine.h"

namespace dh::audio {

class ListenerSystem final : public EngineSystem {
 public:
  void EndFrame() override;
  void SceneLoaded() override;
};

}  // namespace dh::audio
