// The window path under a private Xvfb: a scene of known colours and UI text is drawn, the
// screenshot command writes it, and the pixels are read back from the file.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <filesystem>
#include <memory>

#include "support/VirtualDisplay.h"
#include "engine/input/Input.h"
#include "engine/platform/ConsoleOverlay.h"
#include "engine/platform/Desktop.h"
#include "engine/platform/Gl.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/DisplaySettings.h"
#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "support/TestWorld.h"

namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

constexpr int kW = 320, kH = 240;

struct Pixel {
  int r = 0, g = 0, b = 0;
};

// A decoded screenshot; y counts from the bottom like the engine's screen points.
struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  Pixel at(int x, int y) const {
    size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // Pixels in the rect brighter than the threshold on every channel.
  int brightIn(int x0, int y0, int w, int h, int threshold) const {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        Pixel p = at(x, y);
        if (p.r > threshold && p.g > threshold && p.b > threshold) ++n;
      }
    return n;
  }
};

::testing::AssertionResult near(Pixel p, int r, int g, int b, int tolerance = 3) {
  if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not (" << r << ", " << g
                                       << ", " << b << ")";
}

platform_test::VirtualDisplay* display = nullptr;
std::string displayProblem;

class RendererTest : public testing_support::WorldTest {
 protected:
  static void SetUpTestSuite() {
    display = new platform_test::VirtualDisplay;
    if (!display->start(1280, 720, displayProblem)) {
      delete display;
      display = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }
  void SetUp() override {
    if (!display) GTEST_SKIP() << "no X server for the window tests: " << displayProblem;
    engine::DesktopOptions o;
    o.width = kW;
    o.height = kH;
    o.audio = false;
    o.vsync = false;
    desktop = std::make_unique<engine::Desktop>(world);
    std::string error;
    ASSERT_TRUE(desktop->open(o, error)) << error;
    dir = testing_support::makeTempDir("render");
  }
  void TearDown() override {
    // Whatever a test drew, the driver must not have refused any of our calls.
    if (desktop) {
      EXPECT_EQ(engine::gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    desktop.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  engine::Node* camera(Vector3 at, Color background) {
    engine::Node* n = world.createNode("Main Camera");
    n->setTag("MainCamera");
    n->transform().setPosition(at);
    auto* c = n->add<engine::Camera>();
    c->clearFlags = engine::ClearFlags::SolidColor;
    c->backgroundColor = background;
    return n;
  }
  engine::Node* primitive(engine::PrimitiveType type, const char* shader, Color color, Vector3 at, Vector3 scale = {1, 1, 1}) {
    engine::Node* n = engine::createPrimitive(world, type, shader);
    auto m = std::make_shared<engine::Material>(shader);
    m->setColor(color);
    n->get<engine::MeshRenderer>()->setSharedMaterial(m);
    n->transform().setPosition(at);
    n->transform().setLocalScale(scale);
    return n;
  }
  // A screen canvas of one canvas unit per pixel.
  engine::Node* canvas() {
    engine::Node* n = world.createNode("Canvas");
    n->add<engine::Canvas>();
    return n;
  }
  template <class W>
  W* widget(engine::Node* parent, const char* name, float x, float y, float w, float h) {
    engine::Node* n = world.createNode(name, parent);
    auto& r = engine::uiRectOf(*n);
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.anchoredPosition = {x, y};
    r.sizeDelta = {w, h};
    return n->add<W>();
  }
  Shot shoot(int frames = 2) {
    for (int i = 0; i < frames; ++i) desktop->frame();
    std::string path = dir + "/shot.png";
    EXPECT_TRUE(desktop->console().execute("screenshot " + path));
    Shot s;
    int n = 0;
    unsigned char* px = stbi_load(path.c_str(), &s.width, &s.height, &n, 4);
    if (!px) {
      ADD_FAILURE() << "cannot read back " << path;
      s.width = kW, s.height = kH, s.rgba.assign(static_cast<size_t>(kW * kH * 4), 0);
      return s;
    }
    s.rgba.assign(px, px + static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4);
    stbi_image_free(px);
    return s;
  }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void pushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    push(e);
  }

  std::unique_ptr<engine::Desktop> desktop;
  std::string dir;
};

TEST_F(RendererTest, KnownColoursOfMeshesCamerasAndBlending) {
  camera({0, 0, -5}, {0.1f, 0.2f, 0.3f, 1});
  // Unlit keeps its colour exactly; the cube fills the middle of the view.
  primitive(engine::PrimitiveType::Cube, engine::shaders::kUnlit, {1, 0, 0, 1}, {0, 0, 0});
  // Half-transparent blue in front of the cube's right part.
  primitive(engine::PrimitiveType::Quad, engine::shaders::kTransparent, {0, 0, 1, 0.5f}, {0.5f, 0, -1}, {1, 2, 1});
  // Something on a layer the camera does not draw must not show.
  engine::Node* hidden = primitive(engine::PrimitiveType::Cube, engine::shaders::kUnlit, {0, 1, 0, 1}, {-2.5f, 0, 0});
  hidden->layer = 9;
  world.findAny("Main Camera")->get<engine::Camera>()->cullingMask = ~(1 << 9);

  Shot s = shoot();
  ASSERT_EQ(s.width, kW);
  ASSERT_EQ(s.height, kH);
  EXPECT_TRUE(near(s.at(2, 2), 26, 51, 77)) << "clear colour";
  EXPECT_TRUE(near(s.at(kW / 2 - 20, kH / 2), 255, 0, 0)) << "unlit cube";
  EXPECT_TRUE(near(s.at(kW / 2 + 15, kH / 2), 128, 0, 128, 4)) << "blue blended over red";
  EXPECT_TRUE(near(s.at(kW / 2 + 40, kH / 2), 13, 25, 166, 4)) << "blue blended over the clear colour";
  EXPECT_TRUE(near(s.at(kW / 2 - 110, kH / 2), 26, 51, 77)) << "the culled layer";
}

TEST_F(RendererTest, TimedFramesCountTheSceneWork) {
  camera({0, 0, -5}, {0, 0, 0, 1});
  primitive(engine::PrimitiveType::Cube, engine::shaders::kUnlit, {1, 0, 0, 1}, {0, 0, 0});
  primitive(engine::PrimitiveType::Quad, engine::shaders::kTransparent, {0, 0, 1, 0.5f}, {0.5f, 0, -1}, {1, 2, 1});
  // Behind the camera: culled, so neither drawn nor counted.
  primitive(engine::PrimitiveType::Cube, engine::shaders::kUnlit, {0, 1, 0, 1}, {0, 0, -10});
  desktop->frame();
  EXPECT_EQ(desktop->drawTimes().drawCalls, 0) << "untimed frames count nothing";
  world.setPassTiming(true);
  desktop->frame();
  desktop->frame();
  world.setPassTiming(false);
  const auto& t = desktop->drawTimes();
  EXPECT_EQ(t.drawCalls, 4);
  EXPECT_EQ(t.instances, 4);
  EXPECT_EQ(t.triangles, 2 * (12 + 2));
  // The cube's front face, some 65 pixels square at this distance, and the quad beside it.
  double opaque = t.pixels[engine::RenderStats::kOpaque] / 2, blended = t.pixels[engine::RenderStats::kBlended] / 2;
  EXPECT_GT(opaque, 2000);
  EXPECT_LT(opaque, 20000);
  EXPECT_GT(blended, 1000);
  EXPECT_LT(blended, 20000);
  EXPECT_EQ(t.pixels[engine::RenderStats::kSky], 0);
}

TEST_F(RendererTest, RoundThingsSmallOnScreenDrawWithFewerTriangles) {
  camera({0, 0, -5}, {0, 0, 0, 1});
  engine::Node* ball = primitive(engine::PrimitiveType::Sphere, engine::shaders::kStandard, {1, 1, 1, 1}, {0, 0, 0}, {3, 3, 3});
  // The triangles one timed frame submits.
  auto triangles = [&] {
    double before = desktop->drawTimes().triangles;
    world.setPassTiming(true);
    desktop->frame();
    world.setPassTiming(false);
    return desktop->drawTimes().triangles - before;
  };
  double nearBall = triangles();
  ball->transform().setPosition({0, 0, 40});
  double farBall = triangles();
  EXPECT_GT(nearBall, 4 * farBall);
  Shot far = shoot();
  EXPECT_GT(far.brightIn(kW / 2 - 5, kH / 2 - 5, 10, 10, 20), 50) << "the far ball still shows";

  // A long thin limb needs as few sides as its thickness asks for, however long it is.
  ball->setActive(false);
  engine::Node* limb = primitive(engine::PrimitiveType::Capsule, engine::shaders::kStandard, {1, 1, 1, 1}, {0, 0, 0}, {0.1f, 1.5f, 0.1f});
  double thin = triangles();
  limb->transform().setLocalScale({2, 1.5f, 2});
  double thick = triangles();
  EXPECT_GT(thick, 4 * thin);
}

TEST_F(RendererTest, OpaqueThingsDrawNearestFirst) {
  camera({0, 0, -5}, {0, 0, 1, 1});
  // A row of cubes one behind another, made far to near, sharing mesh and material.
  auto shared = std::make_shared<engine::Material>(engine::shaders::kUnlit);
  shared->setColor({1, 0, 0, 1});
  std::vector<engine::Node*> cubes;
  for (int i = 4; i >= 0; --i) {
    cubes.push_back(primitive(engine::PrimitiveType::Cube, engine::shaders::kUnlit, {1, 0, 0, 1}, {0, 0, static_cast<float>(i)}));
    cubes.back()->get<engine::MeshRenderer>()->setSharedMaterial(shared);
  }
  auto written = [&] {
    double before = desktop->drawTimes().pixels[engine::RenderStats::kOpaque];
    world.setPassTiming(true);
    desktop->frame();
    world.setPassTiming(false);
    return desktop->drawTimes().pixels[engine::RenderStats::kOpaque] - before;
  };
  for (size_t i = 0; i + 1 < cubes.size(); ++i) cubes[i]->setActive(false);
  double front = written();
  for (engine::Node* c : cubes) c->setActive(true);
  // Each pixel is written once: what lies behind the nearest cube fails the depth test.
  double all = written();
  EXPECT_GT(front, 2000);
  EXPECT_LT(all, 1.05 * front);
  Shot s = shoot();
  EXPECT_TRUE(near(s.at(kW / 2, kH / 2), 255, 0, 0));
  EXPECT_TRUE(near(s.at(5, 5), 0, 0, 255));
}

TEST_F(RendererTest, FogOfEachModeHalvesTheColourWhereItShould) {
  camera({0, 0, -5}, {0, 0, 0, 1});
  // A white wall 10 m away; black fog set to take half of it there in each mode.
  primitive(engine::PrimitiveType::Quad, engine::shaders::kUnlit, {1, 1, 1, 1}, {0, 0, 5}, {40, 40, 1});
  auto& st = world.service<engine::RenderService>().settings;
  st.fog = true;
  st.fogColor = {0, 0, 0, 1};
  struct Case {
    const char* name;
    engine::FogMode mode;
    float density, start, end;
  };
  const Case cases[] = {
      {"linear", engine::FogMode::Linear, 0, 0, 20},
      {"exponential", engine::FogMode::Exponential, 0.0693147f, 0, 0},
      {"squared exponential", engine::FogMode::ExponentialSquared, 0.0832555f, 0, 0},
  };
  for (const Case& c : cases) {
    st.fogMode = c.mode;
    st.fogDensity = c.density;
    st.fogStart = c.start;
    st.fogEnd = c.end;
    Shot s = shoot();
    EXPECT_TRUE(near(s.at(kW / 2, kH / 2), 128, 128, 128, 3)) << c.name;
  }
  st.fog = false;
  EXPECT_TRUE(near(shoot().at(kW / 2, kH / 2), 255, 255, 255)) << "no fog";
}

TEST_F(RendererTest, SunLightsTheFacingSide) {
  camera({0, 0, -4}, {0, 0, 0, 1});
  engine::Node* sun = world.createNode("Sun");
  auto* light = sun->add<engine::Light>();
  light->type = engine::LightType::Directional;
  // Shining along +x: the sphere's left side (seen from the camera) faces it.
  sun->transform().setRotation(engine::Quaternion::euler(0, 90, 0));
  world.service<engine::RenderService>().settings.ambientColor = {0.1f, 0.1f, 0.1f, 1};
  primitive(engine::PrimitiveType::Sphere, engine::shaders::kStandard, {1, 1, 1, 1}, {0, 0, 0}, {2, 2, 2});

  Shot s = shoot();
  Pixel lit = s.at(kW / 2 - 50, kH / 2), dark = s.at(kW / 2 + 50, kH / 2);
  EXPECT_GT(lit.r, 150);
  EXPECT_LT(dark.r, 50);
  EXPECT_GT(dark.r, 10) << "ambient light still reaches the far side";
}

TEST_F(RendererTest, RenderTextureCameraShowsInARawImage) {
  camera({0, 0, -5}, {0, 0, 0, 1});
  auto rt = std::make_shared<engine::RenderTexture>(64, 64);
  engine::Node* mapCam = world.createNode("Map Camera");
  mapCam->transform().setPosition({0, 50, 0});
  auto* c = mapCam->add<engine::Camera>();
  c->clearFlags = engine::ClearFlags::SolidColor;
  c->backgroundColor = {0, 1, 0, 1};
  c->targetTexture = rt;
  c->depth = 5;  // later than the screen's camera, yet drawn first because the screen shows it
  auto* raw = widget<engine::RawImage>(canvas(), "Minimap", 200, 120, 100, 100);
  raw->texture = rt;

  Shot s = shoot();
  EXPECT_TRUE(near(s.at(250, 170), 0, 255, 0));
  EXPECT_TRUE(near(s.at(150, 170), 0, 0, 0));
}

TEST_F(RendererTest, UiImagesFillsAndChineseText) {
  camera({0, 0, -5}, {0, 0, 0, 1});
  engine::Node* ui = canvas();
  widget<engine::Image>(ui, "Green", 10, 10, 100, 50)->color = {0, 1, 0, 1};
  auto* bar = widget<engine::Image>(ui, "Bar", 10, 80, 200, 20);
  bar->color = {1, 1, 0, 1};
  bar->type = engine::ImageType::Filled;
  bar->fillMethod = engine::FillMethod::Horizontal;
  bar->setFillAmount(0.25f);
  auto* clock = widget<engine::Image>(ui, "Clock", 230, 10, 80, 80);
  clock->color = {1, 0, 1, 1};
  clock->type = engine::ImageType::Filled;
  clock->fillMethod = engine::FillMethod::Radial360;
  clock->fillOrigin = 2;  // from the top, clockwise: a half fill covers the right half
  clock->setFillAmount(0.5f);
  auto* text = widget<engine::Text>(ui, "Service", 10, 150, 300, 60);
  text->text = "联系客服";
  text->fontSize = 40;
  auto* latin = widget<engine::Text>(ui, "Latin", 10, 110, 300, 40);
  latin->text = "<color=red>BOSS</color> RUN";
  latin->fontSize = 30;

  Shot s = shoot();
  EXPECT_TRUE(near(s.at(60, 35), 0, 255, 0)) << "image";
  EXPECT_TRUE(near(s.at(115, 35), 0, 0, 0)) << "outside the image";
  EXPECT_TRUE(near(s.at(30, 90), 255, 255, 0)) << "filled part of the bar";
  EXPECT_TRUE(near(s.at(100, 90), 0, 0, 0)) << "empty part of the bar";
  EXPECT_TRUE(near(s.at(290, 50), 255, 0, 255)) << "right half of the clock";
  EXPECT_TRUE(near(s.at(250, 50), 0, 0, 0)) << "left half of the clock";
  // Four ideographs at 40 px leave a lot of white; the fallback glyph would leave little.
  EXPECT_GT(s.brightIn(10, 150, 300, 60, 200), 600);
  EXPECT_EQ(s.brightIn(10, 215, 300, 20, 200), 0) << "the text stays in its rect's band";
  // Rich text colours part of a line.
  int red = 0;
  for (int y = 110; y < 150; ++y)
    for (int x = 10; x < 160; ++x) {
      Pixel p = s.at(x, y);
      if (p.r > 200 && p.g < 60) ++red;
    }
  EXPECT_GT(red, 100);
}

TEST_F(RendererTest, OutlinesDrawAroundImagesAndText) {
  camera({0, 0, -5}, {0, 0, 0, 1});
  engine::Node* ui = canvas();
  auto* box = widget<engine::Image>(ui, "Box", 20, 20, 60, 60);
  box->color = {0, 1, 0, 1};
  auto* outline = box->node().add<engine::Outline>();
  outline->effectColor = {1, 0, 0, 1};
  outline->effectDistance = {5, -5};
  auto* label = widget<engine::Text>(ui, "Label", 110, 20, 200, 60);
  label->text = "BOSS";
  label->fontSize = 40;
  label->node().add<engine::Outline>()->effectColor = {0, 0, 1, 1};
  auto* plain = widget<engine::Text>(ui, "Plain", 110, 120, 200, 60);
  plain->text = "BOSS";
  plain->fontSize = 40;

  Shot s = shoot();
  EXPECT_TRUE(near(s.at(50, 50), 0, 255, 0)) << "the image on top of its outline";
  EXPECT_TRUE(near(s.at(82, 50), 255, 0, 0)) << "the outline beside it";
  EXPECT_TRUE(near(s.at(50, 17), 255, 0, 0)) << "and below it";
  EXPECT_TRUE(near(s.at(90, 50), 0, 0, 0)) << "nothing beyond the outline";
  auto blue = [&](int y0) {
    int n = 0;
    for (int y = y0; y < y0 + 60; ++y)
      for (int x = 110; x < 310; ++x) {
        Pixel p = s.at(x, y);
        if (p.b > 200 && p.r < 60 && p.g < 60) ++n;
      }
    return n;
  };
  EXPECT_GT(blue(20), 50) << "the text's outline";
  EXPECT_EQ(blue(120), 0) << "a text without one";
  // Switched off, the outline goes.
  outline->setEnabled(false);
  Shot off = shoot();
  EXPECT_TRUE(near(off.at(82, 50), 0, 0, 0));
}

TEST_F(RendererTest, ParticlesAndLinesDraw) {
  camera({0, 0, -10}, {0, 0, 0, 1});
  engine::Node* fx = world.createNode("Sparks");
  auto* ps = fx->add<engine::ParticleSystem>();
  ps->startSpeed = 0;
  ps->shape = engine::EmitterShape::Point;
  ps->startSize = 2;
  ps->startColor = {1, 0.5f, 0, 1};
  ps->emissionRate = 0;
  auto m = std::make_shared<engine::Material>(engine::shaders::kParticles);
  ps->setSharedMaterial(m);
  ps->emit(1);
  engine::Node* line = world.createNode("Line");
  auto* lr = line->add<engine::LineRenderer>();
  lr->setPositions({{-4, -3, 0}, {4, -3, 0}});
  lr->widthMultiplier = 0.5f;
  lr->setSharedMaterial(std::make_shared<engine::Material>(engine::shaders::kLine));

  // A trail left by a node that moved along the top of the view.
  engine::Node* mover = world.createNode("Mover");
  auto* trail = mover->add<engine::TrailRenderer>();
  trail->widthMultiplier = 0.5f;
  trail->time = 100.0f;
  trail->setSharedMaterial(std::make_shared<engine::Material>(engine::shaders::kLine));
  for (int i = 0; i <= 8; ++i) {
    mover->transform().setPosition({-4.0f + static_cast<float>(i), 3, 0});
    desktop->frame();
  }

  Shot s = shoot();
  EXPECT_GT(s.brightIn(kW / 2 - 50, kH / 2 + 58, 100, 8, 200), 100) << "the trail";
  Pixel centre = s.at(kW / 2, kH / 2);
  EXPECT_GT(centre.r, 200);
  EXPECT_GT(centre.g, 90);
  EXPECT_LT(centre.b, 30);
  // The line 3 m below the centre at 10 m with a 60 degree view: about 62 px down.
  EXPECT_GT(s.brightIn(kW / 2 - 50, kH / 2 - 66, 100, 8, 200), 100);
}

// Half-way through its life a particle whose size falls from 1 to 0 is drawn at half its start
// size, and one whose alpha falls likewise at half its colour: the curves apply once.
TEST_F(RendererTest, ParticlesTakeTheirOverLifetimeCurvesOnce) {
  camera({0, 0, -10}, {0, 0, 0, 1});
  auto make = [&](const char* name, float x, bool bySize) {
    auto* ps = world.createNode(name)->add<engine::ParticleSystem>();
    ps->node().transform().setPosition({x, 0, 0});
    ps->startSpeed = 0;
    ps->shape = engine::EmitterShape::Point;
    ps->startSize = 4;
    ps->startLifetime = 2;
    ps->startColor = Color::white();
    ps->emissionRate = 0;
    if (bySize) ps->sizeOverLifetime = engine::Curve::linear(0, 1, 1, 0);
    else ps->colorOverLifetime = {Color::white(), Color(1, 1, 1, 0)};
    ps->setSharedMaterial(std::make_shared<engine::Material>(engine::shaders::kParticles));
    ps->emit(1);
    ps->simulate(1.0f);
    ps->simulationSpeed = 0;  // held at half its life while the frames draw
    return ps;
  };
  make("Shrinking", -2.5f, true);
  make("Fading", 2.5f, false);

  Shot s = shoot();
  // 10 m away with a 60 degree view, 240 px tall: ~20.8 px a metre. Drawn at 2 m it spans some
  // 40 px along the row through its middle; with the curve taken twice, 1 m and ~20 px.
  int lit = 0;
  for (int x = 0; x < kW / 2; ++x) lit += s.at(x, kH / 2).r > 40 ? 1 : 0;
  EXPECT_GT(lit, 30) << "the shrinking particle";
  // The fading one keeps about half its white at its middle, not a quarter.
  EXPECT_GT(s.at(kW / 2 + 52, kH / 2).r, 90) << "the fading particle";
}

TEST_F(RendererTest, BackquoteOpensTheConsoleWhichRunsCommands) {
  camera({0, 0, -5}, {0, 0, 0, 1});
  desktop->frame();
  pushKey(SDL_SCANCODE_GRAVE, true);
  pushKey(SDL_SCANCODE_GRAVE, false);
  desktop->frame();
  ASSERT_TRUE(desktop->overlay().isOpen());

  // While it is open the game does not see the keyboard.
  pushKey(SDL_SCANCODE_W, true);
  desktop->frame();
  EXPECT_FALSE(world.input().key(engine::Key::W));
  pushKey(SDL_SCANCODE_W, false);

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "echo 联系客服");
  push(text);
  desktop->frame();
  pushKey(SDL_SCANCODE_RETURN, true);
  desktop->frame();
  pushKey(SDL_SCANCODE_RETURN, false);
  desktop->frame();
  desktop->runOverlayCommands();
  bool echoed = false;
  for (auto& [line, tone] : desktop->overlay().lines()) echoed |= line == "联系客服";
  EXPECT_TRUE(echoed);

  // The screenshot of the game leaves the overlay out.
  Shot s = shoot();
  EXPECT_TRUE(near(s.at(kW / 2, kH - 10), 0, 0, 0));

  pushKey(SDL_SCANCODE_GRAVE, true);
  desktop->frame();
  EXPECT_FALSE(desktop->overlay().isOpen());
  pushKey(SDL_SCANCODE_W, true);
  desktop->frame();
  EXPECT_TRUE(world.input().key(engine::Key::W));
}

TEST_F(RendererTest, ScreenshotToAnUnwritablePlaceIsAnError) {
  camera({0, 0, -5}, {0, 0, 0, 1});
  desktop->frame();
  EXPECT_FALSE(desktop->console().execute("screenshot " + dir + "/no/such/dir/shot.png"));
  EXPECT_FALSE(desktop->console().execute("screenshot"));
}

}  // namespace

namespace {

TEST_F(RendererTest, PostProcessingVolumeFiltersTheCameraPicture) {
  camera({0, 0, -5}, {1, 1, 1, 1});
  engine::Node* v = world.createNode("Volume");
  auto* volume = v->add<engine::PostProcessVolume>();
  volume->colorFilter = {1, 0.5f, 0.25f, 1};
  Shot filtered = shoot();
  EXPECT_TRUE(near(filtered.at(kW / 2, kH / 2), 255, 128, 64));

  volume->colorFilter = Color::white();
  volume->vignetteIntensity = 1.0f;
  Shot vignette = shoot();
  EXPECT_TRUE(near(vignette.at(kW / 2, kH / 2), 255, 255, 255, 6)) << "the middle stays clear";
  EXPECT_LT(vignette.at(1, 1).r, 128) << "the corners darken";

  // A volume that is not global reaches only cameras inside its box (plus its blend distance).
  volume->vignetteIntensity = 0.0f;
  volume->colorFilter = {0, 0, 0, 1};
  volume->isGlobal = false;
  v->transform().setPosition({100, 0, 0});
  Shot outside = shoot();
  EXPECT_TRUE(near(outside.at(kW / 2, kH / 2), 255, 255, 255));
}

}  // namespace

namespace {

TEST_F(RendererTest, DecalsLieOnWhatIsBelowThem) {
  engine::Node* cam = camera({0, 6, 0}, {0, 0, 0, 1});
  cam->transform().setRotation(engine::Quaternion::euler(90, 0, 0));  // looking straight down
  primitive(engine::PrimitiveType::Plane, engine::shaders::kUnlit, {1, 1, 1, 1}, {0, 0, 0});
  engine::Node* d = world.createNode("Blood");
  d->transform().setPosition({0, 1, 0});
  d->transform().setRotation(engine::Quaternion::euler(90, 0, 0));  // projecting downwards
  auto* decal = d->add<engine::DecalProjector>();
  decal->size = {2, 2, 3};
  decal->material = std::make_shared<engine::Material>(engine::shaders::kDecal);
  decal->material->setColor({1, 0, 0, 1});

  Shot s = shoot();
  EXPECT_TRUE(near(s.at(kW / 2, kH / 2), 255, 0, 0)) << "under the decal";
  EXPECT_TRUE(near(s.at(kW / 2 + 100, kH / 2), 255, 255, 255)) << "beside it";

  decal->fadeFactor = 0.5f;
  Shot faded = shoot();
  EXPECT_TRUE(near(faded.at(kW / 2, kH / 2), 255, 128, 128, 4));
}

}  // namespace

namespace {

TEST_F(RendererTest, DisplaySettingsDriveTheWindow) {
  camera({0, 0, -5}, {0, 0, 0, 1});
  desktop->frame();
  auto& ds = world.service<engine::DisplaySettings>();
  EXPECT_EQ(ds.screenWidth(), kW) << "the window reports its size";
  EXPECT_EQ(ds.screenHeight(), kH);

  ds.setResolution(400, 300, engine::FullScreenMode::Windowed);
  ds.setVSyncCount(0);
  ds.setCursorVisible(false);
  ds.setCursorLockMode(engine::CursorLockMode::Confined);
  for (int i = 0; i < 3; ++i) desktop->frame();
  EXPECT_EQ(desktop->window().width(), 400);
  EXPECT_EQ(desktop->window().height(), 300);
  EXPECT_EQ(ds.screenWidth(), 400);
  EXPECT_EQ(world.service<engine::UiSystem>().screenSize(), Vector2(400, 300));
  EXPECT_FALSE(desktop->window().vsync());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(SDL_GetWindowGrab(desktop->window().handle()), SDL_TRUE);
  Shot s = shoot();
  EXPECT_EQ(s.width, 400);
  EXPECT_EQ(s.height, 300);
}

}  // namespace

namespace {

// The Standard material's four blend modes, set as the game's material helper sets them.
TEST_F(RendererTest, StandardBlendModesAndAlphaTest) {
  struct Mode {
    const char* name;
    int src, dst, zWrite;
    const char* keyword;
    int queue;
    float alpha;
    int r, g, b;  // expected over blue
  } modes[] = {
      {"Opaque", 1, 0, 1, nullptr, -1, 0.5f, 255, 0, 0},
      {"Cutout kept", 1, 0, 1, "_ALPHATEST_ON", 2450, 0.8f, 255, 0, 0},
      {"Cutout dropped", 1, 0, 1, "_ALPHATEST_ON", 2450, 0.3f, 0, 0, 255},
      {"Fade", 5, 10, 0, "_ALPHABLEND_ON", 3000, 0.5f, 128, 0, 128},
      {"Transparent", 1, 10, 0, "_ALPHAPREMULTIPLY_ON", 3000, 0.5f, 128, 0, 128},
  };
  camera({0, 0, -5}, {0, 0, 1, 1});
  engine::Node* q = primitive(engine::PrimitiveType::Quad, engine::shaders::kStandard, {1, 0, 0, 1}, {0, 0, 0}, {3, 3, 1});
  world.service<engine::RenderService>().settings.ambientColor = {1, 1, 1, 1};  // full light: colours stay as given
  auto m = std::make_shared<engine::Material>(engine::shaders::kStandard);
  m->setFloat("_Glossiness", 0.0f);
  q->get<engine::MeshRenderer>()->setSharedMaterial(m);
  for (const Mode& mode : modes) {
    m->setColor({1, 0, 0, mode.alpha});
    m->setInt("_SrcBlend", mode.src);
    m->setInt("_DstBlend", mode.dst);
    m->setInt("_ZWrite", mode.zWrite);
    m->setFloat("_Cutoff", 0.5f);
    for (const char* k : {"_ALPHATEST_ON", "_ALPHABLEND_ON", "_ALPHAPREMULTIPLY_ON"}) m->disableKeyword(k);
    if (mode.keyword) m->enableKeyword(mode.keyword);
    m->setRenderQueue(mode.queue);
    Shot s = shoot(1);
    EXPECT_TRUE(near(s.at(kW / 2, kH / 2), mode.r, mode.g, mode.b, 4)) << mode.name;
  }
}

}  // namespace

namespace {

// The overlay camera the game uses for held weapons: later by depth, clears only depth, draws
// only its layer, so its objects show over everything the main camera drew.
TEST_F(RendererTest, CamerasDrawByDepthWithTheirClearFlagsAndMasks) {
  constexpr int kOverlayLayer = 8;
  engine::Node* main = camera({0, 0, -5}, {0, 0, 0, 1});
  main->get<engine::Camera>()->cullingMask = ~(1 << kOverlayLayer);
  primitive(engine::PrimitiveType::Cube, engine::shaders::kUnlit, {1, 0, 0, 1}, {0, 0, 0});
  engine::Node* weapon = primitive(engine::PrimitiveType::Cube, engine::shaders::kUnlit, {0, 1, 0, 1}, {0, 0, 3}, {0.5f, 0.5f, 0.5f});
  weapon->layer = kOverlayLayer;

  engine::Node* overlay = world.createNode("Overlay Camera");
  overlay->transform().setPosition({0, 0, -5});
  auto* oc = overlay->add<engine::Camera>();
  oc->clearFlags = engine::ClearFlags::DepthOnly;
  oc->cullingMask = 1 << kOverlayLayer;
  oc->depth = 1;
  oc->fieldOfView = 30;  // its own field of view: the small cube looks twice as big

  // A picture-in-picture camera in the lower-left quarter, drawn last, clearing to white.
  engine::Node* pip = world.createNode("Corner Camera");
  pip->transform().setPosition({0, 0, -50});
  auto* pc = pip->add<engine::Camera>();
  pc->clearFlags = engine::ClearFlags::SolidColor;
  pc->backgroundColor = {1, 1, 1, 1};
  pc->viewportRect = {0, 0, 0.25f, 0.25f};
  pc->cullingMask = 0;
  pc->depth = 2;

  Shot s = shoot();
  EXPECT_TRUE(near(s.at(kW / 2, kH / 2), 0, 255, 0)) << "overlay object over the nearer red cube";
  EXPECT_TRUE(near(s.at(kW / 2 + 19, kH / 2), 255, 0, 0)) << "red cube beside it";
  // At 8 m and 30 degrees a 0.5 m cube spans about 28 px; at 60 degrees it would span 13.
  EXPECT_TRUE(near(s.at(kW / 2 + 11, kH / 2), 0, 255, 0)) << "the overlay camera's own field of view";
  EXPECT_TRUE(near(s.at(10, 10), 255, 255, 255)) << "corner viewport";
  EXPECT_TRUE(near(s.at(kW / 4 + 10, kH / 4 + 10), 0, 0, 0)) << "outside the corner viewport";
}

}  // namespace
