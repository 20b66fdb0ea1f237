#pragma once
// What the files of the widget screen share: colours, the controls' live test, where an open
// list's options lie and the advert's timings.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform/UI.h"

namespace dh::ui {

/// A colour for a draw list, its alpha scaled by `alpha` and its shade by `tint`.
inline ImU32 Col(Color c, float alpha = 1, float tint = 1) {
  auto b = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return IM_COL32(b(c.r * tint), b(c.g * tint), b(c.b * tint), b(c.a * alpha));
}

/// Whether a control takes the pointer now.
inline bool Interactable(const Component* c) {
  if (!c) return false;
  if (auto* s = dynamic_cast<const Control*>(c)) return s->IsInteractable();
  return c->isRunning();
}

/// The rectangle of option `i` of an open list under (or, without room, over) `box`, canvas units.
inline Rect OptionRect(const Rect& box, int i, int count) {
  float h = box.height;
  bool below = box.y - h * float(count) >= 0;
  return below ? Rect{box.x, box.y - h * float(i + 1), box.width, h} : Rect{box.x, box.y + box.height + h * float(i), box.width, h};
}

// The colours of the default control boxes.
inline constexpr Color kFrame{0.18f, 0.18f, 0.2f, 0.92f}, kEdge{0.55f, 0.55f, 0.6f, 1}, kLight{0.85f, 0.85f, 0.9f, 1};

inline constexpr double kCloseAfter = 1.0;  // real s before an interstitial can be closed
// real s an advert ignores presses after it opens: a click meant for a button under the pointer
// as it opened is not taken as Close or Skip
inline constexpr double kIgnorePressesFor = 0.5;

}  // namespace dh::ui
