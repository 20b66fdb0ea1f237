// The widgets on the screen, drawn with Dear ImGui's draw lists.
//
// [SECTION] index
//   fonts      DejaVu Sans regular and bold, baked at those of three sizes the labels use
//   layout     widget roots in sorting order, rectangles down the hierarchy
//   drawing    images, controls, labels (rich-text runs, wrapping, alignment)
//   pointer    presses, drags and releases on the controls
#include "engine/ui/screen/WidgetScreen.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/audio/Captions.h"
#include "engine/ui/TouchMode.h"
#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/Clock.h"

namespace dh::ui {

namespace {


constexpr float kBakeSizes[3] = {16, 32, 64};  // px at which the fonts are rasterised
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

ImU32 Col(Color c, float alpha = 1, float tint = 1) {
  auto b = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return IM_COL32(b(c.r * tint), b(c.g * tint), b(c.b * tint), b(c.a * alpha));
}

bool Interactable(const Component* c) {
  if (!c) return false;
  if (auto* s = dynamic_cast<const Control*>(c)) return s->IsInteractable();
  return c->isRunning();
}

}  // namespace

WidgetScreen::WidgetScreen(TextureLookup lookup) : lookup_(std::move(lookup)) {}

// ---------------------------------------------------------------------------------------------
// [SECTION] fonts
// ---------------------------------------------------------------------------------------------

void WidgetScreen::LoadFonts() {
  ImGuiIO& io = ImGui::GetIO();
  namespace fs = std::filesystem;
  std::string regular = std::string(kFontDir) + "DejaVuSans.ttf", bold = std::string(kFontDir) + "DejaVuSans-Bold.ttf";
  std::error_code ec;
  bool haveRegular = fs::is_regular_file(regular, ec), haveBold = fs::is_regular_file(bold, ec);
  if (!haveRegular && !fontsLoaded_) Log::Error("widgets: " + regular + " not found (package fonts-dejavu-core); labels use ImGui's own font");
  if (!haveBold) wanted_ |= (wanted_ >> 3) & 7u;  // bold labels are drawn in the regular font
  io.Fonts->Clear();
  fonts_ = {};
  ImFontConfig config;
  config.OversampleH = 2;
  config.OversampleV = 1;
  // Latin-1, and the dashes, quotes and ellipsis of General Punctuation ("[a door creaks — left]").
  static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
  for (int i = 0; i < 3; ++i) {
    config.OversampleH = kBakeSizes[i] >= 64 ? 1 : 2;  // large glyphs gain nothing from it
    if (haveRegular && (wanted_ & (1u << i))) fonts_.regular[i] = io.Fonts->AddFontFromFileTTF(regular.c_str(), kBakeSizes[i], &config, kRanges);
    if (haveBold && (wanted_ & (8u << i))) fonts_.bold[i] = io.Fonts->AddFontFromFileTTF(bold.c_str(), kBakeSizes[i], &config, kRanges);
  }
  ImFont* fallback = nullptr;
  for (int i = 0; i < 3; ++i) {
    if (!fonts_.regular[i] && !haveRegular) fonts_.regular[i] = fallback ? fallback : (fallback = io.Fonts->AddFontDefault());
    if (!fonts_.bold[i] && !haveBold) fonts_.bold[i] = fonts_.regular[i];
  }
  // Before any label has asked, the atlas holds only ImGui's own small font (ImGui needs one).
  baked_ = haveRegular ? wanted_ : 63u;  // without the file, ImGui's one font serves every size
  fontsLoaded_ = true;
}

ImFont* WidgetScreen::FontFor(bool bold, float pixels) const {
  if (!fontsLoaded_) return ImGui::GetFont();
  int i = 0;
  while (i < 2 && kBakeSizes[i] < pixels * 0.9f) ++i;
  wanted_ |= 1u << ((bold ? 3 : 0) + i);
  if (ImFont* f = bold ? fonts_.bold[i] : fonts_.regular[i]) return f;
  // Not in the atlas yet (the frame is drawn again once it is): the nearest size held.
  for (int d = 1; d < 3; ++d)
    for (int j : {i - d, i + d})
      if (j >= 0 && j < 3) {
        if (ImFont* f = bold ? fonts_.bold[j] : fonts_.regular[j]) return f;
        if (ImFont* f = fonts_.regular[j]) return f;
      }
  return fonts_.regular[i] ? fonts_.regular[i] : ImGui::GetFont();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] layout
// ---------------------------------------------------------------------------------------------

Rect WidgetScreen::ToPixels(const Rect& r) const {
  return {r.x * scale_, height_ - (r.y + r.height) * scale_, r.width * scale_, r.height * scale_};
}

Vec2 WidgetScreen::ToCanvas(Vec2 p) const { return {p.x / scale_, (height_ - p.y) / scale_}; }

void WidgetScreen::Draw(ImDrawList* list, float width, float height) {
  width_ = width;
  height_ = height;
  scale_ = WidgetRoot::ScaleFor(width, height);
  canvasSize_ = WidgetRoot::SizeFor(width, height);
  nodes_.clear();
  hints_.clear();
  panelShown_ = false;
  covers_ = false;
  std::vector<WidgetRoot*> roots;
  for (WidgetRoot* c : FindAll<WidgetRoot>()) {
    bool nested = false;
    for (Transform* t = c->transform()->parent(); t && !nested; t = t->parent()) nested = t->sceneObject()->Get<WidgetRoot>();
    if (!nested && c->isRunning()) roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(), [](WidgetRoot* a, WidgetRoot* b) { return a->layerOrder < b->layerOrder; });
  Rect full{0, 0, canvasSize_.x, canvasSize_.y};
  for (WidgetRoot* c : roots) Walk(list, c->sceneObject(), full, -1, full);
  if (openDropdown_ && openDropdown_->sceneObject()->activeInTree()) DrawOpenList(list);
  else openDropdown_.reset();
  DrawCaptions(list);
  DrawNotice(list);
  DrawAdvert(list);
}

void WidgetScreen::DrawLoading(ImDrawList* list, float width, float height, float fraction, const std::string& step) {
  width_ = width;
  height_ = height;
  scale_ = WidgetRoot::ScaleFor(width, height);
  canvasSize_ = WidgetRoot::SizeFor(width, height);
  const float s = scale_;
  list->AddRectFilled(ImVec2(0, 0), ImVec2(width, height), IM_COL32(5, 5, 8, 255));
  auto centred = [&](const std::string& text, float size, bool bold, float y, ImU32 colour) {
    ImFont* font = FontFor(bold, size);
    ImVec2 t = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
    list->AddText(font, size, ImVec2((width - t.x) * 0.5f, y - t.y * 0.5f), colour, text.c_str());
  };
  centred("DREAD HOUSE", 72 * s, true, height * 0.42f, IM_COL32(200, 26, 26, 255));
  float barW = 520 * s, barH = 14 * s, x0 = (width - barW) * 0.5f, y0 = height * 0.58f;
  list->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + barW, y0 + barH), IM_COL32(45, 45, 52, 255), barH * 0.5f);
  float f = std::clamp(fraction, 0.0f, 1.0f);
  if (f > 0) list->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + barW * f, y0 + barH), IM_COL32(190, 40, 40, 255), barH * 0.5f);
  centred(step, 24 * s, false, y0 + barH + 30 * s, IM_COL32(200, 200, 208, 255));
}

