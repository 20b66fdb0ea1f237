#pragma once
// The widgets on the screen: every widget root drawn over the scene with Dear ImGui's draw lists,
// laid out on the reference canvas of platform/UI.h and scaled to the window, and the pointer
// (mouse or fingers) acting on them through the same entry points tests and scripts use
// (Button::Click, Toggle::Click, Slider::Drag, Dropdown::Choose, TouchButton::Press,
// Joystick::SetValue).
//
// What a pointer does:
//   Button, Toggle   act when the pointer is let go over the widget it went down on
//   Dropdown         opens its list when let go over it; a press on an option chooses it
//   Slider           follows the pointer from press to release
//   TouchButton      emits its key the moment it is pressed; shows its switcher's pressed
//                    picture while held, the neutral one otherwise
//   Joystick         follows the pointer from its centre; back to rest when let go
// The topmost widget under the pointer takes it: a control, or an Image with catchesClicks,
// which hands it to the nearest control among its ancestors (a label on a button) or keeps it
// from everything beneath. A finger that lands on nothing turns the view as it drags.
//
// Over everything else it draws the desktop's house advert while one shows (platform/Ads.h):
// a full-screen panel with its countdown and its Close (interstitial, from one second on) or
// Skip (rewarded video) button; while it shows, presses reach nothing else.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Render.h"
#include "platform/UI.h"

struct ImDrawList;
struct ImFont;

namespace dh::ui {

class WidgetScreen {
 public:
  /// The drawing backend's handle of a texture (an OpenGL texture name for the window).
  using TextureLookup = std::function<void*(const std::shared_ptr<Texture>&)>;
  static constexpr int64_t kMouse = -1;  // pointer id of the mouse; fingers use their own ids
  static constexpr float kPanelShare = 0.125f;  // of the canvas: a panel with controls on it

  explicit WidgetScreen(TextureLookup lookup);

  /// Fills the current Dear ImGui context's font atlas with the label fonts (DejaVu Sans,
  /// regular and bold, from fonts-dejavu-core) at the sizes the labels have asked for so far
  /// (at first none: ImGui's own font stands in until the first frame asks); ImGui's own font
  /// serves every label (after a log line) without them. The atlas must not be in use by a frame.
  void LoadFonts();
  /// True when the last Draw asked for a font size the atlas does not hold (it drew with the
  /// nearest one held): the caller drops that frame, calls LoadFonts, rebuilds the font
  /// texture and draws again.
  bool fontsMissing() const { return (wanted_ & ~baked_) != 0; }
  /// How many fonts (of the six: regular and bold at three sizes) the atlas holds.
  int fontsInAtlas() const { return __builtin_popcount(baked_); }

  /// Lays out and draws every active canvas for a window of `width` x `height` pixels.
  void Draw(ImDrawList* list, float width, float height);
  /// A notice at the top of the screen for a few seconds of real time ("Screenshot saved to ...").
  void ShowNotice(const std::string& text);
  /// The notice showing now ("" when none).
  std::string notice() const;
  /// Draws the loading screen alone: the game's name, the step's words and a progress bar.
  void DrawLoading(ImDrawList* list, float width, float height, float fraction, const std::string& step);

  // The pointer, in window pixels from the top left. `touch` for fingers.
  void PointerDown(int64_t id, Vec2 pixel, bool touch);
  void PointerMove(int64_t id, Vec2 pixel, Vec2 deltaPixels, bool touch);
  void PointerUp(int64_t id, Vec2 pixel);
  /// Lets go of every pointer without acting (the window lost focus).
  void CancelPointers();

  /// What the player did to a widget through the pointer, as an input script would say it:
  /// ("click", the widget's object, 0) for a button or toggle, ("set", object, value) for a
  /// slider's new value or a dropdown's chosen option, ("click", null, 0) for the advert's
  /// Close or Skip. Told before the widget acts (recording a session).
  using PlayerActionHandler = std::function<void(const char* verb, SceneObject* widget, float value)>;
  void SetPlayerActionHandler(PlayerActionHandler handler) { onAction_ = std::move(handler); }

  /// Called for a mouse press that lands on no widget (the window captures the mouse for looking).
  void SetViewPressHandler(std::function<void()> handler) { onViewPress_ = std::move(handler); }

  /// True while a panel over the scene needs the pointer: a shown Image with catchesClicks that
  /// covers at least half the canvas, or one of at least kPanelShare of it holding a button,
  /// toggle, slider or dropdown; an open dropdown list; the advert.
  bool PanelWantsPointer() const;
  /// True when the last drawn frame had an opaque widget over the whole window (a title card,
  /// the advert): the scene behind it need not be drawn.
  bool coversScreen() const { return covers_; }
  /// The object whose widget a press at `pixel` would reach (null: the view behind), as laid
  /// out in the last drawn frame.
  SceneObject* WidgetAt(Vec2 pixel) const;
  /// The rectangle of `object` in window pixels in the last drawn frame (x, y of its top left);
  /// false when it was not drawn.
  bool PixelRectOf(const SceneObject* object, Rect& out) const;

