// The one list of the engine's own component classes. Areas beyond the core (physics,
// navigation, rendering, audio) add their classes here as they arrive.
#include "engine/core/EngineRegistry.h"

#include "platform/Input.h"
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
