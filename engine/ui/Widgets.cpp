// The widget components: layout, labels, images and the controls with their limits.
//
// [SECTION] index
//   layout               widget roots' canvas and scale, LayoutRect anchors
//   labels and images    text alignment names, rich-text runs
//   controls             buttons, toggles, sliders and dropdowns, values kept within their limits
//   clicks               UI::Click
//   registration
#include <algorithm>
#include <cmath>

#include "engine/ui/UiClasses.h"
#include "platform/Log.h"
#include "platform/ListLayout.h"
#include "platform/UI.h"

namespace dh {

// ---------------------------------------------------------------------------------------------
// [SECTION] layout
// ---------------------------------------------------------------------------------------------

float WidgetRoot::ScaleFor(float w, float h) {
  // Written as a negation so that NaN is caught along with zero and negative sizes.
  if (!(w > 0) || !(h > 0)) return 1;
  // The smaller ratio wins, so the whole reference canvas fits in the window.
  return std::min(w / UI::kReferenceWidth, h / UI::kReferenceHeight);
}

Vec2 WidgetRoot::SizeFor(float w, float h) {
  if (!(w > 0) || !(h > 0)) return {UI::kReferenceWidth, UI::kReferenceHeight};
  float s = ScaleFor(w, h);
  // One side comes out at its reference length and the other at least that long: a window twice
  // the reference width at the reference height has scale 1 and a canvas twice as wide.
  return {w / s, h / s};
}

void WidgetRoot::Describe(ClassBuilder<WidgetRoot>& c) { c.Field("layerOrder", &WidgetRoot::layerOrder); }

Rect LayoutRect::RectIn(const Rect& p) const {
  // The anchors are shares of the parent rectangle, and the span between them is what the size and
  // the pivot start from.
  float ax0 = p.x + anchorLow.x * p.width, ax1 = p.x + anchorHigh.x * p.width;
  float ay0 = p.y + anchorLow.y * p.height, ay1 = p.y + anchorHigh.y * p.height;
  Rect r;
  // With equal anchors sizeExtra is the size itself; with anchors 0 and 1 it is the difference
  // from the parent. In a parent 200 wide at x 0, an extra of -20 gives 180, and with pivot 0.5
  // and no placement x is 100 - 90 = 10.
  r.width = (ax1 - ax0) + sizeExtra.x;
  r.height = (ay1 - ay0) + sizeExtra.y;
  float px = ax0 + (ax1 - ax0) * pivot.x + placement.x;
  float py = ay0 + (ay1 - ay0) * pivot.y + placement.y;
  r.x = px - pivot.x * r.width;
  r.y = py - pivot.y * r.height;
  return r;
}

Rect LayoutRect::CanvasRect(Vec2 canvasSize) const {
  // Own rectangle, then every ancestor's, up to (not including) the canvas object.
  std::vector<const LayoutRect*> chain{this};
  for (Transform* t = transform()->parent(); t; t = t->parent()) {
    SceneObject* go = t->sceneObject();
    if (go->Get<WidgetRoot>()) break;
    // An ancestor without a LayoutRect is passed over, so its children are laid out in the next
    // rectangle further up.
    if (auto* rt = go->Get<LayoutRect>()) chain.push_back(rt);
  }
  // A widget on the canvas object itself covers the canvas.
  if (sceneObject()->Get<WidgetRoot>()) return {0, 0, canvasSize.x, canvasSize.y};
  Rect r{0, 0, canvasSize.x, canvasSize.y};
  // Runs from the outermost ancestor inwards, because each rectangle is computed from its parent's
  // finished one.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = (*it)->RectIn(r);
  return r;
}

void LayoutRect::Describe(ClassBuilder<LayoutRect>& c) {
  c.Field("anchorLow", &LayoutRect::anchorLow)
      .Field("anchorHigh", &LayoutRect::anchorHigh)
      .Field("pivot", &LayoutRect::pivot)
      .Field("placement", &LayoutRect::placement)
      .Field("sizeExtra", &LayoutRect::sizeExtra);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] labels and images
// ---------------------------------------------------------------------------------------------

namespace {
// The position of a name is the number cast to TextAlign, so the order must follow that enum.
constexpr const char* kAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",  "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
}

// Accepts a number from 0 to 8 or one of the names above, matched exactly. On failure `out` keeps
// its value.
bool FieldTraits<TextAlign>::Read(const JsonValue& v, TextAlign& out, LoadContext&) {
  if (v.isInteger()) {
    int64_t i = v.asInteger();
    if (i < 0 || i > 8) return false;
    out = static_cast<TextAlign>(i);
    return true;
  }
  if (!v.isString()) return false;
  std::string s = v.asString();
  for (int i = 0; i < 9; ++i)
    if (s == kAnchorNames[i]) {
      out = static_cast<TextAlign>(i);
      return true;
    }
  return false;
}

std::string Text::plainText() const { return richText ? RichText::Strip(text) : text; }

std::vector<TextRun> Text::runs() const {
  if (richText) return RichText::Parse(text);
  if (text.empty()) return {};
  // Plain text becomes a single run in the default style, with any tags left in it as characters.
  TextRun r;
  r.text = text;
  return {r};
}

void Text::Describe(ClassBuilder<Text>& c) {
  c.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("fontStyle", &Text::fontStyle)
      .Field("color", &Text::color)
      .Field("alignment", &Text::alignment)
      .Field("richText", &Text::richText)
      .Field("shrinkToFit", &Text::shrinkToFit)
      .Method("SetText", &Text::SetText);
}

void Image::Describe(ClassBuilder<Image>& c) {
  c.Field("sprite", &Image::sprite).Field("color", &Image::color).Field("catchesClicks", &Image::catchesClicks);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] controls
// ---------------------------------------------------------------------------------------------

void Control::Describe(ClassBuilder<Control>& c) {
  c.Field("interactable", &Control::interactable).Method("SetInteractable", &Control::SetInteractable);
}

void Button::Click() {
  // A click on a control that is not interactable is dropped without an event.
  if (IsInteractable()) clicked.Fire();
}

void Button::Describe(ClassBuilder<Button>& c) { c.Field("clicked", &Button::clicked).Method("Click", &Button::Click); }

void Toggle::SetIsOn(bool on) {
  // An unchanged state fires nothing, so a listener that sets the same state again does not start
  // a loop. The new state is stored before the event, and listeners can read it.
  if (on == isOn_) return;
  isOn_ = on;
  changed.Fire(on);
}

void Toggle::Click() {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Describe(ClassBuilder<Toggle>& c) {
  c.Field("isOn", &Toggle::isOn_).Method("SetIsOn", &Toggle::SetIsOn).Method("Click", &Toggle::Click);
}

// Slider: value_ holds the last value set; value() limits it, so a value read from the scene
// file (before the creation step) or kept across a change of the range is never seen outside the range.
float Slider::Limit(float v) const {
  // The ends are sorted first because std::clamp needs low <= high, and a slider may have
  // minValue_ above maxValue_.
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  float c = std::clamp(v, lo, hi);
  if (!integersOnly_) return c;
  float r = std::round(c);
  // Rounding can leave the range at a fractional end: with 1.2 as the low end, 1.2 rounds to 1 and
  // is raised to 2. In 1.2 .. 1.8 the steps give 1, then 2, then 1 again, which is outside, so the
  // unrounded value is returned.
  if (r < lo) r = std::ceil(lo);
  if (r > hi) r = std::floor(hi);
  return r >= lo && r <= hi ? r : c;  // no whole number inside the range: the range wins
}

// std::clamp would let NaN through, so a stored NaN reads as the minimum.
float Slider::value() const { return std::isnan(value_) ? Limit(minValue_) : Limit(value_); }

float Slider::fraction() const {
  float span = maxValue_ - minValue_;
  if (span == 0) return 0;
  // The signed span makes a reversed range run from minValue_ at 0 to maxValue_ at 1: from 10 to
  // 0, the value 8 is at 0.2.
  return std::clamp((value() - minValue_) / span, 0.0f, 1.0f);
}

void Slider::Apply(float v, bool notify) {
  if (std::isnan(v)) return;
  // value() is read as an argument, before Settle overwrites value_, so the comparison is with the
  // value seen until now.
  Settle(v, notify, value());
}

// Stores `v` limited to the range; notifies when that differs from `previous`.
void Slider::Settle(float v, bool notify, float previous) {
  value_ = Limit(v);
  // Compares the limited result, so moves within one whole step stay silent: 2.2 on a whole-number
  // slider already at 2 fires nothing.
  if (notify && value_ != previous) changed.Fire(value_);
}

void Slider::SetValue(float v) { Apply(v, true); }
void Slider::SetValueQuietly(float v) { Apply(v, false); }
void Slider::SetFraction(float f) {
  if (std::isnan(f)) return;
  f = std::clamp(f, 0.0f, 1.0f);
  // The limit still applies afterwards: 0.25 of a whole-number range 0 .. 10 is 2.5, which is
  // stored as 3.
  SetValue(minValue_ + (maxValue_ - minValue_) * f);
}
void Slider::Drag(float f) {
  if (IsInteractable()) SetFraction(f);
}

void Slider::SetMinValue(float v) {
  if (std::isnan(v) || v == minValue_) return;
  // The value must be read under the old range. With 3 in 0 .. 10, raising the minimum to 5 stores
  // 5 and fires; lowering it again leaves 5, since the earlier 3 is not kept.
  float before = value();
  minValue_ = v;
  Settle(before, true, before);
}
void Slider::SetMaxValue(float v) {
  if (std::isnan(v) || v == maxValue_) return;
  float before = value();
  maxValue_ = v;
  Settle(before, true, before);
}
void Slider::SetIntegersOnly(bool on) {
  if (on == integersOnly_) return;
  // Read before the switch, so turning whole numbers on at 2.4 stores 2 and reports the change.
  float before = value();
  integersOnly_ = on;
  Settle(before, true, before);
}

// Replaces the loaded number with its limited form, without firing `changed`.
void Slider::OnCreate() { value_ = value(); }

void Slider::Describe(ClassBuilder<Slider>& c) {
  c.Field("minValue", &Slider::minValue_)
      .Field("maxValue", &Slider::maxValue_)
      .Field("integersOnly", &Slider::integersOnly_)
      .Field("value", &Slider::value_)
      .Method("SetValue", &Slider::SetValue);
}

// Dropdown: as the slider, value() limits the stored index to the options of the moment.
int32_t Dropdown::Limit(int32_t i) const {
  // With no options the upper bound would be -1, below the lower one, which std::clamp does not
  // allow.
  if (options_.empty()) return 0;
  return std::clamp(i, 0, static_cast<int32_t>(options_.size()) - 1);
}

int32_t Dropdown::value() const { return Limit(value_); }

std::string Dropdown::selectedText() const { return options_.empty() ? std::string() : options_[size_t(value())]; }

void Dropdown::Apply(int32_t i, bool notify) { Settle(i, notify, value()); }

// Stores `i` limited to the options and shows it; notifies when that differs from `previous`.
void Dropdown::Settle(int32_t i, bool notify, int32_t previous) {
  value_ = Limit(i);
  // Refreshed even when the index stays the same, since SetOptions may have put another label
  // under it, and before the event, so listeners find the caption up to date.
  RefreshCaption();
  if (notify && value_ != previous) changed.Fire(value_);
}

void Dropdown::SetValue(int32_t i) { Apply(i, true); }
void Dropdown::SetValueQuietly(int32_t i) { Apply(i, false); }
void Dropdown::Choose(int32_t i) {
  if (IsInteractable()) SetValue(i);
}

void Dropdown::SetOptions(std::vector<std::string> labels) {
  // The index is kept, not the label: choice 2 of four options becomes 1 when two remain, and that
  // fires. If the index still fits, nothing fires even when its label is different.
  int32_t before = value();
  options_ = std::move(labels);
  Settle(before, true, before);
}
void Dropdown::AppendOptions(const std::vector<std::string>& labels) {
  std::vector<std::string> all = options_;
  all.insert(all.end(), labels.begin(), labels.end());
  SetOptions(std::move(all));
}
// The index falls to 0 and the caption becomes empty; `changed` fires only if the index was not 0
// before.
void Dropdown::RemoveOptions() { SetOptions({}); }

void Dropdown::RefreshCaption() {
  if (Text* label = caption.get()) label->text = selectedText();
}

void Dropdown::OnCreate() {
  // Limits the loaded index to the loaded options without an event, then shows its label.
  value_ = value();
  RefreshCaption();
}

void Dropdown::Describe(ClassBuilder<Dropdown>& c) {
  c.Field("options", &Dropdown::options_)
      .Field("value", &Dropdown::value_)
      .Field("caption", &Dropdown::caption)
      .Method("SetValue", &Dropdown::SetValue);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] clicks
// ---------------------------------------------------------------------------------------------

bool UI::Click(SceneObject* widget) {
  if (!widget || !widget->alive() || !widget->activeInTree()) return false;
  // The first Button, Toggle or TouchButton in component order decides. If it cannot take the
  // click the search ends with false, and later components are not tried. KeyShortcut counts a key
  // as used only on true.
  for (const auto& comp : widget->components()) {
    Component* c = comp.get();
    if (auto* b = dynamic_cast<Button*>(c)) {
      if (!b->IsInteractable()) return false;
      b->Click();
      return true;
    }
    if (auto* t = dynamic_cast<Toggle*>(c)) {
      if (!t->IsInteractable()) return false;
      t->Click();
      return true;
    }
    if (auto* tb = dynamic_cast<TouchButton*>(c)) {
      if (!tb->isRunning()) return false;
      tb->Press();
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] registration
// ---------------------------------------------------------------------------------------------

void RegisterUiClasses() {
  // The flag lasts as long as the process, so a second engine run does not register the classes
  // again.
  static bool done = false;
  if (done) return;
  done = true;
  Registry::Register<WidgetRoot>("WidgetRoot");
  Registry::Register<LayoutRect>("LayoutRect");
  Registry::Register<Text>("Text");
  Registry::Register<Image>("Image");
  Registry::Register<Control>("Control");
  Registry::Register<Button, Control>("Button");
  Registry::Register<Toggle, Control>("Toggle");
  Registry::Register<Slider, Control>("Slider");
  Registry::Register<Dropdown, Control>("Dropdown");
  Registry::Register<KeyShortcut>("KeyShortcut");
  Registry::Register<ListLayout>("ListLayout");
}

}  // namespace dh
