// The outermost widget roots in drawing order (see DrawingOrder.h).
#include "engine/ui/DrawingOrder.h"

#include <algorithm>

namespace dh::ui {

std::vector<WidgetRoot*> RootsInDrawingOrder() {
  std::vector<WidgetRoot*> roots;
  for (WidgetRoot* c : FindAll<WidgetRoot>()) {
    bool nested = false;
    // The climb ends at the first ancestor holding a root. Whether that ancestor is running is not
    // asked, so a root under a stopped one is left out as well.
    for (Transform* t = c->transform()->parent(); t && !nested; t = t->parent()) nested = t->sceneObject()->Get<WidgetRoot>();
    if (!nested && c->isRunning()) roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(), [](WidgetRoot* a, WidgetRoot* b) { return a->layerOrder < b->layerOrder; });
  return roots;
}

}  // namespace dh::ui
