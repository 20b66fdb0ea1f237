// Animation events: a registered public method of the first component of the animated object
// whose class has one of that name, called with the event's argument when the clock passes it.
#include "engine/anim/AnimReading.h"
#include "engine/anim/AnimatorRun.h"
#include "platform/Log.h"

namespace dh {

namespace {
// Whether the event's argument suits the method; an integer is handed to a float method as a float.
bool Suits(const MethodInfo& m, Arg& arg) {
  bool fits = std::holds_alternative<std::monostate>(arg) || m.arg == ArgKind::None;
  switch (m.arg) {
    case ArgKind::None: break;
    case ArgKind::Int: fits = fits || std::holds_alternative<int32_t>(arg); break;
    case ArgKind::Float:
      if (auto* i = std::get_if<int32_t>(&arg)) arg = float(*i);
      fits = fits || std::holds_alternative<float>(arg);
      break;
    case ArgKind::Bool: fits = fits || std::holds_alternative<bool>(arg); break;
    case ArgKind::String: fits = fits || std::holds_alternative<std::string>(arg); break;
  }
  return fits;
}
}  // namespace

void AnimatorRun::Fire(const AnimState& s, const ClipEvent& e) {
  auto where = [&] {
    return "animation event '" + e.method + "' at " + Seconds(e.time) + " s of state '" + s.name + "' on '" +
           self.sceneObject()->path() + "'";
  };
  for (Component* c : self.sceneObject()->GetAll<Component>()) {
    const ClassInfo* cls = c->classInfo();
    const MethodInfo* m = cls ? cls->FindMethod(e.method) : nullptr;
    if (!m) continue;
    Arg arg = e.arg;
    if (!Suits(*m, arg)) {
      Log::Error(where() + ": its argument does not suit " + cls->name + "." + e.method);
      return;
    }
    m->call(c, arg);
    return;
  }
  Log::Error(where() + ": no component of the object has a registered method of that name");
}

}  // namespace dh
