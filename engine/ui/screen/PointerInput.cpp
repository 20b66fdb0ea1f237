// The pointer (the mouse or fingers) on the widgets: a press goes to the advert while one shows,
// then to an open dropdown list, then to the topmost widget under it (see WidgetScreen.h for
// what each control does with it); drags move sliders and joysticks, or turn the view.
#include "engine/ui/screen/WidgetScreen.h"

#include "engine/ui/screen/ScreenParts.h"
#include "platform/Ads.h"
#include "platform/Clock.h"

namespace dh::ui {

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
  if (!PressAdvert(c) && !PressOpenList(c)) {
    int hit = HitNode(c);
    if (hit < 0) {
      if (touch) p.mode = Pointer::Mode::Look;
      else if (onViewPress_) onViewPress_();
    } else if (int ctl = ControlFor(hit); ctl >= 0) {
      PressControl(p, ctl, c);
    }
  }
  pointers_[id] = p;  // a press used up, or on a plain image or a greyed control, does nothing more
}

// While the advert shows it takes every press: its Close or Skip button once it may be used.
bool WidgetScreen::PressAdvert(Vec2 c) {
  Ads::Showing ad = Ads::Current();
  if (ad.kind == Ads::Kind::None) return false;
  bool rewarded = ad.kind == Ads::Kind::Rewarded;
  double open = Clock::RealTime() - ad.startedAt;
  if (AdvertButton().Contains(c) && open >= kIgnorePressesFor && (rewarded || open >= kCloseAfter)) {
    if (onAction_) onAction_("click", nullptr, 0);
    if (rewarded) Ads::SkipRewardedVideo();
    else Ads::CloseInterstitial();
  }
  return true;
}

// An open list takes a press on an option (choosing it) or beside the list (closing it, and
// nothing else); a press on the dropdown itself goes on to it.
bool WidgetScreen::PressOpenList(Vec2 c) {
  if (!openDropdown_) return false;
  int option = OpenListOption(c);
  Dropdown* d = openDropdown_.get();
  if (option >= 0) {
    openDropdown_.reset();
    if (onAction_ && d->IsInteractable()) onAction_("set", d->sceneObject(), float(option));
    d->Choose(option);
    return true;
  }
  if (!openDropdownRect_.Contains(c)) {
    openDropdown_.reset();
    return true;
  }
  return false;
}

// A press on the control of node `ctl`, when it takes the pointer now.
void WidgetScreen::PressControl(Pointer& p, int ctl, Vec2 c) {
  const Node& n = nodes_[size_t(ctl)];
  Component* control = n.control.get();
  if (!control || !Interactable(control)) return;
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

void WidgetScreen::PointerMove(int64_t id, Vec2 pixel, Vec2 delta, bool) {
  if (id == kMouse) mouse_ = pixel;
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Pointer& p = it->second;
  Vec2 c = ToCanvas(pixel);
  int node = LastNodeOf(p.object.get());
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
  int at = LastNodeOf(p.object.get());
  const Node* node = at >= 0 ? &nodes_[size_t(at)] : nullptr;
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