bool WidgetScreen::PanelWantsPointer() const { return panelShown_ || openDropdown_ || Ads::Current().kind != Ads::Kind::None; }

void WidgetScreen::Walk(ImDrawList* list, SceneObject* go, const Rect& parentRect, int parent, const Rect& canvasRect) {
  if (!go->activeInTree()) return;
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
  if (n.blocks && n.rect.width * n.rect.height >= 0.5f * canvasRect.width * canvasRect.height) panelShown_ = true;
  int index = int(nodes_.size());
  nodes_.push_back(n);
  DrawNode(list, n, go);
  for (Transform* child : go->transform()->children()) Walk(list, child->sceneObject(), n.rect, index, canvasRect);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] drawing
// ---------------------------------------------------------------------------------------------

namespace {
// The colours of the default control boxes.
const Color kFrame{0.18f, 0.18f, 0.2f, 0.92f}, kEdge{0.55f, 0.55f, 0.6f, 1}, kLight{0.85f, 0.85f, 0.9f, 1};
}  // namespace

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
  const Rect& px = look.px;
  const ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
  Component* control = node.control.get();
  look.pressed = control && IsPressed(go);
  const bool live = control && Interactable(control);
  const bool hovered = control && live && mouse_.x >= p0.x && mouse_.x <= p1.x && mouse_.y >= p0.y && mouse_.y <= p1.y;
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

