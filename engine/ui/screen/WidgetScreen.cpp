// The widgets on the screen, drawn with Dear ImGui's draw lists: the frame and its layout.
// Each frame lays the widget roots out in drawing order (engine/ui/DrawingOrder.h), giving each
// shown object a rectangle down the hierarchy, and draws it as it goes; the pointer's questions
// (what lies under it, where a widget was drawn) are answered from that layout. The rest:
//   ScreenFonts.cpp     DrawingWidgets.cpp   DrawingLabels.cpp   ScreenOverlays.cpp   PointerInput.cpp
#include "engine/ui/screen/WidgetScreen.h"

#include "engine/ui/DrawingOrder.h"
#include "engine/ui/TouchMode.h"
#include "platform/Ads.h"

namespace dh::ui {

WidgetScreen::WidgetScreen(TextureLookup lookup) : lookup_(std::move(lookup)) {}

Rect WidgetScreen::ToPixels(const Rect& r) const {
  return {r.x * scale_, height_ - (r.y + r.height) * scale_, r.width * scale_, r.height * scale_};
}

Vec2 WidgetScreen::ToCanvas(Vec2 p) const { return {p.x / scale_, (height_ - p.y) / scale_}; }

// Where the frame is drawn: window pixels and the canvas laid over them.
void WidgetScreen::SetWindow(float width, float height) {
  width_ = width;
  height_ = height;
  scale_ = WidgetRoot::ScaleFor(width, height);
  canvasSize_ = WidgetRoot::SizeFor(width, height);
}

void WidgetScreen::Draw(ImDrawList* list, float width, float height) {
  SetWindow(width, height);
  nodes_.clear();
  hints_.clear();
  panelShown_ = false;
  covers_ = false;
  Rect full{0, 0, canvasSize_.x, canvasSize_.y};
  for (WidgetRoot* c : RootsInDrawingOrder()) Walk(list, c->sceneObject(), full, -1, full);
  if (openDropdown_ && openDropdown_->sceneObject()->activeInTree()) DrawOpenList(list);
  else openDropdown_.reset();
  DrawCaptions(list);
  DrawNotice(list);
  DrawAdvert(list);
}

bool WidgetScreen::PanelWantsPointer() const { return panelShown_ || openDropdown_ || Ads::Current().kind != Ads::Kind::None; }

// Lays out and draws `go` and, after it, its children (depth first).
void WidgetScreen::Walk(ImDrawList* list, SceneObject* go, const Rect& parentRect, int parent, const Rect& canvasRect) {
  if (!go->activeInTree()) return;
  Node n = NodeOf(go, parentRect, parent, canvasRect);
  const float area = n.rect.width * n.rect.height, canvasArea = canvasRect.width * canvasRect.height;
  if (n.blocks && area >= 0.5f * canvasArea) panelShown_ = true;
  int index = int(nodes_.size());
  nodes_.push_back(n);
  DrawNode(list, n, go);
  for (Transform* child : go->transform()->children()) Walk(list, child->sceneObject(), n.rect, index, canvasRect);
  // A smaller panel over the view (an offer with its buttons) needs the pointer too, for its
  // buttons, toggles, sliders or lists; the on-screen touch controls are played over the view.
  if (n.blocks && n.kind == Kind::None && area >= kPanelShare * canvasArea)
    for (size_t i = size_t(index) + 1; i < nodes_.size() && !panelShown_; ++i)
      panelShown_ = nodes_[i].kind != Kind::None && !IsTouchControl(nodes_[i].kind);
}

// The object's place (its LayoutRect in the parent's rectangle; a widget root covers the
// canvas), its first control and whether it takes clicks.
WidgetScreen::Node WidgetScreen::NodeOf(SceneObject* go, const Rect& parentRect, int parent, const Rect& canvasRect) const {
  Node n;
  n.object = go;
  n.parent = parent;
  n.rect = parentRect;
  bool isCanvas = false;
  for (const auto& comp : go->components()) {
    Component* c = comp.get();
    if (!c->enabled()) continue;
    if (dynamic_cast<WidgetRoot*>(c)) isCanvas = true;
    else if (auto* rt = dynamic_cast<LayoutRect*>(c)) n.rect = rt->RectIn(parentRect);
    else if (auto* img = dynamic_cast<Image*>(c)) n.blocks = n.blocks || img->catchesClicks;
    if (n.kind != Kind::None) continue;
    Kind k = dynamic_cast<Button*>(c)        ? Kind::Button
             : dynamic_cast<Toggle*>(c)      ? Kind::Toggle
             : dynamic_cast<Slider*>(c)      ? Kind::Slider
             : dynamic_cast<Dropdown*>(c)    ? Kind::Dropdown
             : dynamic_cast<TouchButton*>(c) ? Kind::TouchButton
             : dynamic_cast<Joystick*>(c)    ? Kind::Joystick
                                             : Kind::None;
    if (k != Kind::None) {
      n.kind = k;
      n.control = c;
    }
  }
  if (isCanvas) n.rect = canvasRect;  // a widget on a canvas object covers the canvas
  return n;
}

int WidgetScreen::HitNode(Vec2 c) const {
  for (int i = int(nodes_.size()) - 1; i >= 0; --i) {
    const Node& n = nodes_[size_t(i)];
    if (IsTouchControl(n.kind) && !TouchControlsShown()) continue;  // a key hint takes no pointer
    if ((n.blocks || n.kind != Kind::None) && n.object && n.object->activeInTree() && n.rect.Contains(c)) return i;
  }
  return -1;
}

int WidgetScreen::ControlFor(int node) const {
  for (int i = node; i >= 0; i = nodes_[size_t(i)].parent)
    if (nodes_[size_t(i)].kind != Kind::None) return i;
  return -1;
}

SceneObject* WidgetScreen::WidgetAt(Vec2 pixel) const {
  int hit = HitNode(ToCanvas(pixel));
  if (hit < 0) return nullptr;
  int ctl = ControlFor(hit);
  return nodes_[size_t(ctl >= 0 ? ctl : hit)].object.get();
}

bool WidgetScreen::PixelRectOf(const SceneObject* object, Rect& out) const {
  for (const Node& n : nodes_)
    if (n.object.get() == object && object) {
      out = ToPixels(n.rect);
      return true;
    }
  return false;
}

int WidgetScreen::LastNodeOf(const SceneObject* object) const {
  int node = -1;
  if (object)
    for (size_t i = 0; i < nodes_.size(); ++i)
      if (nodes_[i].object.get() == object) node = int(i);
  return node;
}

}  // namespace dh::ui
