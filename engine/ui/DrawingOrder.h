#pragma once
// The order widgets are drawn in (and, backwards, the order they take the pointer): the running
// widget roots that lie under no other root, by layerOrder (equal orders as found), each drawn
// depth first from its object.
#include <vector>

#include "platform/UI.h"

namespace dh::ui {

/// The outermost running widget roots in drawing order.
std::vector<WidgetRoot*> RootsInDrawingOrder();

}  // namespace dh::ui
