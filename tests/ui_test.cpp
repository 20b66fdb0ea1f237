// The widget model on the headless engine: limits, listeners, clicks, label markup and layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/TestAccess.h"
#include "platform/TouchControls.h"
#include "platform/Script.h"
#include "platform/UI.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// The probes are created by the scene loader, so a test cannot hand them a list to write to; this
// one serves them and the listeners alike. SetUp empties it, since it lives as long as the
// process.
std::vector<std::string>& Trail() {
  static std::vector<std::string> t;
  return t;
}

// A target for scene hooks: writes "<label>" to the trail when hit.
class ClickProbe : public Script {
 public:
  std::string label;
  void Hit() { Trail().push_back(label); }
  // Scene files reach the probe by these two names: "label" sets the field, and "Hit" is the
  // method a button's "clicked" list calls.
  static void Describe(ClassBuilder<ClickProbe>& c) { c.Field("label", &ClickProbe::label).Method("Hit", &ClickProbe::Hit); }
};

class UiTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite: the type must be registered before a scene that
  // names it is loaded.
  static void SetUpTestSuite() { Registry::Register<ClickProbe>("ClickProbe"); }
  void SetUp() override { Trail().clear(); }
  Sim sim;
  // Goes through the live objects and compares full paths, such as "Panel/Go", giving null when
  // none matches.
  static SceneObject* Obj(std::string_view path) {
    for (SceneObject* g : TestAccess::LiveObjects(true))
      if (g->path() == path) return g;
    return nullptr;
  }
  // Null also when the object is missing, so a test can check object and component in one step.
  template <class T> static T* Get(std::string_view path) {
    SceneObject* g = Obj(path);
    return g ? g->Get<T>() : nullptr;
  }
};

TEST_F(UiTest, SliderValueAlwaysLiesInItsRangeAndEachRealChangeNotifiesOnce) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Sens", "components": [{"type": "Slider", "value": 25, "minValue": 0.1, "maxValue": 10}]},
    {"name": "Steps", "components": [{"type": "Slider", "minValue": 0, "maxValue": 4, "integersOnly": true, "value": 2.6}]}
  ]})")) << sim.lastError();
  auto* s = Get<Slider>("Sens");
  auto* steps = Get<Slider>("Steps");
  ASSERT_TRUE(s && steps);
  EXPECT_FLOAT_EQ(s->value(), 10) << "a stored value beyond the range is limited when the scene loads";
  EXPECT_FLOAT_EQ(steps->value(), 3) << "whole numbers round";

  std::vector<float> heard;
  s->changed.Subscribe([&](float v) { heard.push_back(v); });
  struct Case {
    float set;
    float expect;
    bool notifies;
  };
  // The rows run in order and each starts from the value the last one left: 0.05 after -3 gives no
  // notice because both end at 0.1, and infinity after 1e9 because both end at 10.
  const Case cases[] = {
      {5, 5, true},        // inside
      {5, 5, false},       // the same value again: no change
      {-3, 0.1f, true},    // below: the minimum
      {0.05f, 0.1f, false},// below again: limited to the same minimum, no change
      {1e9f, 10, true},    // far above: the maximum
      {INFINITY, 10, false},
      {NAN, 10, false},    // refused, value kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    size_t before = heard.size();
    s->SetValue(c.set);
    EXPECT_FLOAT_EQ(s->value(), c.expect);
    ASSERT_EQ(heard.size(), before + (c.notifies ? 1 : 0));
    if (c.notifies) {
      EXPECT_FLOAT_EQ(heard.back(), c.expect);
    }
  }

  // Narrowing the range moves the value along (once); widening it again does not bring back
  // the old value.
  heard.clear();
  // The value was 10, so the new maximum moves it to 2 with one notice; the widening to 20 leaves
  // it there without another.
  s->SetMaxValue(2);
  EXPECT_FLOAT_EQ(s->value(), 2);
  s->SetMaxValue(20);
  EXPECT_FLOAT_EQ(s->value(), 2);
  EXPECT_EQ(heard, (std::vector<float>{2}));

  s->SetValueQuietly(7);
  EXPECT_FLOAT_EQ(s->value(), 7);
  EXPECT_EQ(heard.size(), 1u) << "without notify";

  // A reversed range still limits, from the smaller to the larger end.
  s->SetMinValue(30);
  // Minimum 30 and maximum 20 now limit to 20 through 30, and the 7 set above lies outside that.
  EXPECT_GE(s->value(), 20);
  EXPECT_LE(s->value(), 30);

  // Whole numbers inside a range with fractional ends stay inside it.
  steps->SetMinValue(0.4f);
  steps->SetMaxValue(2.6f);
  // Rounding the ends themselves would give 0 and 3, both outside 0.4 to 2.6; the nearest whole
  // numbers inside are 1 and 2.
  steps->SetValue(0);
  EXPECT_FLOAT_EQ(steps->value(), 1);
  steps->SetValue(9);
  EXPECT_FLOAT_EQ(steps->value(), 2);
}

