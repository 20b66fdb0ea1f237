/*
 * Passes the shown camera's pose to whichever sound backend is current; while no camera shows, the
 * backend keeps its last pose.
 */
#include "engine/audio/ListenerSystem.h"

#include "engine/audio/AudioBackend.h"
#include "platform/Render.h"

namespace dh::audio {

void UpdateListener() {
  Camera* camera = Camera::Shown();
  if (!camera) return;
  Backend().SetListener(camera->transform()->position(), camera->transform()->rotation());
}

void ListenerSystem::EndFrame() { UpdateListener(); }
void ListenerSystem::SceneLoaded() { UpdateListener(); }

}  // namespace dh::audio
