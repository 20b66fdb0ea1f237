#pragma once
// [SECTION] index
//   WidgetRoot, LayoutRect where widgets sit: a 1280x720 reference canvas with anchors
//   RichText                the label markup: <b>, <i>, <color=...>, <size=N>
//   Text, Image             what a widget shows
//   Control              base of the controls: the interactable flag
//   Button, Toggle, Slider, Dropdown   the controls
//   UI::Click               a click on a widget (the window, touch and input scripts use it)
//   KeyShortcut             a key that clicks a widget (Escape on the pause button)
//
// Widgets are components on scene objects. A widget is shown while its object is active in the
// hierarchy ("show the panel" = SetActivated(true) on the panel's object); there is no separate
// visibility flag. The model here is complete without a window: values, limits and listeners
// behave the same headless; the renderer only reads these components to draw them, and the
// window's pointer calls the same entry points (Click, Drag, Choose) a test or script calls.
//
// Scene data, for example:
//   {"name": "HUD", "components": [{"type": "WidgetRoot"}], "children": [
//     {"name": "Message", "components": [
//        {"type": "LayoutRect", "anchorLow": [0.5, 0], "anchorHigh": [0.5, 0], "pivot": [0.5, 0],
//         "placement": [0, 40], "sizeExtra": [800, 60]},
//        {"type": "Text", "text": "<b>I need a</b> Key", "fontSize": 28, "alignment": "MiddleCenter"}]},
//     {"name": "Pause", "components": [
//        {"type": "Button", "clicked": [{"target": "GameUI", "component": "UIManager", "method": "PauseGame"}]}]},
//     {"name": "Sensitivity", "components": [
//        {"type": "Slider", "minValue": 0.1, "maxValue": 10, "value": 1}]}]}
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Events.h"
#include "platform/TouchControls.h"
#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace dh {

// ---------------------------------------------------------------------------------------------
// [SECTION] Widget roots and layout
// ---------------------------------------------------------------------------------------------

namespace UI {
/// The reference canvas every layout is written against, in reference pixels.
constexpr float kReferenceWidth = 1280;
constexpr float kReferenceHeight = 720;
}  // namespace UI

/// An axis-aligned rectangle in canvas units: x right, y up, (x, y) its lower-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr bool operator==(const Rect&) const = default;
};

/// The root of a tree of widgets drawn over the scene (its object and descendants).
class WidgetRoot : public Component {
 public:
  int32_t layerOrder = 0;  // roots with a higher order draw on top (and get clicks first)

  /// Size of the canvas in reference pixels for a window of `pixelWidth` x `pixelHeight`:
  /// the reference canvas scaled uniformly to fit, then widened (or heightened) to the
  /// window's aspect, so anchors spread over the whole window.
  static Vec2 SizeFor(float pixelWidth, float pixelHeight);
  /// Window pixels per reference pixel for that window.
  static float ScaleFor(float pixelWidth, float pixelHeight);

  static void Describe(ClassBuilder<WidgetRoot>& c);
};

/// Where a widget sits inside its parent's rectangle (the nearest ancestor with a
/// LayoutRect, else the whole canvas). Anchors and pivot are fractions of the parent's
/// size, from its lower-left corner; positions and sizes are reference pixels.
class LayoutRect : public Component {
 public:
  Vec2 anchorLow{0.5f, 0.5f};      // lower-left anchor, fraction of the parent   [Limit: 0..1]
  Vec2 anchorHigh{0.5f, 0.5f};      // upper-right anchor, fraction of the parent  [Limit: 0..1]
  Vec2 pivot{0.5f, 0.5f};          // the point of this rectangle that placement places
  Vec2 placement{0, 0};     // px, from the anchors' reference point to the pivot
  Vec2 sizeExtra{100, 100};        // px, size beyond the span between the anchors

  /// This widget's rectangle inside a parent rectangle.
  Rect RectIn(const Rect& parent) const;
  /// This widget's rectangle on a canvas of `canvasSize` (see WidgetRoot::SizeFor), following the
  /// chain of LayoutRects up to the widget root.
  Rect CanvasRect(Vec2 canvasSize = {UI::kReferenceWidth, UI::kReferenceHeight}) const;