void WidgetScreen::ShowNotice(const std::string& text) {
  notice_ = text;
  noticeUntil_ = Clock::RealTime() + 4;
}

std::string WidgetScreen::notice() const { return Clock::RealTime() < noticeUntil_ ? notice_ : std::string(); }

void WidgetScreen::DrawNotice(ImDrawList* list) {
  std::string text = notice();
  if (text.empty()) return;
  const float s = scale_, size = 22 * s;
  ImFont* font = FontFor(false, size);
  ImVec2 t = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
  float y = 40 * s;
  list->AddRectFilled(ImVec2((width_ - t.x) * 0.5f - 14 * s, y - 8 * s), ImVec2((width_ + t.x) * 0.5f + 14 * s, y + t.y + 8 * s),
                      IM_COL32(0, 0, 0, 200), 6 * s);
  list->AddText(font, size, ImVec2((width_ - t.x) * 0.5f, y), IM_COL32(240, 240, 245, 255), text.c_str());
}

// The captions of the sounds that matter, bottom centre, above the message line's place.
void WidgetScreen::DrawCaptions(ImDrawList* list) {
  shownCaptions_ = captions::Showing();
  if (shownCaptions_.empty()) return;
  const float s = scale_, size = 24 * s;
  ImFont* font = FontFor(false, size);
  float y = height_ - 210 * s;
  for (auto it = shownCaptions_.rbegin(); it != shownCaptions_.rend(); ++it, y -= size * 1.6f) {
    ImVec2 t = font->CalcTextSizeA(size, FLT_MAX, 0, it->c_str());
    ImVec2 p0(width_ * 0.5f - t.x * 0.5f - 14 * s, y - t.y * 0.5f - 6 * s), p1(width_ * 0.5f + t.x * 0.5f + 14 * s, y + t.y * 0.5f + 6 * s);
    list->AddRectFilled(p0, p1, IM_COL32(0, 0, 0, 190), 6 * s);
    list->AddText(font, size, ImVec2(width_ * 0.5f - t.x * 0.5f, y - t.y * 0.5f), IM_COL32(255, 255, 240, 255), it->c_str());
  }
}

// A hidden touch control's key hint, centred where the control would be: the key on a cap, then
// what it does, on a dark pill that reads over any scene.
void WidgetScreen::DrawKeyHint(ImDrawList* list, const Node& node) {
  auto* button = dynamic_cast<TouchButton*>(node.control.get());
  if (!button) return;  // the joystick: the keys that walk need no hint
  std::string key = KeyName(button->key), action = button->hint.empty() ? DefaultKeyHint(button->key) : button->hint;
  if (key.empty()) return;
  const float s = scale_, size = 22 * s;
  ImFont* bold = FontFor(true, size);
  ImFont* regular = FontFor(false, size);
  ImVec2 keySize = bold->CalcTextSizeA(size, FLT_MAX, 0, key.c_str());
  ImVec2 actionSize = regular->CalcTextSizeA(size, FLT_MAX, 0, action.c_str());
  float pad = 8 * s, capW = std::max(keySize.x + 2 * pad, 34 * s), capH = 34 * s;
  float width = pad + capW + pad + actionSize.x + 2 * pad, height = capH + 2 * pad * 0.6f;
  Rect px = ToPixels(node.rect);
  ImVec2 c(px.x + px.width * 0.5f, px.y + px.height * 0.5f);
  ImVec2 p0(c.x - width * 0.5f, c.y - height * 0.5f), p1(c.x + width * 0.5f, c.y + height * 0.5f);
  list->AddRectFilled(p0, p1, IM_COL32(10, 10, 14, 170), height * 0.5f);
  ImVec2 k0(p0.x + pad, c.y - capH * 0.5f), k1(k0.x + capW, c.y + capH * 0.5f);
  list->AddRectFilled(k0, k1, IM_COL32(235, 235, 240, 235), 6 * s);
  list->AddRect(k0, ImVec2(k1.x, k1.y + 1), IM_COL32(120, 120, 130, 255), 6 * s, 0, std::max(1.0f, 1.5f * s));
  list->AddText(bold, size, ImVec2(k0.x + (capW - keySize.x) * 0.5f, c.y - keySize.y * 0.5f), IM_COL32(20, 20, 24, 255), key.c_str());
  list->AddText(regular, size, ImVec2(k1.x + pad, c.y - actionSize.y * 0.5f), IM_COL32(240, 240, 245, 255), action.c_str());
  hints_.push_back({node.object, key + "  " + action, Rect{p0.x, p0.y, width, height}});
}

