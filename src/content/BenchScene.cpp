// The renderer's measuring scene: 500 lit primitives, 50 particle systems and a full-screen HUD,
// under a camera that circles slowly so culling and sorting work every frame.
// `bossrun --bench-frames N` measures it; `scene Bench` in the console shows it.
#include <cmath>
#include <string>

#include "content/scenes/SceneUi.h"
#include "engine/physics/Primitives.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"

namespace content {

// Circles the scene's centre at a fixed height, looking at it.
class BenchOrbit : public engine::Component {
  BR_COMPONENT(BenchOrbit)
 public:
  float radius = 34.0f;
  float height = 14.0f;
  // A full circle takes 360 / 12 = 30 seconds.
  float degreesPerSecond = 12.0f;
  float angle = 0.0f;
  void onFrame() override {
    // Scaled by the frame time, so the orbit's speed does not depend on the frame rate.
    angle += degreesPerSecond * engine::time().delta();
    float a = angle * 3.14159265f / 180.0f;
    // Angle 0 puts the camera at (0, 14, -34) and 90 degrees at (34, 14, 0).
    transform().setPosition({std::sin(a) * radius, height, -std::cos(a) * radius});
    transform().lookAt(engine::Vector3{0, 0, 0});
  }
};

// The angle is left out because it is running state, not a setting.
BR_DESCRIBE(BenchOrbit) {
  d.field("radius", &BenchOrbit::radius);
  d.field("height", &BenchOrbit::height);
  d.field("degreesPerSecond", &BenchOrbit::degreesPerSecond);
}

namespace {

// The scene's load is the product of the two, so changing either makes measurements incomparable
// with earlier ones.
constexpr int kColumns = 25, kRows = 20;  // 500 primitives
constexpr int kParticleSystems = 50;
// With 25 columns and 20 rows the grid spans 52.8 by 41.8 units between the outer centres.
constexpr float kSpacing = 2.2f;

void buildBench(engine::World& w) {
  using namespace engine;
  auto& rs = w.service<RenderService>();
  auto sky = std::make_shared<Material>(shaders::kSkybox);
  sky->setColor("_TopColor", {0.25f, 0.45f, 0.8f, 1});
  sky->setColor("_HorizonColor", {0.75f, 0.82f, 0.9f, 1});
  sky->setColor("_GroundColor", {0.35f, 0.32f, 0.3f, 1});
  rs.settings.skybox = sky;

  Node* cam = w.createNode("Main Camera");
  cam->setTag("MainCamera");
  cam->add<Camera>()->farClipPlane = 300.0f;
  // Called once by hand so the camera is already on its circle and facing the centre before the
  // first frame.
  cam->add<BenchOrbit>()->onFrame();

  Node* sun = w.createNode("Sun");
  auto* light = sun->add<Light>();
  light->type = LightType::Directional;
  light->intensity = 1.1f;
  light->color = {1.0f, 0.96f, 0.88f, 1};
  sun->transform().setRotation(Quaternion::euler(50, -30, 0));

  Node* ground = createSolidPrimitive(w, PrimitiveType::Plane, "Ground");
  ground->transform().setLocalScale({8, 1, 8});
  auto groundMat = std::make_shared<Material>(shaders::kStandard);
  groundMat->setColor({0.3f, 0.36f, 0.28f, 1});
  ground->get<MeshRenderer>()->setSharedMaterial(groundMat);

  const Color palette[8] = {{0.85f, 0.25f, 0.2f, 1}, {0.2f, 0.6f, 0.85f, 1}, {0.95f, 0.8f, 0.2f, 1}, {0.3f, 0.75f, 0.35f, 1},
                            {0.7f, 0.4f, 0.85f, 1},  {0.9f, 0.55f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1},  {0.35f, 0.35f, 0.4f, 1}};
  // All props share these eight materials, so there are far fewer materials than objects.
  std::shared_ptr<Material> mats[8];
  for (int i = 0; i < 8; ++i) {
    mats[i] = std::make_shared<Material>(shaders::kStandard);
    mats[i]->setColor(palette[i]);
  }
  const PrimitiveType types[4] = {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder};
  Node* props = w.createNode("Props");
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      // Numbers the props row by row: row 3, column 4 is 79. Shape, turn and colour all derive
      // from this number, so each run builds the same scene.
      int i = r * kColumns + c;
      Node* n = createSolidPrimitive(w, types[i % 4], "Prop " + std::to_string(i), props);
      // Subtracting half the last index centres the grid: column 0 lies at -26.4, column 12 at 0
      // and column 24 at 26.4.
      float x = (static_cast<float>(c) - (kColumns - 1) * 0.5f) * kSpacing;
      float z = (static_cast<float>(r) - (kRows - 1) * 0.5f) * kSpacing;
      // Cubes and spheres are raised by 0.5, the taller capsules and cylinders by 1, so that all
      // of them rest on the ground at height 0.
      n->transform().setPosition({x, types[i % 4] == PrimitiveType::Cube || types[i % 4] == PrimitiveType::Sphere ? 0.5f : 1.0f, z});
      // Gives neighbours different headings that still repeat from run to run: prop 10 turns 370 %
      // 360 = 10 degrees.
      n->transform().setRotation(Quaternion::euler(0, static_cast<float>(i * 37 % 360), 0));
      // Four props in a row share a colour, one of each shape, and the row number shifts the
      // pattern. Prop 79 in row 3 gets (19 + 3) % 8 = 6.
      n->get<MeshRenderer>()->setSharedMaterial(mats[(i / 4 + r) % 8]);
    }