  static void Describe(ClassBuilder<LayoutRect>& c);
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Rich text
// ---------------------------------------------------------------------------------------------

/// One stretch of a label in a single style.
struct TextRun {
  std::string text;
  bool bold = false;
  bool italic = false;
  std::optional<Color> color;  // none: the label's colour
  int32_t size = 0;            // 0: the label's font size
};

namespace RichText {
/// Splits marked-up text into runs. Tags: <b>...</b>, <i>...</i>, <size=N>...</size> (N a
/// positive integer), <color=#RRGGBB>, <color=#RRGGBBAA> or <color=name>...</color> (the named
/// colours: aqua, black, blue, brown, cyan, darkblue, fuchsia, green, grey, lightblue, lime,
/// magenta, maroon, navy, olive, orange, purple, red, silver, teal, white, yellow). Tags are
/// lower case and nest; a tag that is not closed in order, a closing tag without its opening,
/// and anything else in angle brackets is plain text.
std::vector<TextRun> Parse(std::string_view markup);
/// The text a reader sees: the markup with every tag taken out.
std::string Strip(std::string_view markup);
/// The colour of a <color=...> value ("#ff0000", "#ff000080", "red"); none when malformed.
std::optional<Color> ParseColor(std::string_view value);
}  // namespace RichText

// ---------------------------------------------------------------------------------------------
// [SECTION] Text and Image
// ---------------------------------------------------------------------------------------------

enum class TextAlign : int32_t {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};
/// Scene files give an alignment by name ("MiddleCenter") or by its number.
template <> struct FieldTraits<TextAlign> {
  static bool Read(const JsonValue& v, TextAlign& out, LoadContext& c);
  static const char* Expected() { return "an alignment name such as \"MiddleCenter\" (or its number 0-8)"; }
};

enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

/// A text label.
class Text : public Component {
 public:
  std::string text;                                    // shown as is, or as markup when richText
  int32_t fontSize = 14;                               // px on the reference canvas [Limit: >= 1]
  FontStyle fontStyle = FontStyle::Normal;             // style of the whole label
  Color color{50 / 255.f, 50 / 255.f, 50 / 255.f, 1};  // colour of text outside <color> tags
  TextAlign alignment = TextAlign::UpperLeft;
  bool richText = true;                                // read <b>, <color=...>, ... as markup
  bool shrinkToFit = false;                            // a line wider than the rectangle is drawn
                                                       // smaller (down to half size) instead of wrapping

  void SetText(const std::string& t) { text = t; }
  /// What the reader sees: the text without its markup (the text itself when !richText).
  std::string plainText() const;
  /// The styled runs to draw (one run of the whole text when !richText).
  std::vector<TextRun> runs() const;

  static void Describe(ClassBuilder<Text>& c);
};

/// A picture (or a plain coloured rectangle when there is no sprite), tinted by `color`; its
/// alpha is the opacity (the screen fader drives it).
class Image : public Component {
 public:
  std::shared_ptr<Sprite> sprite;  // null: a rectangle of `color`
  Color color;                     // tint and opacity, 0..1 each
  bool catchesClicks = true;       // takes clicks (and keeps them from widgets beneath)

  static void Describe(ClassBuilder<Image>& c);
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Controls
// ---------------------------------------------------------------------------------------------

/// Base of the controls. A control reacts to the player only while IsInteractable(); values
/// set from code are taken whatever the flag says.
class Control : public Component {
 public:
  bool interactable = true;  // false: shown greyed out and deaf to clicks and drags

  /// interactable, enabled and on an object active in the hierarchy.
  bool IsInteractable() const { return interactable && isRunning(); }
  void SetInteractable(bool on) { interactable = on; }

  static void Describe(ClassBuilder<Control>& c);

 protected:
  Control() = default;
};

/// A push button. `clicked` holds the scene's calls (fired first, in order) and the listeners
/// added in code with clicked.Subscribe (after them, in the order they were added).
class Button : public Control {
 public:
  SceneHook clicked;

  /// A click: fires clicked when the button IsInteractable(), else does nothing.
  void Click();

  static void Describe(ClassBuilder<Button>& c);
};

/// An on/off switch.
class Toggle : public Control {
 public:
  Event<bool> changed;  // the new value, once per real change

  bool isOn() const { return isOn_; }
  /// Sets the value; a real change notifies changed.
  void SetIsOn(bool on);
  /// Sets the value without notifying anyone.
  void SetIsOnQuietly(bool on) { isOn_ = on; }
  /// A click: flips the value (and notifies) when IsInteractable().
  void Click();

