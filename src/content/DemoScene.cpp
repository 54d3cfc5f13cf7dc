// A small scene to try the engine with before the game's own scenes exist.
#include "content/DemoScene.h"

#include "content/scenes/SceneIndex.h"

#include <vector>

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
// Keeps the list inside the function so that it exists from the first call on. Static initializers
// in other source files run in no fixed order, and a namespace-level vector could still be unbuilt
// when addDemoPart reached it.
std::vector<std::function<void(engine::World&)>>& parts() {
  static std::vector<std::function<void(engine::World&)>> p;
  return p;
}

[[maybe_unused]] const bool registered = [] {
  engine::Scenes::registerScene("Demo", kDemoIndex, [](engine::World& w) {
    engine::Node* cube = w.createNode("Cube");
    cube->add<DemoSpinner>();
    // The list is read when the builder runs, not when the scene is registered, so parts added by
    // later initializers are built too. Build order is registration order.
    for (auto& part : parts()) part(w);
  });
  return true;
}();
}  // namespace

bool addDemoPart(std::function<void(engine::World&)> part) {
  parts().push_back(std::move(part));
  return true;
}

}  // namespace content