TEST_F(UiTest, SliderDragsOnlyWhileInteractable) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "S", "components": [{"type": "Slider", "minValue": 0, "maxValue": 10, "value": 0}]}]})"));
  auto* s = Get<Slider>("S");
  // Drag takes a fraction of the range: 0.5 of 0 to 10 is 5. It is the player's way in and obeys
  // interactable, while SetValue does not.
  s->Drag(0.5f);
  EXPECT_FLOAT_EQ(s->value(), 5);
  EXPECT_FLOAT_EQ(s->fraction(), 0.5f);
  s->interactable = false;
  s->Drag(1);
  EXPECT_FLOAT_EQ(s->value(), 5) << "a greyed-out slider ignores the player";
  s->SetValue(8);
  EXPECT_FLOAT_EQ(s->value(), 8) << "code still sets it";
}

TEST_F(UiTest, ButtonFiresSceneCallsThenListenersInOrderOnlyWhenItCanBeClicked) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "A", "components": [{"type": "ClickProbe", "label": "scene-1"}]},
    {"name": "B", "components": [{"type": "ClickProbe", "label": "scene-2"}]},
    {"name": "Panel", "children": [
      {"name": "Go", "components": [{"type": "Button", "clicked": [
        {"target": "A", "component": "ClickProbe", "method": "Hit"},
        {"target": "B", "component": "ClickProbe", "method": "Hit"}]}]}]}
  ]})")) << sim.lastError();
  auto* b = Get<Button>("Panel/Go");
  ASSERT_NE(b, nullptr);
  // The calls from the scene file run first, then these listeners in the order they were added.
  b->clicked.Subscribe([] { Trail().push_back("code-1"); });
  b->clicked.Subscribe([] { Trail().push_back("code-2"); });

  b->Click();
  EXPECT_EQ(Trail(), (std::vector<std::string>{"scene-1", "scene-2", "code-1", "code-2"}));

  // Each case pairs a way to block the button with its undoing, so the next one starts from a
  // button that works.
  struct Case {
    const char* what;
    std::function<void()> block, unblock;
  };
  SceneObject* panel = Obj("Panel");
  const Case blocked[] = {
      {"not interactable", [&] { b->interactable = false; }, [&] { b->interactable = true; }},
      {"its parent panel hidden", [&] { panel->SetActivated(false); }, [&] { panel->SetActivated(true); }},
      {"the button component disabled", [&] { b->set_enabled(false); }, [&] { b->set_enabled(true); }},
  };
  for (const Case& c : blocked) {
    SCOPED_TRACE(c.what);
    Trail().clear();
    c.block();
    // Both ways in must be blocked: the button's own Click and UI::Click, whose false says that
    // nothing was clicked.
    b->Click();
    EXPECT_FALSE(UI::Click(b->sceneObject()));
    EXPECT_TRUE(Trail().empty());
    c.unblock();
    EXPECT_TRUE(UI::Click(b->sceneObject()));
    // Two scene calls and two listeners again.
    EXPECT_EQ(Trail().size(), 4u);
  }
}

TEST_F(UiTest, ClickReachesTogglesAndTouchButtonsToo) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Music", "components": [{"type": "Toggle", "isOn": true}]},
    {"name": "Drop", "components": [{"type": "TouchButton", "key": 113}]},
    {"name": "Label", "components": [{"type": "Text", "text": "not a control"}]}
  ]})"));
  auto* t = Get<Toggle>("Music");
  std::vector<bool> heard;
  t->changed.Subscribe([&](bool v) { heard.push_back(v); });
  EXPECT_TRUE(UI::Click(Obj("Music")));
  EXPECT_FALSE(t->isOn());
  t->SetIsOn(false);  // no change: no word
  t->SetIsOnQuietly(true);
  EXPECT_TRUE(t->isOn());
  t->interactable = false;
  EXPECT_FALSE(UI::Click(Obj("Music")));
  EXPECT_TRUE(t->isOn());
  // One entry, from the first click: the repeated false, the quiet change and the refused click
  // add none.
  EXPECT_EQ(heard, (std::vector<bool>{false}));

  EXPECT_TRUE(UI::Click(Obj("Drop")));
  // The key is read after the click through the frame's input, so a frame has to run first.
  sim.Frame();
  EXPECT_TRUE(Keys::Pressed(Keys::Q)) << "a touch button emits its key";
  EXPECT_FALSE(UI::Click(Obj("Label")));
  EXPECT_FALSE(UI::Click(nullptr));
}

