// What the screen draws over the widgets, or alone: the loading screen, the notice along the
// bottom edge, the captions, the key hints in place of hidden touch controls, and the house advert.
#include "engine/ui/screen/WidgetScreen.h"

#include <cfloat>

#include "engine/audio/Captions.h"
#include "engine/ui/TouchMode.h"
#include "engine/ui/screen/ScreenParts.h"
#include "platform/Ads.h"
#include "platform/Clock.h"

namespace dh::ui {

void WidgetScreen::DrawLoading(ImDrawList* list, float width, float height, float fraction, const std::string& step) {
  SetWindow(width, height);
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

void WidgetScreen::ShowNotice(const std::string& text) {
  notice_ = text;
  noticeUntil_ = Clock::RealTime() + 4;
}

std::string WidgetScreen::notice() const { return Clock::RealTime() < noticeUntil_ ? notice_ : std::string(); }

// A line for the player (where a screenshot went, a gamepad plugged in): small, on a dark strip
// along the bottom edge, below the panels' margins, so it covers no title, balance or control;
// at least 13 px tall however small the window, and narrowed to fit a narrow one.
void WidgetScreen::DrawNotice(ImDrawList* list) {
  std::string text = notice();
  if (text.empty()) return;
  const float s = scale_, pad = std::max(1.0f, 3 * s);
  float size = std::max(13.0f, 17 * s);
  ImFont* font = FontFor(false, size);
  ImVec2 t = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
  float room = width_ - 4 * pad;
  if (t.x > room && t.x > 0) {
    size = std::max(10.0f, size * room / t.x);
    t = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
  }
  float y0 = height_ - t.y - 2 * pad;
  list->AddRectFilled(ImVec2((width_ - t.x) * 0.5f - 3 * pad, y0), ImVec2((width_ + t.x) * 0.5f + 3 * pad, height_),
                      IM_COL32(0, 0, 0, 210), 4 * s, ImDrawFlags_RoundCornersTop);
  list->AddText(font, size, ImVec2(std::round((width_ - t.x) * 0.5f), std::round(y0 + pad)), IM_COL32(240, 240, 245, 255),
                text.c_str());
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
// what it does, on a dark pill that reads over any scene. A latched button (a state its key
// switches is on) gets an amber rim and, before the cap, its own picture small in an amber ring
// (the crouching figure's icon while crouching), so the state reads at a glance.
void WidgetScreen::DrawKeyHint(ImDrawList* list, const Node& node) {
  auto* button = dynamic_cast<TouchButton*>(node.control.get());
  if (!button) return;  // the joystick: the keys that walk need no hint
  std::string text = KeyHintText(*button);
  if (text.empty()) return;
  std::string key = KeyName(button->key), action = text.size() > key.size() ? text.substr(key.size() + 2) : "";
  const float s = scale_, size = 22 * s;
  ImFont* bold = FontFor(true, size);
  ImFont* regular = FontFor(false, size);
  ImVec2 keySize = bold->CalcTextSizeA(size, FLT_MAX, 0, key.c_str());
  ImVec2 actionSize = regular->CalcTextSizeA(size, FLT_MAX, 0, action.c_str());
  float pad = 8 * s, capW = std::max(keySize.x + 2 * pad, 34 * s), capH = 34 * s;
  float markW = button->latched ? capH + pad : 0;
  float width = pad + markW + capW + pad + actionSize.x + 2 * pad, height = capH + 2 * pad * 0.6f;
  Rect px = ToPixels(node.rect);
  ImVec2 c(px.x + px.width * 0.5f, px.y + px.height * 0.5f);
  ImVec2 p0(c.x - width * 0.5f, c.y - height * 0.5f), p1(c.x + width * 0.5f, c.y + height * 0.5f);
  list->AddRectFilled(p0, p1, IM_COL32(10, 10, 14, 170), height * 0.5f);
  if (button->latched) {
    const ImU32 amber = IM_COL32(255, 180, 40, 255);
    list->AddRect(p0, p1, amber, height * 0.5f, 0, std::max(1.0f, 2 * s));
    ImVec2 m(p0.x + pad + capH * 0.5f, c.y);
    list->AddCircleFilled(m, capH * 0.5f, amber);
    DrawMarkPicture(list, node, m.x, m.y, capH * 0.44f);
  }
  ImVec2 k0(p0.x + pad + markW, c.y - capH * 0.5f), k1(k0.x + capW, c.y + capH * 0.5f);
  list->AddRectFilled(k0, k1, IM_COL32(235, 235, 240, 235), 6 * s);
  list->AddRect(k0, ImVec2(k1.x, k1.y + 1), IM_COL32(120, 120, 130, 255), 6 * s, 0, std::max(1.0f, 1.5f * s));
  list->AddText(bold, size, ImVec2(k0.x + (capW - keySize.x) * 0.5f, c.y - keySize.y * 0.5f), IM_COL32(20, 20, 24, 255), key.c_str());
  list->AddText(regular, size, ImVec2(k1.x + pad, c.y - actionSize.y * 0.5f), IM_COL32(240, 240, 245, 255), action.c_str());
  hints_.push_back({node.object, text, Rect{p0.x, p0.y, width, height}, button->latched});
}

// The button's own picture (its switcher's neutral one, else its image's), in a square of
// half-side `half` about (cx, cy); a dark dot when it has none.
void WidgetScreen::DrawMarkPicture(ImDrawList* list, const Node& node, float cx, float cy, float half) {
  const ImVec2 centre(cx, cy);
  std::shared_ptr<Sprite> sprite;
  if (SceneObject* go = node.object.get()) {
    if (auto* switcher = go->Get<PictureSwitcher>(); switcher && switcher->neutral) sprite = switcher->neutral;
    else if (auto* image = go->Get<Image>()) sprite = image->sprite;
  }
  if (std::shared_ptr<Texture> tex = Sprites::TextureOf(sprite.get())) {
    list->AddImage(lookup_(tex), ImVec2(centre.x - half, centre.y - half), ImVec2(centre.x + half, centre.y + half));
  } else {
    list->AddCircleFilled(centre, half * 0.45f, IM_COL32(20, 14, 4, 255));
  }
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

}  // namespace dh::ui