  auto sparks = std::make_shared<Material>(shaders::kParticles);
  Node* effects = w.createNode("Effects");
  for (int i = 0; i < kParticleSystems; ++i) {
    Node* n = w.createNode("Fire " + std::to_string(i), effects);
    // Scatters the fires over the grid without randomness: fire 4 lands in column 3, row 12. The
    // pair of steps repeats only after 100 fires, so the 50 here all get different cells.
    int c = (i * 7) % kColumns, r = (i * 3) % kRows;
    n->transform().setPosition({(static_cast<float>(c) - (kColumns - 1) * 0.5f) * kSpacing, 2.2f,
                                (static_cast<float>(r) - (kRows - 1) * 0.5f) * kSpacing});
    n->transform().setRotation(Quaternion::euler(-90, 0, 0));  // the cone opens upwards
    auto* ps = n->add<ParticleSystem>();
    ps->setSharedMaterial(sparks);
    ps->startLifetime = 1.5f;
    ps->startSpeed = 2.5f;
    ps->startSize = 0.6f;
    // Green rises from 0.55 for the first fire to 0.942 for the last, so the systems differ in
    // colour while sharing a material.
    ps->startColor = {1.0f, 0.55f + 0.008f * static_cast<float>(i), 0.15f, 0.8f};
    // At 30 particles a second living 1.5 seconds, each system settles at about 45, or 2250 for
    // all fifty.
    ps->emissionRate = 30.0f;
    ps->shapeRadius = 0.3f;
    // Negative gravity lets the particles drift upwards.
    ps->gravityModifier = -0.1f;
    ps->colorOverLifetime = {{1, 1, 1, 1}, {1, 1, 1, 0}};
    ps->play();
  }

  // The HUD: a full-screen shade, a top bar with texts and the boss bar, and the 17 on-screen
  // buttons the game's UI manager shows.
  Node* canvas = ui::canvas(w, "Bench HUD");
  // Nearly transparent but covering the whole screen, so every pixel is blended once more.
  ui::panel(w, canvas, "Shade", {0.0f, 0.0f, 0.05f, 0.18f}, ui::fill());
  Node* bar = ui::panel(w, canvas, "Top Bar", {0.05f, 0.07f, 0.1f, 0.7f}, {{0, 1}, {1, 1}, {0, -40}, {0, 80}});
  ui::label(w, bar, "Title", "BOSS RUN 关卡 3", 30, ui::colors::title, TextAlign::MiddleLeft, ui::fill(16));
  ui::label(w, bar, "Coins", "金币 12345", 26, ui::colors::coin, TextAlign::MiddleRight, ui::fill(16));
  Node* bossBar = ui::panel(w, canvas, "Boss Bar", {0.2f, 0.05f, 0.05f, 0.9f}, ui::at(0.5f, 1, 0, -110, 600, 26));
  Node* fill = ui::panel(w, bossBar, "Fill", ui::colors::danger, ui::fill(3));
  auto* fillImage = fill->get<Image>();
  // The fill amount below takes effect only for an image of the filled type; 0.65 shows the
  // left-over health as part of the bar's width.
  fillImage->type = ImageType::Filled;
  fillImage->fillMethod = FillMethod::Horizontal;
  fillImage->setFillAmount(0.65f);
  ui::label(w, canvas, "Hint", "守住阵地，击退首领  Hold your ground", 22, ui::colors::text, TextAlign::LowerCenter,
            ui::at(0.5f, 0, 0, 40, 900, 40));
  const char* names[17] = {"Fire", "Aim", "Reload", "Jump", "Crouch", "Grenade", "Change", "Pause", "Inventory",
                           "Camera", "Run", "Kit", "Pick", "Up", "Down", "Left", "Right"};
  for (int i = 0; i < 17; ++i) {
    // The first nine buttons form three columns running leftwards from 560, the other eight form
    // rows of four running rightwards from -560. Button 4 sits at (450, 230) and button 13 at
    // (-560, 220).
    float x = i < 9 ? 560.0f - static_cast<float>(i % 3) * 110.0f : -560.0f + static_cast<float>((i - 9) % 4) * 100.0f;
    float y = i < 9 ? 120.0f + static_cast<float>(i / 3) * 110.0f : 120.0f + static_cast<float>((i - 9) / 4) * 100.0f;
    ui::button(w, canvas, names[i], names[i], ui::colors::neutral, ui::at(0.5f, 0, x, y, 90, 90));
  }
}

// Initialising this constant runs the lambda at program start, which registers the scene without
// anyone calling in. The value itself is never read.
[[maybe_unused]] const bool registered = [] {
  // Out of the game's build order; reached by name.
  engine::Scenes::registerScene("Bench", 101, buildBench);
  return true;
}();

}  // namespace
}  // namespace content
