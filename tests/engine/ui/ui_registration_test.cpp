/*
 * Builds UI from JSON templates and checks that the fields arrive in working components.
 * RegisterUiComponents has to run before a template is parsed, because the parser looks up
 * component types by name. Build then parses and instantiates in one go, and the tests either use
 * the resulting objects or match the error text. One test follows a complete menu through to a
 * click; the other feeds in one bad field at a time.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/data/template.h"
#include "engine/ui/button.h"
#include "engine/ui/horizontal_layout.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_registration.h"
#include "ui_fixture.h"

using engine::SceneObject;
using engine::Vec2;
using testing_support::UiWorld;

namespace {

// A home menu as the game's data would write it: authored for the 2688-high
// reference screen, shown on a 1000 x 2000 one.
constexpr const char* kMenu = R"({
  "name": "Home",
  "components": [{"type": "Canvas", "sortOrder": 2, "referenceHeight": 2688}],
  "children": [
    {"name": "Play", "components": [
      {"type": "Widget", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
       "anchoredPosition": [0, 268.8], "size": [537.6, 134.4]},
      {"type": "Image", "sprite": "UI/Green", "color": "#00ff00"},
      {"type": "Button", "interactable": true}],
     "children": [{"name": "Label", "components": [
       {"type": "Widget", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
       {"type": "RichText", "text": "<b>PLAY</b>", "fontSize": 90, "alignment": "LowerRight"}]}]},
    {"name": "Gauge", "components": [
      {"type": "Image", "fillAmount": 1.5, "fillMethod": "Radial360", "fillOrigin": 2, "raycastTarget": false}]},
    {"name": "Music", "components": [{"type": "Toggle", "isOn": true, "interactable": false}]},
    {"name": "Row", "components": [
      {"type": "HorizontalLayout", "padding": {"left": 10, "right": 20, "top": 5, "bottom": 15},
       "spacing": 8, "childAlignment": 4, "fitContentWidth": true}]}
  ]})";

// Returns null when either stage fails. Both write to the same error string, and a failed parse
// gives a null template, so Instantiate is skipped. The name home.json passed here is what the
// expected messages start with.
SceneObject* Build(UiWorld& f, const std::string& text, std::string& error) {
  engine::TemplatePtr tpl = engine::ParseTemplate(f.world, "Menus/Home", "home.json", text, error);
  return tpl ? engine::Instantiate(f.world, tpl, {}, &error) : nullptr;
}

}  // namespace

TEST(UiRegistration, MenuTemplatesBuildWorkingWidgets) {
  engine::RegisterUiComponents();
  engine::RegisterUiComponents();  // twice is harmless
  // Would be higher than 2 if the second registration had added the fields again.
  EXPECT_EQ(engine::ComponentRegistry::Instance().Find("Toggle")->fields.size(), 2u);
  UiWorld f;
  std::string error;
  SceneObject* home = Build(f, kMenu, error);
  // Has to stop the test on failure, since the lines below dereference home.
  ASSERT_TRUE(home) << error;

  // 268.8 units up from the bottom centre, 537.6 x 134.4 units: 400 x 100 px, 200 px up.
  auto* play = home->Find("Play")->GetComponent<engine::Button>();
  // The scale is 2000 / 2688, so 268.8 units become 200 px, 537.6 become 400 and 134.4 become 100.
  // With the pivot at the bottom centre, the left edge is 500 - 200 = 300.
  const engine::Rect r = play->ScreenRect();
  EXPECT_NEAR(r.min.x, 300, 1e-2f);
  EXPECT_NEAR(r.min.y, 200, 1e-2f);
  EXPECT_NEAR(r.Width(), 400, 1e-2f);
  EXPECT_NEAR(r.Height(), 100, 1e-2f);
  int clicks = 0;
  play->onClick.Subscribe([&] { ++clicks; });
  // The label covers the whole button, so this click also shows that text inside a button does not
  // take the click away from it.
  EXPECT_TRUE(f.ui.ClickAt({500, 250}));
  EXPECT_EQ(clicks, 1);
  auto* label = dynamic_cast<engine::RichText*>(play->Label());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->PlainText(), "PLAY");
  EXPECT_EQ(label->alignment, engine::Alignment::LowerRight);
  // Anchors from 0 to 1 with size 0 give the parent's rectangle unchanged.
  EXPECT_EQ(label->ScreenRect(), r) << "the label fills its button";

  auto* gauge = home->Find("Gauge")->GetComponent<engine::Image>();
  EXPECT_EQ(gauge->FillAmount(), 1.0f) << "a template's fill amount is clamped too";
  EXPECT_EQ(gauge->fillMethod, engine::FillMethod::Radial360);
  EXPECT_EQ(home->Find("Play")->GetComponent<engine::Image>()->color, (engine::Color{0, 1, 0, 1}));
  EXPECT_NE(gauge->FindWidget(), nullptr) << "a Widget is added where the template has none";

  auto* music = home->Find("Music")->GetComponent<engine::Toggle>();
  EXPECT_TRUE(music->IsOn());
  // The template set interactable to false, so the click is refused although isOn was loaded.
  EXPECT_FALSE(music->Click());

  auto* row = home->Find("Row")->GetComponent<engine::HorizontalLayout>();
  EXPECT_EQ(row->padding, (engine::Padding{10, 20, 5, 15}));
  // Written as the number 4 in the template, while the label's alignment was given by name: both
  // forms are accepted.
  EXPECT_EQ(row->childAlignment, engine::Alignment::MiddleCenter);
}

TEST(UiRegistration, MalformedUiFieldsAreReportedWithTheirPath) {
  engine::RegisterUiComponents();
  struct Case {
    const char* component;
    const char* message;
  };
  // Each entry puts its component first in the list, hence the 0 in the paths. The messages are
  // matched as substrings, so the list of allowed names after the first may grow. The number 9
  // shows that an enum index is range-checked.
  const Case cases[] = {
      {R"({"type": "Text", "alignment": "Centre"})", "/components/0/alignment: expected one of \"UpperLeft\""},
      {R"({"type": "Text", "alignment": 9})", "/components/0/alignment: expected one of"},
      {R"({"type": "Image", "fillMethod": true})", "/components/0/fillMethod: expected one of \"Horizontal\""},
      {R"({"type": "HorizontalLayout", "padding": [1, 2, 3]})", "/components/0/padding: expected an array of 4"},
      {R"({"type": "HorizontalLayout", "padding": {"middle": 1}})", "/components/0/padding: padding field 'middle'"},
      {R"({"type": "Canvas", "renderMode": "Overlay"})", "/components/0/renderMode: expected one of \"ScreenOverlay\""},
  };
  for (const Case& c : cases) {
    UiWorld f;
    engine::LogCapture log;
    std::string error;
    EXPECT_FALSE(Build(f, std::string(R"({"name": "M", "components": [)") + c.component + "]}", error));
    EXPECT_NE(error.find(std::string("home.json: ") + c.message), std::string::npos) << error;
    // A rejected template must leave no half-built object behind in the world.
    EXPECT_TRUE(f.world.Roots().empty());
  }
}
