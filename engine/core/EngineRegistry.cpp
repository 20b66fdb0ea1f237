// The one list of the core's own component classes. The areas beyond the core (physics,
// navigation, widgets, audio, animator) live in libraries that link engine_core, so they cannot
// be named here without a cycle: each has its own Register...Classes() beside its classes, and
// RegisterAllEngineClasses() in engine/setup (which links every area) calls this list and theirs.
#include "engine/core/EngineRegistry.h"

#include "platform/TouchControls.h"
#include "platform/Registry.h"

namespace dh {

void RegisterEngineClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry::Register<Transform>("Transform");
  Registry::Register<TouchButton>("TouchButton");
  Registry::Register<PictureSwitcher>("PictureSwitcher");
  Registry::Register<Joystick>("Joystick");
  Registry::RegisterAsset<Sprite>([](const std::string&) { return std::make_shared<Sprite>(); });
}

}  // namespace dh