  /// A key hint drawn in place of a hidden touch control (engine/ui/TouchMode.h): "E  Open".
  struct KeyHint {
    Ref<SceneObject> object;  // the touch control's object
    std::string text;         // the key and what it does, e.g. "E  Open"
    Rect pixels;              // where it was drawn (x, y of its top left)
    bool latched = false;     // drawn with the mark of a state that is on (TouchButton::latched)
  };
  /// The key hints of the last drawn frame, in drawing order.
  const std::vector<KeyHint>& keyHints() const { return hints_; }
  /// The captions drawn in the last frame (engine/audio/Captions.h), oldest first.
  const std::vector<std::string>& captionsShown() const { return shownCaptions_; }

 private:
  enum class Kind { None, Button, Toggle, Slider, Dropdown, TouchButton, Joystick };
  struct Node {
    Ref<SceneObject> object;
    Rect rect;               // canvas units (y up)
    Kind kind = Kind::None;
    Ref<Component> control;  // the first control on the object
    bool blocks = false;     // takes clicks
    int parent = -1;         // index of the nearest drawn ancestor
  };
  struct Pointer {
    enum class Mode { None, Look, Press, Hold, Slide, Stick, List } mode = Mode::None;
    int node = -1;
    Ref<Component> control;
    Ref<SceneObject> object;
    bool touch = false;
  };
  struct Fonts {
    ImFont* regular[3] = {};
    ImFont* bold[3] = {};
  };

  // Layout (WidgetScreen.cpp).
  void SetWindow(float width, float height);
  void Walk(ImDrawList* list, SceneObject* go, const Rect& parentRect, int parent, const Rect& canvasRect);
  Node NodeOf(SceneObject* go, const Rect& parentRect, int parent, const Rect& canvasRect) const;
  Rect ToPixels(const Rect& r) const;
  Vec2 ToCanvas(Vec2 pixel) const;
  int HitNode(Vec2 canvasPoint) const;
  int ControlFor(int node) const;
  int LastNodeOf(const SceneObject* object) const;  // -1 when it was not drawn
  // Drawing (DrawingWidgets.cpp, DrawingLabels.cpp, ScreenOverlays.cpp, ScreenFonts.cpp).
  void DrawNode(ImDrawList* list, const Node& node, SceneObject* go);
  struct Look;  // the phases of DrawNode
  Look LookOf(const Node& node, SceneObject* go) const;
  void DrawPicture(ImDrawList* list, Look& look);
  void DrawControl(ImDrawList* list, const Node& node, const Look& look);
  void DrawDefaultBox(ImDrawList* list, const Look& look);
  void DrawToggle(ImDrawList* list, const Toggle& toggle, const Look& look);
  void DrawSlider(ImDrawList* list, const Slider& slider, const Look& look);
  void DrawDropdown(ImDrawList* list, const Dropdown& dropdown, const Node& node, const Look& look);
  void DrawTouchButton(ImDrawList* list, const TouchButton& button, const Node& node, const Look& look);
  void DrawJoystick(ImDrawList* list, const Joystick& stick, const Look& look);
  void DrawLabel(ImDrawList* list, const Text& text, const Rect& r, float alpha);
  void DrawOpenList(ImDrawList* list);
  void DrawAdvert(ImDrawList* list);
  void DrawKeyHint(ImDrawList* list, const Node& node);
  void DrawMarkPicture(ImDrawList* list, const Node& node, float cx, float cy, float half);
  void DrawCaptions(ImDrawList* list);
  void DrawNotice(ImDrawList* list);
  static bool IsTouchControl(Kind k) { return k == Kind::TouchButton || k == Kind::Joystick; }
  Rect AdvertButton() const;  // canvas units
  ImFont* FontFor(bool bold, float pixels) const;
  // The pointer (PointerInput.cpp).
  bool PressAdvert(Vec2 canvasPoint);    // true: the advert took the press
  bool PressOpenList(Vec2 canvasPoint);  // true: an open list took the press
  void PressControl(Pointer& p, int node, Vec2 canvasPoint);
  bool IsPressed(const SceneObject* go) const;
  int OpenListOption(Vec2 canvasPoint) const;
  void SlideTo(Slider& s, int node, Vec2 canvasPoint);
  void StickTo(Joystick& j, int node, Vec2 canvasPoint);

  TextureLookup lookup_;
  Fonts fonts_;
  bool fontsLoaded_ = false;
  // Bit (bold ? 3 : 0) + size index for each font asked for and each in the atlas.
  mutable unsigned wanted_ = 0;
  unsigned baked_ = 0;
  std::vector<Node> nodes_;
  std::vector<KeyHint> hints_;
  std::vector<std::string> shownCaptions_;
  std::string notice_;
  double noticeUntil_ = 0;  // real s
  std::map<int64_t, Pointer> pointers_;
  Vec2 mouse_{-1, -1};
  float scale_ = 1, width_ = 0, height_ = 0;
  Vec2 canvasSize_{UI::kReferenceWidth, UI::kReferenceHeight};
  bool panelShown_ = false;
  bool covers_ = false;
  Ref<Dropdown> openDropdown_;
  Rect openDropdownRect_;
  std::function<void()> onViewPress_;
  PlayerActionHandler onAction_;
};

}  // namespace dh::ui