TEST_F(UiTest, DropdownIndexStaysWithinItsOptions) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Difficulty", "components": [
      {"type": "Dropdown", "options": ["Easy", "Normal", "Hard"], "value": 7, "caption": {"ref": "Difficulty/Caption"}}],
     "children": [{"name": "Caption", "components": [{"type": "Text"}]}]}
  ]})")) << sim.lastError();
  auto* d = Get<Dropdown>("Difficulty");
  auto* caption = Get<Text>("Difficulty/Caption");
  EXPECT_EQ(d->value(), 2) << "an index beyond the list is limited at load";
  EXPECT_EQ(caption->text, "Hard");

  std::vector<int32_t> heard;
  d->changed.Subscribe([&](int32_t v) { heard.push_back(v); });
  d->SetValue(-4);
  EXPECT_EQ(d->value(), 0);
  EXPECT_EQ(caption->text, "Easy");
  d->SetValue(-1);  // limited to 0 again: no change
  d->Choose(1);
  EXPECT_EQ(d->selectedText(), "Normal");
  d->SetValue(99);
  // -4 is limited to 0, -1 gives 0 again and is silent, Choose(1) gives 1, and 99 is limited to 2.
  EXPECT_EQ(heard, (std::vector<int32_t>{0, 1, 2}));

  // The index was 2; with one option left it moves to 0 and the listeners hear it.
  d->SetOptions({"Only"});
  EXPECT_EQ(d->value(), 0) << "a shorter list moves the index into it";
  EXPECT_EQ(heard.back(), 0);
  d->RemoveOptions();
  EXPECT_EQ(d->value(), 0);
  EXPECT_EQ(d->selectedText(), "");
  d->SetValue(3);
  EXPECT_EQ(d->value(), 0) << "with no options the index is 0";
  d->AppendOptions({"a", "b"});
  d->interactable = false;
  // Choose stands for the player's pick and obeys interactable, so index 0 stays although 1 now
  // exists.
  d->Choose(1);
  EXPECT_EQ(d->value(), 0) << "a greyed-out list ignores the player";
}

TEST(RichTextTest, StrippingLeavesWhatTheReaderSees) {
  struct Case {
    const char* markup;
    const char* plain;
  };
  // Tags that have no partner or no readable value stay in the text as they are, while a good pair
  // beside them is still taken out.
  const Case cases[] = {
      {"plain", "plain"},
      {"<b>Day 5</b>, Last Day", "Day 5, Last Day"},
      {"<color=#ff0000>red</color> and <color=#00ff0080>half green</color>", "red and half green"},
      {"<color=yellow>I need a</color> <b><size=40>Key</size></b>", "I need a Key"},
      {"<i>tilted</i>", "tilted"},
      {"a < b > c", "a < b > c"},                        // not tags
      {"<b>never closed", "<b>never closed"},            // an open tag without its end is text
      {"closed</b> only", "closed</b> only"},
      {"<b><i>crossed</b></i>", "<b>crossed</b>"},       // </b> out of order is text; <i> pairs
      {"<color=nope>x</color>", "<color=nope>x</color>"},// unknown colour
      {"<color=#12345>x</color>", "<color=#12345>x</color>"},
      {"<size=0>x</size>", "<size=0>x</size>"},          // sizes are positive
      {"<B>x</B>", "<B>x</B>"},                          // tags are lower case
      {"Get 50 coins \n Or Watch", "Get 50 coins \n Or Watch"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RichText::Strip(c.markup), c.plain) << c.markup;
}

TEST(RichTextTest, RunsCarryNestedStyles) {
  // Five runs, a to e: each change of style starts a new one, and an inner run keeps the styles
  // round it, so d is bold, red and 30 in size.
  auto runs = RichText::Parse("a<b>b<color=#ff000080>c<size=30>d</size></color></b>e");
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, "a");
  EXPECT_FALSE(runs[0].bold);
  EXPECT_TRUE(runs[1].bold && !runs[1].color);
  ASSERT_TRUE(runs[2].color.has_value());
  EXPECT_FLOAT_EQ(runs[2].color->r, 1);
  // The last two digits are the alpha: 80 in hex is 128, so 128/255, about 0.5.
  EXPECT_NEAR(runs[2].color->a, 128 / 255.f, 1e-6);
  // Size 0 means the markup sets none.
  EXPECT_EQ(runs[2].size, 0);
  EXPECT_EQ(runs[3].text, "d");
  EXPECT_EQ(runs[3].size, 30);
  EXPECT_TRUE(runs[3].bold && runs[3].color);
  EXPECT_EQ(runs[4].text, "e");
  EXPECT_FALSE(runs[4].bold || runs[4].color || runs[4].size);
}

