// A small scene to try the engine with before the game's own scenes exist.
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace content {

class DemoSpinner : public engine::Component {
  BR_COMPONENT(DemoSpinner)
 public:
  float degreesPerSecond = 90.0f;
  int spins = 0;
  void onFrame() override { transform().rotate(engine::Vector3::up(), degreesPerSecond * engine::time().delta()); }
  void Hello() { engine::Log::info("hello from the demo"); }
  void Spin(int n) { spins += n; }
};

BR_DESCRIBE(DemoSpinner) {
  d.field("degreesPerSecond", &DemoSpinner::degreesPerSecond);
  d.field("spins", &DemoSpinner::spins);
  d.method("Hello", &DemoSpinner::Hello);
  d.method("Spin", &DemoSpinner::Spin);
}

namespace {
[[maybe_unused]] const bool registered = [] {
  engine::Scenes::registerScene("Demo", 0, [](engine::World& w) {
    engine::Node* cube = w.createNode("Cube");
    cube->add<DemoSpinner>();
  });
  return true;
}();
}  // namespace

}  // namespace content