  static void Describe(ClassBuilder<Toggle>& c);

 private:
  bool isOn_ = true;
};

/// A handle on a track: a value that always lies between minValue and maxValue (rounded to
/// whole numbers when integersOnly is set). A value outside the range is limited to it, from
/// code, from the scene file or after a change of the range. A NaN is refused and leaves the
/// value as it was. With maxValue below minValue the range runs from the smaller to the larger.
class Slider : public Control {
 public:
  Event<float> changed;  // the new value, once per real change

  float value() const;
  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  bool integersOnly() const { return integersOnly_; }
  /// value as a fraction of the range, 0..1 (0 when the range is empty).
  float fraction() const;

  /// Sets the value, limited to the range; a real change notifies changed.
  void SetValue(float v);
  void SetValueQuietly(float v);
  void SetFraction(float fraction);
  /// A new range (or rounding); the value is limited to it, notifying when that changes it.
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetIntegersOnly(bool on);
  /// The player drags the handle to `fraction` of the track: taken only when IsInteractable().
  void Drag(float fraction);

  void OnCreate() override;  // limits a value read from the scene file, silently
  static void Describe(ClassBuilder<Slider>& c);

 private:
  float Limit(float v) const;
  void Apply(float v, bool notify);
  void Settle(float v, bool notify, float previous);
  float value_ = 0;
  float minValue_ = 0;
  float maxValue_ = 1;
  bool integersOnly_ = false;
};

/// A list of options, one chosen by index. With options the index always lies from 0 to the
/// number of options minus 1 (an index outside is limited to it); with no options it is 0.
class Dropdown : public Control {
 public:
  Event<int32_t> changed;  // the new index, once per real change
  Ref<Text> caption;          // label that shows the chosen option (kept up to date)

  int32_t value() const;
  const std::vector<std::string>& options() const { return options_; }
  /// The label of the chosen option ("" with no options).
  std::string selectedText() const;

  /// Chooses an option, limited to the list; a real change notifies changed.
  void SetValue(int32_t index);
  void SetValueQuietly(int32_t index);
  /// Replaces / extends / empties the options; the index is limited to the new list (notifying
  /// when that changes it).
  void SetOptions(std::vector<std::string> labels);
  void AppendOptions(const std::vector<std::string>& labels);
  void RemoveOptions();
  /// The player picks option `index` from the open list: taken only when IsInteractable().
  void Choose(int32_t index);
  /// Writes the chosen option's label into caption.
  void RefreshCaption();

  void OnCreate() override;  // limits an index read from the scene file and shows it
  static void Describe(ClassBuilder<Dropdown>& c);

 private:
  int32_t Limit(int32_t i) const;
  void Apply(int32_t i, bool notify);
  void Settle(int32_t i, bool notify, int32_t previous);
  std::vector<std::string> options_;
  int32_t value_ = 0;
};

namespace UI {
/// A click on the widget of `widget` (a Button, Toggle or TouchButton on it, the first one
/// in component order). True when it took the click: the object is active and the control
/// interactable and enabled. A Slider or Dropdown is not clicked this way (Drag, Choose).
bool Click(SceneObject* widget);
}  // namespace UI

// ---------------------------------------------------------------------------------------------
// [SECTION] Keyboard shortcuts
// ---------------------------------------------------------------------------------------------

/// A keyboard shortcut for a widget: when its key goes down, the widget is clicked as if the
/// player had pressed it on screen (UI::Click), provided the widget is shown and interactable.
/// Escape pausing the game is a shortcut on the pause button:
///   {"type": "KeyShortcut", "key": 27, "target": {"ref": "Canvas/PauseBtn"}}
/// and another on the resume button un-pauses. A key press serves one shortcut only: the first
/// one (in frame order) whose widget takes the click, so a shortcut that shows another one's
/// widget does not set that one off in the same frame. A widget that a shown panel taking clicks
/// covers (drawn after it, over its centre) is out of the pointer's reach and out of its
/// shortcut's: Escape does not pause under the game-over panel.
class KeyShortcut : public Component {
 public:
  int32_t key = Keys::Escape;  // lower-case ASCII code (27: Escape)
  Ref<SceneObject> target;     // the widget clicked

  void OnFrame() override;  // runs while the time scale is 0 as well
  static void Describe(ClassBuilder<KeyShortcut>& c);
};

}  // namespace dh