void WidgetScreen::DrawLabel(ImDrawList* list, const Text& text, const Rect& r, float alpha) {
  struct Piece {
    std::string s;
    ImFont* font;
    float size;  // px
    ImU32 color;
    bool italic, space, newline;
    float width = 0;
  };
  const bool baseBold = int32_t(text.fontStyle) & 1, baseItalic = int32_t(text.fontStyle) & 2;
  std::vector<Piece> pieces;
  for (const TextRun& run : text.runs()) {
    float size = float(run.size > 0 ? run.size : std::max(1, text.fontSize)) * scale_;
    bool bold = baseBold || run.bold, italic = baseItalic || run.italic;
    ImFont* font = FontFor(bold, size);
    ImU32 color = Col(run.color ? *run.color : text.color, alpha);
    size_t i = 0;
    while (i < run.text.size()) {
      char ch = run.text[i];
      size_t j = i + 1;
      if (ch == '\n') {
        pieces.push_back({"", font, size, color, italic, false, true});
      } else if (ch == ' ' || ch == '\t') {
        while (j < run.text.size() && (run.text[j] == ' ' || run.text[j] == '\t')) ++j;
        pieces.push_back({std::string(j - i, ' '), font, size, color, italic, true, false});
      } else {
        while (j < run.text.size() && run.text[j] != ' ' && run.text[j] != '\t' && run.text[j] != '\n') ++j;
        pieces.push_back({run.text.substr(i, j - i), font, size, color, italic, false, false});
      }
      i = j;
    }
  }
  if (pieces.empty()) return;
  for (Piece& p : pieces)
    if (!p.newline) p.width = p.font->CalcTextSizeA(p.size, FLT_MAX, 0, p.s.c_str(), p.s.c_str() + p.s.size()).x;

  // Lines, wrapped at the rectangle's width (a word wider than it keeps a line of its own).
  struct Line {
    size_t begin, end;  // pieces
    float width = 0, height = 0;
  };
  std::vector<Line> lines{{0, 0}};
  auto close = [&](size_t at) {
    Line& l = lines.back();
    l.end = at;
    size_t last = l.end;
    while (last > l.begin && pieces[last - 1].space) --last;  // trailing blanks do not count
    l.width = 0;
    for (size_t k = l.begin; k < last; ++k) l.width += pieces[k].width;
  };
  float x = 0;
  float baseSize = float(std::max(1, text.fontSize)) * scale_;
  for (size_t k = 0; k < pieces.size(); ++k) {
    Piece& p = pieces[k];
    if (p.newline) {
      lines.back().height = std::max(lines.back().height, p.size);
      close(k + 1);
      lines.push_back({k + 1, k + 1});
      x = 0;
      continue;
    }
    if (!p.space && x > 0 && x + p.width > r.width + 0.5f) {
      close(k);
      lines.push_back({k, k});
      x = 0;
    }
    if (p.space && x == 0 && k > 0 && lines.back().begin == k && !pieces[k - 1].newline) {
      lines.back().begin = k + 1;  // a wrapped line does not start with a blank
      continue;
    }
    x += p.width;
    lines.back().height = std::max(lines.back().height, p.size);
  }
  close(pieces.size());
  float total = 0;
  for (Line& l : lines) {
    if (l.height == 0) l.height = baseSize;
    total += l.height;
  }
  int a = int(text.alignment);
  int h = a % 3, v = a / 3;
  float y = v == 0 ? r.y : v == 1 ? r.y + (r.height - total) * 0.5f : r.y + r.height - total;
  for (const Line& l : lines) {
    float lx = h == 0 ? r.x : h == 1 ? r.x + (r.width - l.width) * 0.5f : r.x + r.width - l.width;
    for (size_t k = l.begin; k < l.end; ++k) {
      const Piece& p = pieces[k];
      if (p.newline) continue;
      if (!p.space) {
        float top = y + (l.height - p.size) * 0.8f;  // different sizes share a baseline
        int first = list->VtxBuffer.Size;
        list->AddText(p.font, p.size, ImVec2(std::round(lx), std::round(top)), p.color, p.s.c_str(), p.s.c_str() + p.s.size());
        if (p.italic) {
          float baseline = top + p.size * 0.8f;
          for (int i = first; i < list->VtxBuffer.Size; ++i) list->VtxBuffer[i].pos.x += (baseline - list->VtxBuffer[i].pos.y) * 0.2f;
        }
      }
      lx += p.width;
    }
    y += l.height;
  }
}

