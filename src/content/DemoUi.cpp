// The demo scene's UI: a canvas with one button whose click logs a line, wired the way scene
// content wires buttons (a call by name), so console scripts can try the pointer path.
#include "content/DemoScene.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Ui.h"

namespace content {

class DemoUiLog : public engine::Component {
  BR_COMPONENT(DemoUiLog)
 public:
  void ButtonClicked() { engine::Log::info("demo button clicked"); }
};

BR_DESCRIBE(DemoUiLog) { d.method("ButtonClicked", &DemoUiLog::ButtonClicked); }

namespace {
[[maybe_unused]] const bool demoUi = addDemoPart([](engine::World& w) {
  w.createNode("EventSystem")->add<engine::EventSystem>();

  engine::Node* canvasNode = w.createNode("DemoCanvas");
  engine::uiRectOf(*canvasNode);
  canvasNode->add<engine::Canvas>();
  auto* scaler = canvasNode->add<engine::CanvasScaler>();
  scaler->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  scaler->matchWidthOrHeight = 0.5f;
  canvasNode->add<DemoUiLog>();

  engine::Node* buttonNode = w.createNode("DemoButton", canvasNode);
  auto& rect = engine::uiRectOf(*buttonNode);
  rect.sizeDelta = {360, 120};
  rect.anchoredPosition = {0, -300};
  buttonNode->add<engine::Image>()->color = {0.2f, 0.45f, 0.9f, 1.0f};
  auto* button = buttonNode->add<engine::Button>();
  button->onClick.addPersistent(canvasNode, "DemoUiLog", "ButtonClicked");

  engine::Node* label = w.createNode("Label", buttonNode);
  engine::uiRectOf(*label).stretch();
  auto* text = label->add<engine::Text>();
  text->text = "点我 Click me";
  text->fontSize = 40;
  text->alignment = engine::TextAlign::MiddleCenter;
  text->color = engine::Color::white();
});
}  // namespace

}  // namespace content