TEST_F(UiTest, LabelsReadTheirAlignmentByNameAndKeepMarkupOnlyWhenRich) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Title", "components": [{"type": "Text", "text": "<b>Day 1</b>", "alignment": "MiddleCenter"}]},
    {"name": "Raw", "components": [{"type": "Text", "text": "<b>Day 1</b>", "richText": false, "alignment": 8}]}]})"))
      << sim.lastError();
  EXPECT_EQ(Get<Text>("Title")->alignment, TextAlign::MiddleCenter);
  EXPECT_EQ(Get<Text>("Title")->plainText(), "Day 1");
  // The scene gives 8 here: an alignment may be a number as well as a name.
  EXPECT_EQ(Get<Text>("Raw")->alignment, TextAlign::LowerRight);
  EXPECT_EQ(Get<Text>("Raw")->plainText(), "<b>Day 1</b>");

  // An unknown name fails the load, and the message must give both the field and a name that would
  // be accepted.
  EXPECT_FALSE(sim.Load(R"({"objects": [{"name": "Bad", "components": [{"type": "Text", "alignment": "Middle"}]}]})",
                        "bad_alignment.json"));
  EXPECT_NE(sim.lastError().find("Text.alignment"), std::string::npos) << sim.lastError();
  EXPECT_NE(sim.lastError().find("MiddleCenter"), std::string::npos) << "says what it wants";
}

TEST_F(UiTest, RectanglesFollowAnchorsPivotsAndParents) {
  // Worked on the default canvas, 1280 by 720. The bar is 1280 - 40 = 1240 wide, centred by its
  // pivot, so it starts at x 20. The icon hangs from the bar's corner (1260, 110): 5 px in is
  // (1255, 105), and less its own 50 by 30 that gives (1205, 75).
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "HUD", "components": [{"type": "WidgetRoot"}], "children": [
      {"name": "Bar", "components": [{"type": "LayoutRect", "anchorLow": [0, 0], "anchorHigh": [1, 0],
                                      "pivot": [0.5, 0], "placement": [0, 10], "sizeExtra": [-40, 100]}],
       "children": [
         {"name": "Icon", "components": [{"type": "LayoutRect", "anchorLow": [1, 1], "anchorHigh": [1, 1],
                                          "pivot": [1, 1], "placement": [-5, -5], "sizeExtra": [50, 30]}]},
         {"name": "Group", "children": [
           {"name": "Fill", "components": [{"type": "LayoutRect", "anchorLow": [0, 0], "anchorHigh": [1, 1],
                                            "sizeExtra": [0, 0]}]}]}]}]}]})"))
      << sim.lastError();
  // A bar across the bottom with 20 px margins, 10 px up, 100 px tall.
  EXPECT_EQ(Get<LayoutRect>("HUD/Bar")->CanvasRect(), (Rect{20, 10, 1240, 100}));
  // An icon in the bar's upper-right corner, 5 px in.
  EXPECT_EQ(Get<LayoutRect>("HUD/Bar/Icon")->CanvasRect(), (Rect{1205, 75, 50, 30}));
  // An object without a rectangle passes its parent's on.
  EXPECT_EQ(Get<LayoutRect>("HUD/Bar/Group/Fill")->CanvasRect(), (Rect{20, 10, 1240, 100}));
  // A wider window widens the canvas; the bar stretches with it.
  Vec2 wide = WidgetRoot::SizeFor(2560, 1080);
  // Here the height sets the scale: 1080 / 720 = 1.5, where the width would give 2. The canvas is
  // then 2560 / 1.5, about 1707 wide, and the bar 40 less.
  EXPECT_FLOAT_EQ(WidgetRoot::ScaleFor(2560, 1080), 1.5f);
  EXPECT_FLOAT_EQ(wide.y, 720);
  EXPECT_NEAR(Get<LayoutRect>("HUD/Bar")->CanvasRect(wide).width, wide.x - 40, 1e-3);
}

}  // namespace