namespace {
// The rectangle of option `i` of an open list under (or, without room, over) `box`, canvas units.
Rect OptionRect(const Rect& box, int i, int count) {
  float h = box.height;
  bool below = box.y - h * float(count) >= 0;
  return below ? Rect{box.x, box.y - h * float(i + 1), box.width, h} : Rect{box.x, box.y + box.height + h * float(i), box.width, h};
}
}  // namespace

void WidgetScreen::DrawOpenList(ImDrawList* list) {
  Dropdown* d = openDropdown_.get();
  const auto& options = d->options();
  int count = int(options.size());
  for (int i = 0; i < count; ++i) {
    Rect px = ToPixels(OptionRect(openDropdownRect_, i, count));
    ImVec2 p0(px.x, px.y), p1(px.x + px.width, px.y + px.height);
    bool hovered = mouse_.x >= p0.x && mouse_.x <= p1.x && mouse_.y >= p0.y && mouse_.y <= p1.y;
    Color back = i == d->value() ? Color{0.32f, 0.12f, 0.12f, 0.97f} : hovered ? Color{0.26f, 0.26f, 0.3f, 0.97f} : Color{0.12f, 0.12f, 0.14f, 0.97f};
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

namespace {
constexpr double kCloseAfter = 1.0;  // real s before an interstitial can be closed
// real s an advert ignores presses after it opens: a click meant for a button under the pointer
// as it opened is not taken as Close or Skip
constexpr double kIgnorePressesFor = 0.5;
}

Rect WidgetScreen::AdvertButton() const { return {canvasSize_.x - 260, 40, 220, 70}; }

void WidgetScreen::DrawAdvert(ImDrawList* list) {
  Ads::Showing ad = Ads::Current();
  if (ad.kind == Ads::Kind::None) return;
  double now = Clock::RealTime();
  list->AddRectFilled(ImVec2(0, 0), ImVec2(width_, height_), Col({0.02f, 0.02f, 0.03f, 1}));
  covers_ = true;
  auto label = [&](const std::string& s, int size, Color c, Rect where, TextAlign a, bool bold) {
    Text t;
    t.text = s;
    t.fontSize = size;
    t.color = c;
    t.alignment = a;
    t.fontStyle = bold ? FontStyle::Bold : FontStyle::Normal;
    DrawLabel(list, t, ToPixels(where), 1);
  };
  float cx = canvasSize_.x * 0.5f, cy = canvasSize_.y * 0.5f;
  label("DREAD HOUSE", 96, {0.8f, 0.1f, 0.1f, 1}, {cx - 600, cy + 40, 1200, 140}, TextAlign::MiddleCenter, true);
  label("Five days. Two of them. One way out.", 36, {0.85f, 0.85f, 0.88f, 1}, {cx - 600, cy - 40, 1200, 60},
        TextAlign::MiddleCenter, false);
  int left = int(std::ceil(std::max(0.0, ad.endsAt - now)));
  bool rewarded = ad.kind == Ads::Kind::Rewarded;
  label(rewarded ? "Reward in " + std::to_string(left) + " s" : "Closes in " + std::to_string(left) + " s", 28,
        {0.6f, 0.6f, 0.65f, 1}, {40, 40, 600, 70}, TextAlign::MiddleLeft, false);
  if (now - ad.startedAt >= (rewarded ? kIgnorePressesFor : kCloseAfter)) {
    Rect b = ToPixels(AdvertButton());
    list->AddRectFilled(ImVec2(b.x, b.y), ImVec2(b.x + b.width, b.y + b.height), Col({0.2f, 0.2f, 0.22f, 1}), 8 * scale_);
    label(rewarded ? "Skip" : "Close", 32, {1, 1, 1, 1}, AdvertButton(), TextAlign::MiddleCenter, true);
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] pointer
// ---------------------------------------------------------------------------------------------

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

bool WidgetScreen::IsPressed(const SceneObject* go) const {
  for (const auto& [id, p] : pointers_)
    if ((p.mode == Pointer::Mode::Press || p.mode == Pointer::Mode::Hold) && p.object.get() == go) return true;
  return false;
}

int WidgetScreen::OpenListOption(Vec2 c) const {
  if (!openDropdown_) return -1;
  int count = int(openDropdown_->options().size());
  for (int i = 0; i < count; ++i)
    if (OptionRect(openDropdownRect_, i, count).Contains(c)) return i;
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

void WidgetScreen::SlideTo(Slider& s, int node, Vec2 c) {
  const Rect& r = nodes_[size_t(node)].rect;
  float pad = std::max(4.0f / scale_, r.height * 0.45f);
  float span = r.width - 2 * pad;
  float before = s.value();
  s.Drag(span > 0 ? std::clamp((c.x - r.x - pad) / span, 0.0f, 1.0f) : 0.0f);
  if (onAction_ && s.value() != before) onAction_("set", s.sceneObject(), s.value());
}

void WidgetScreen::StickTo(Joystick& j, int node, Vec2 c) {
  const Rect& r = nodes_[size_t(node)].rect;
  Vec2 center = r.center();
  float reach = std::min(r.width, r.height) * 0.5f * std::max(j.radius, 1e-3f);
  j.SetValue({(c.x - center.x) / reach, (c.y - center.y) / reach});
}

void WidgetScreen::PointerDown(int64_t id, Vec2 pixel, bool touch) {
  if (id == kMouse) mouse_ = pixel;
  Vec2 c = ToCanvas(pixel);
  Pointer p;
  p.touch = touch;
  if (Ads::Showing ad = Ads::Current(); ad.kind != Ads::Kind::None) {  // the advert takes every press
    bool rewarded = ad.kind == Ads::Kind::Rewarded;
    double open = Clock::RealTime() - ad.startedAt;
    if (AdvertButton().Contains(c) && open >= kIgnorePressesFor && (rewarded || open >= kCloseAfter)) {
      if (onAction_) onAction_("click", nullptr, 0);
      if (rewarded) Ads::SkipRewardedVideo();
      else Ads::CloseInterstitial();
    }
    pointers_[id] = p;
    return;
  }
  if (openDropdown_) {
    int option = OpenListOption(c);
    Dropdown* d = openDropdown_.get();
    if (option >= 0) {
      openDropdown_.reset();
      if (onAction_ && d->IsInteractable()) onAction_("set", d->sceneObject(), float(option));
      d->Choose(option);
      pointers_[id] = p;  // the press is used up
      return;
    }
    if (!openDropdownRect_.Contains(c)) {
      openDropdown_.reset();  // a press beside an open list closes it, and nothing else
      pointers_[id] = p;
      return;
    }
  }
  int hit = HitNode(c);
  int ctl = hit >= 0 ? ControlFor(hit) : -1;
  if (hit < 0) {
    if (touch) p.mode = Pointer::Mode::Look;
    else if (onViewPress_) onViewPress_();
    pointers_[id] = p;
    return;
  }
  if (ctl >= 0) {
    const Node& n = nodes_[size_t(ctl)];
    Component* control = n.control.get();
    if (control && Interactable(control)) {
      p.node = ctl;
      p.control = control;
      p.object = n.object;
      switch (n.kind) {
        case Kind::Button:
        case Kind::Toggle:
        case Kind::Dropdown:
          p.mode = Pointer::Mode::Press;
          break;
        case Kind::TouchButton:
          p.mode = Pointer::Mode::Hold;
          static_cast<TouchButton*>(control)->Press();
          break;
        case Kind::Slider:
          p.mode = Pointer::Mode::Slide;
          SlideTo(*static_cast<Slider*>(control), ctl, c);
          break;
        case Kind::Joystick:
          p.mode = Pointer::Mode::Stick;
          StickTo(*static_cast<Joystick*>(control), ctl, c);
          break;
        case Kind::None:
          break;
      }
    }
  }
  pointers_[id] = p;  // a press on a plain image or a greyed control does nothing
}

void WidgetScreen::PointerMove(int64_t id, Vec2 pixel, Vec2 delta, bool) {
  if (id == kMouse) mouse_ = pixel;
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Pointer& p = it->second;
  Vec2 c = ToCanvas(pixel);
  int node = -1;
  if (p.object)
    for (size_t i = 0; i < nodes_.size(); ++i)
      if (nodes_[i].object.get() == p.object.get()) node = int(i);
  switch (p.mode) {
    case Pointer::Mode::Look:
      Controls::AddLook(delta);
      break;
    case Pointer::Mode::Slide:
      if (auto* s = dynamic_cast<Slider*>(p.control.get()); s && node >= 0) SlideTo(*s, node, c);
      break;
    case Pointer::Mode::Stick:
      if (auto* j = dynamic_cast<Joystick*>(p.control.get()); j && node >= 0) StickTo(*j, node, c);
      break;
    default:
      break;
  }
}

void WidgetScreen::PointerUp(int64_t id, Vec2 pixel) {
  if (id == kMouse) mouse_ = pixel;
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Pointer p = it->second;
  pointers_.erase(it);
  Component* control = p.control.get();
  if (!control) return;
  if (p.mode == Pointer::Mode::Stick) {
    static_cast<Joystick*>(control)->SetValue({0, 0});
    return;
  }
  if (p.mode != Pointer::Mode::Press) return;
  const Node* node = nullptr;
  for (const Node& n : nodes_)
    if (n.object.get() == p.object.get()) node = &n;
  if (!node || !node->rect.Contains(ToCanvas(pixel))) return;  // let go elsewhere: no click
  if ((dynamic_cast<Button*>(control) || dynamic_cast<Toggle*>(control)) && Interactable(control) && onAction_)
    onAction_("click", node->object.get(), 0);
  if (auto* b = dynamic_cast<Button*>(control)) b->Click();
  else if (auto* t = dynamic_cast<Toggle*>(control)) t->Click();
  else if (auto* d = dynamic_cast<Dropdown*>(control)) {
    if (openDropdown_.get() == d) {
      openDropdown_.reset();
    } else if (d->IsInteractable() && !d->options().empty()) {
      openDropdown_ = d;
      openDropdownRect_ = node->rect;
    }
  }
}

void WidgetScreen::CancelPointers() {
  for (auto& [id, p] : pointers_)
    if (p.mode == Pointer::Mode::Stick)
      if (auto* j = dynamic_cast<Joystick*>(p.control.get())) j->SetValue({0, 0});
  pointers_.clear();
}

}  // namespace dh::ui
