/*
 * Builds the physics, navigation, render, listener and settings systems, puts them into a caller's
 * engine and takes them out again on destruction. Construction first fills the class registry and
 * resets caption, render and key shortcut state, since these outlive a single engine. The systems
 * join the loop next, and the ad, probe, HTTP and remote config services attach last. Destruction
 * shuts the scene down, then undoes those steps backwards.
 */
#include "engine/setup/EngineSetup.h"

#include "engine/anim/AnimClasses.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/Captions.h"
#include "engine/audio/ListenerSystem.h"
#include "engine/character/CharacterClasses.h"
#include "engine/core/EngineRegistry.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/render/RenderClasses.h"
#include "engine/services/AdService.h"
#include "engine/services/HttpClient.h"
#include "engine/services/InternetProbe.h"
#include "engine/services/RemoteConfigService.h"
#include "engine/ui/settings/PlayerSettings.h"
#include "engine/ui/settings/SettingsPanel.h"
#include "engine/ui/UiClasses.h"

namespace dh {

void RegisterAllEngineClasses() {
  // The flag lasts for the whole process, so a second EngineServices skips registration but still
  // runs the resets in its constructor.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEngineClasses();
  RegisterPhysicsClasses();
  RegisterCharacterClasses();
  RegisterNavigationClasses();
  RegisterUiClasses();
  RegisterAudioClasses();
  RegisterAnimClasses();
  RegisterRenderClasses();  // after the core: its sprite loader decodes the pictures
  RegisterSettingsClasses();
}

EngineServices::EngineServices(Engine& engine)
    : engine_(engine),
      physics_(std::make_unique<PhysicsScene>()),
      navigation_(std::make_unique<NavigationSystem>()),
      render_(std::make_unique<render::RenderSystem>()),
      listener_(std::make_unique<audio::ListenerSystem>()),
      settings_(std::make_unique<settings::SettingsSystem>()) {
  RegisterAllEngineClasses();
  captions::Reset();
  engine_.AddSystem(physics_.get());
  engine_.AddSystem(navigation_.get());
  render::ResetForNewEngine();
  ResetKeyShortcuts();
  engine_.AddSystem(render_.get());
  engine_.AddSystem(listener_.get());
  engine_.AddSystem(settings_.get());
  ads::AttachService(engine_);
  probe::AttachService(engine_);
  http::AttachService(engine_);
  remoteconfig::AttachService(engine_);
}

EngineServices::~EngineServices() {
  // The scene goes first, while the systems can still take its components out.
  engine_.Shutdown();
  // Exact reverse of the constructor's order; keep the two lists matched when adding a service or
  // system. The engine was handed plain pointers from get(), so they must be removed here, before
  // the unique_ptr members are destroyed after this body.
  remoteconfig::DetachService(engine_);
  http::DetachService(engine_);
  probe::DetachService(engine_);
  ads::DetachService(engine_);
  engine_.RemoveSystem(settings_.get());
  engine_.RemoveSystem(listener_.get());
  engine_.RemoveSystem(render_.get());
  engine_.RemoveSystem(navigation_.get());
  engine_.RemoveSystem(physics_.get());
}

}  // namespace dh
