// KeyShortcut: a key that clicks a widget (platform/UI.h).
#include <functional>
#include <map>

#include "engine/ui/DrawingOrder.h"
#include "engine/ui/UiClasses.h"
#include "platform/Clock.h"
#include "platform/UI.h"

namespace dh {

namespace {
// The frame in which each key last served a shortcut.
std::map<int32_t, long>& Served() {
  static std::map<int32_t, long> served;
  return served;
}
// The rectangle of an object on the reference canvas (the whole canvas without a LayoutRect).
Rect CanvasRectOf(SceneObject* go) {
  if (auto* r = go->Get<LayoutRect>()) return r->CanvasRect();
  return {0, 0, UI::kReferenceWidth, UI::kReferenceHeight};
}

// Walks the widgets in drawing order (engine/ui/DrawingOrder.h); true when a shown panel that
// takes clicks is drawn after `target` over its centre: a player could not reach the widget
// with the pointer, so its shortcut does not reach it either.
bool CoveredByPanel(SceneObject* target) {
  const Vec2 centre = CanvasRectOf(target).center();
  bool seen = false;
  std::function<bool(SceneObject*)> walk = [&](SceneObject* go) {
    if (!go->activeInTree()) return false;
    if (go == target) {
      seen = true;
      return false;  // the widget's own parts (its labels, its picture) are the widget
    }
    if (seen)
      if (auto* image = go->Get<Image>(); image && image->enabled() && image->catchesClicks && CanvasRectOf(go).Contains(centre))
        return true;
    for (Transform* child : go->transform()->children())
      if (walk(child->sceneObject())) return true;
    return false;
  };
  for (WidgetRoot* c : ui::RootsInDrawingOrder())
    if (walk(c->sceneObject())) return true;
  return false;
}

}  // namespace

void KeyShortcut::OnFrame() {
  if (!Keys::Pressed(key)) return;
  long frame = Clock::Frames();
  auto it = Served().find(key);
  if (it != Served().end() && it->second == frame) return;
  SceneObject* widget = target.get();
  if (!widget || CoveredByPanel(widget)) return;  // e.g. the pause button under the game-over panel
  if (UI::Click(widget)) Served()[key] = frame;
}

void KeyShortcut::Describe(ClassBuilder<KeyShortcut>& c) {
  c.Field("key", &KeyShortcut::key).Field("target", &KeyShortcut::target);
}

void ResetKeyShortcuts() { Served().clear(); }

}  // namespace dh
