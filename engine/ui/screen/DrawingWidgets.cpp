// Drawing one widget: its picture, its control (a default box, a toggle's tick, a slider's
// track and handle, a dropdown's caption and arrow, a touch control) and its label; and the
// option list of an open dropdown over everything.
#include "engine/ui/screen/WidgetScreen.h"

#include <cctype>

#include "engine/ui/TouchMode.h"
#include "engine/ui/screen/ScreenParts.h"

namespace dh::ui {

// How one widget is drawn this frame: where, its parts, and the state of its control.
struct WidgetScreen::Look {
  Rect px;  // window pixels
  Image* image = nullptr;
  Text* text = nullptr;
  PictureSwitcher* switcher = nullptr;
  bool pressed = false;
  bool live = false;     // a control that takes clicks now
  bool hovered = false;  // ... with the pointer over it
  float tint = 1, alpha = 1;  // a control pressed, hovered or switched off
  bool shownPicture = false;  // a sprite was drawn
};

void WidgetScreen::DrawNode(ImDrawList* list, const Node& node, SceneObject* go) {
  if (IsTouchControl(node.kind) && !TouchControlsShown()) {
    DrawKeyHint(list, node);
    return;
  }
  Look look = LookOf(node, go);
  DrawPicture(list, look);
  DrawControl(list, node, look);
  if (look.text) DrawLabel(list, *look.text, look.px, 1);
}

// The object's picture, text and picture switcher, where it lands, and how its control looks.
WidgetScreen::Look WidgetScreen::LookOf(const Node& node, SceneObject* go) const {
  Look look;
  for (const auto& comp : go->components()) {
    Component* c = comp.get();
    if (!c->enabled()) continue;
    if (!look.image) look.image = dynamic_cast<Image*>(c);
    if (!look.text) look.text = dynamic_cast<Text*>(c);
    if (!look.switcher) look.switcher = dynamic_cast<PictureSwitcher*>(c);
  }
  look.px = ToPixels(node.rect);
  Component* control = node.control.get();
  look.pressed = control && IsPressed(go);
  const bool live = control && Interactable(control);
  const bool hovered = control && live && look.px.Contains(mouse_);
  look.live = live;
  look.hovered = hovered;
  if (control) {
    if (!live) look.tint = 0.78f, look.alpha = 0.5f;
    else if (look.pressed) look.tint = 0.78f;
    else if (hovered) look.tint = 0.96f;
  }
  return look;
}

// The image: its sprite (the switcher's pressed or neutral one when it has a switcher), else
// its colour; an opaque colour over the whole window covers the scene.
void WidgetScreen::DrawPicture(ImDrawList* list, Look& look) {
  Image* image = look.image;
  if (!image) return;
  const Rect& px = look.px;
  const ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
  std::shared_ptr<Sprite> sprite = image->sprite;
  if (PictureSwitcher* switcher = look.switcher) {
    if (look.pressed && switcher->pressed) sprite = switcher->pressed;
    else if (switcher->neutral) sprite = switcher->neutral;
  }
  std::shared_ptr<Texture> tex = Sprites::TextureOf(sprite.get());
  if (tex) {
    list->AddImage(lookup_(tex), p0, p1, ImVec2(0, 0), ImVec2(1, 1), Col(image->color, look.alpha, look.tint));
    look.shownPicture = true;
  } else if (image->color.a > 0) {
    list->AddRectFilled(p0, p1, Col(image->color, look.alpha, look.tint));
    if (image->color.a * look.alpha >= 0.999f && p0.x <= 0 && p0.y <= 0 && p1.x >= width_ && p1.y >= height_) covers_ = true;
  }
}

// The control's own drawing over (or, without a picture, in place of) the image.
void WidgetScreen::DrawControl(ImDrawList* list, const Node& node, const Look& look) {
  Component* control = node.control.get();
  // Feedback a player reads at a glance: a light rim under the pointer, a darker face while pressed.
  if (look.live && (node.kind == Kind::Button || node.kind == Kind::Dropdown)) {
    const Rect& px = look.px;
    const ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
    const float s = scale_;
    if (look.pressed) list->AddRectFilled(p0, p1, IM_COL32(0, 0, 0, 80), 6 * s);
    else if (look.hovered) list->AddRect(p0, p1, IM_COL32(235, 235, 240, 200), 6 * s, 0, std::max(1.5f, 2 * s));
  }
  switch (node.kind) {
    case Kind::Button:
      DrawDefaultBox(list, look);
      break;
    case Kind::Toggle:
      DrawToggle(list, *static_cast<Toggle*>(control), look);
      break;
    case Kind::Slider:
      DrawSlider(list, *static_cast<Slider*>(control), look);
      break;
    case Kind::Dropdown:
      DrawDropdown(list, *static_cast<Dropdown*>(control), node, look);
      break;
    case Kind::TouchButton:
      if (!look.shownPicture) DrawTouchButton(list, *static_cast<TouchButton*>(control), node, look);
      break;
    case Kind::Joystick:
      DrawJoystick(list, *static_cast<Joystick*>(control), look);
      break;
    case Kind::None:
      break;
  }
}

// A framed box, where the control has no image of its own.
void WidgetScreen::DrawDefaultBox(ImDrawList* list, const Look& look) {
  if (look.image) return;
  const Rect& px = look.px;
  const ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
  const float s = scale_, alpha = look.alpha, tint = look.tint;
  list->AddRectFilled(p0, p1, Col(kFrame, alpha, tint), 6 * s);
  list->AddRect(p0, p1, Col(kEdge, alpha, tint), 6 * s, 0, std::max(1.0f, 1.5f * s));
}

void WidgetScreen::DrawToggle(ImDrawList* list, const Toggle& toggle, const Look& look) {
  const Rect& px = look.px;
  const ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
  const float s = scale_, alpha = look.alpha, tint = look.tint;
  float side = std::min(px.height, 32 * s);
  ImVec2 b0(p0.x, p0.y + (px.height - side) * 0.5f), b1(b0.x + side, b0.y + side);
  list->AddRectFilled(b0, b1, Col(kFrame, alpha, tint), 4 * s);
  list->AddRect(b0, b1, Col(kEdge, alpha, tint), 4 * s, 0, std::max(1.0f, 1.5f * s));
  if (toggle.isOn()) {
    ImVec2 pts[3] = {ImVec2(b0.x + side * 0.22f, b0.y + side * 0.52f), ImVec2(b0.x + side * 0.42f, b0.y + side * 0.74f),
                     ImVec2(b0.x + side * 0.78f, b0.y + side * 0.28f)};
    list->AddPolyline(pts, 3, Col(kLight, alpha), 0, std::max(2.0f, side * 0.12f));
  }
}

void WidgetScreen::DrawSlider(ImDrawList* list, const Slider& slider, const Look& look) {
  const Rect& px = look.px;
  const ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
  const float alpha = look.alpha, tint = look.tint;
  float r = std::max(4.0f, px.height * 0.45f);
  float x0 = p0.x + r, x1 = p1.x - r, cy = (p0.y + p1.y) * 0.5f;
  float hx = x0 + (x1 - x0) * slider.fraction();
  float th = std::max(2.0f, px.height * 0.25f);
  if (!look.image) list->AddRectFilled(ImVec2(x0, cy - th * 0.5f), ImVec2(x1, cy + th * 0.5f), Col(kFrame, alpha, tint), th * 0.5f);
  list->AddRectFilled(ImVec2(x0, cy - th * 0.5f), ImVec2(hx, cy + th * 0.5f), Col({0.75f, 0.2f, 0.2f, 1}, alpha, tint), th * 0.5f);
  list->AddCircleFilled(ImVec2(hx, cy), r, Col(kLight, alpha, tint), 24);
}

void WidgetScreen::DrawDropdown(ImDrawList* list, const Dropdown& dropdown, const Node& node, const Look& look) {
  const Rect& px = look.px;
  const ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
  const float s = scale_, alpha = look.alpha;
  DrawDefaultBox(list, look);
  if (!dropdown.caption) {
    Text caption;
    caption.text = dropdown.selectedText();
    caption.richText = false;
    caption.fontSize = int32_t(std::max(8.0f, node.rect.height * 0.45f));
    caption.color = kLight;
    caption.alignment = TextAlign::MiddleLeft;
    Rect inner = px;
    inner.x += 12 * s;
    inner.width -= 12 * s + px.height;
    DrawLabel(list, caption, inner, alpha);
  }
  float a = px.height * 0.18f, cx = p1.x - px.height * 0.5f, cy = (p0.y + p1.y) * 0.5f;
  bool open = openDropdown_.get() == &dropdown;
  if (open) list->AddTriangleFilled(ImVec2(cx - a, cy + a * 0.5f), ImVec2(cx + a, cy + a * 0.5f), ImVec2(cx, cy - a * 0.6f), Col(kLight, alpha));
  else list->AddTriangleFilled(ImVec2(cx - a, cy - a * 0.5f), ImVec2(cx + a, cy - a * 0.5f), ImVec2(cx, cy + a * 0.6f), Col(kLight, alpha));
}

void WidgetScreen::DrawTouchButton(ImDrawList* list, const TouchButton& button, const Node& node, const Look& look) {
  const Rect& px = look.px;
  const ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
  const float alpha = look.alpha, tint = look.tint;
  if (!look.image)
    list->AddCircleFilled(ImVec2((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f), std::min(px.width, px.height) * 0.5f,
                          Col({1, 1, 1, 0.45f}, alpha, tint), 32);
  if (button.key > 32 && button.key < 127) {
    Text letter;
    letter.text = std::string(1, char(std::toupper(button.key)));
    letter.richText = false;
    letter.fontStyle = FontStyle::Bold;
    letter.fontSize = int32_t(std::max(8.0f, std::min(node.rect.width, node.rect.height) * 0.42f));
    letter.color = {0.08f, 0.08f, 0.1f, 0.9f};
    letter.alignment = TextAlign::MiddleCenter;
    DrawLabel(list, letter, px, alpha);
  }
}

void WidgetScreen::DrawJoystick(ImDrawList* list, const Joystick& stick, const Look& look) {
  const Rect& px = look.px;
  const ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
  const float alpha = look.alpha, tint = look.tint;
  ImVec2 c((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f);
  float half = std::min(px.width, px.height) * 0.5f;
  if (!look.image) list->AddCircleFilled(c, half, Col({1, 1, 1, 0.25f}, alpha), 48);
  float reach = half * std::max(stick.radius, 1e-3f);
  Vec2 v = stick.value();
  list->AddCircleFilled(ImVec2(c.x + v.x * reach, c.y - v.y * reach), half * 0.42f, Col({1, 1, 1, 0.7f}, alpha, tint), 32);
}

void WidgetScreen::DrawOpenList(ImDrawList* list) {
  Dropdown* d = openDropdown_.get();
  const auto& options = d->options();
  int count = int(options.size());
  for (int i = 0; i < count; ++i) {
    Rect px = ToPixels(OptionRect(openDropdownRect_, i, count));
    ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
    bool hovered = px.Contains(mouse_);
    // Opaque: the list lies over other labels and the scene, and nothing of them may show through.
    Color back = i == d->value() ? Color{0.32f, 0.12f, 0.12f, 1} : hovered ? Color{0.26f, 0.26f, 0.3f, 1} : Color{0.12f, 0.12f, 0.14f, 1};
    list->AddRectFilled(p0, p1, Col(back));
    Text label;
    label.text = options[size_t(i)];
    label.richText = false;
    label.fontSize = int32_t(std::max(8.0f, openDropdownRect_.height * 0.45f));
    label.color = {0.9f, 0.9f, 0.92f, 1};
    label.alignment = TextAlign::MiddleLeft;
    px.x += 12 * scale_;
    DrawLabel(list, label, px, 1);
  }
}

}  // namespace dh::ui
