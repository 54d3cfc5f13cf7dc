// The weapon pictures: drawn from the models in a window under a private Xvfb, read back from
// their render textures; and the scenes that show them.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "content/weapons/EffectLifetime.h"
#include "content/weapons/WeaponModels.h"
#include "content/weapons/WeaponPictures.h"
#include "engine/platform/Desktop.h"
#include "engine/platform/Gl.h"
#include "engine/platform/GpuCache.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"
#include "support/TestWorld.h"
#include "support/VirtualDisplay.h"

using namespace engine;

namespace {

platform_test::VirtualDisplay* display = nullptr;
std::string displayProblem;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  int opaque() const {
    int n = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] > 128;
    return n;
  }
  // Distinct colours among the opaque pixels, coarsely binned: shading, not a flat stamp.
  int shades() const {
    std::set<int> s;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
      if (rgba[i + 3] > 128) s.insert((rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | (rgba[i + 2] >> 4));
    return static_cast<int>(s.size());
  }
  // Opaque pixels in the left, middle and right thirds.
  int opaqueInColumns(int from, int to) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = from; x < to; ++x) n += rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] > 128;
    return n;
  }
};

Picture readBack(const Texture& t) {
  Picture p;
  auto* rt = dynamic_cast<const RenderTexture*>(&t);
  if (!rt) return p;
  const gpu::Target* target = gpu::renderTarget(*rt);
  if (!target) return p;
  p.width = target->width, p.height = target->height;
  p.rgba.resize(static_cast<size_t>(p.width * p.height * 4));
  gl::BindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
  gl::ReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  return p;
}

class WeaponPicturesWindow : public testing_support::WorldTest {
 protected:
  static void SetUpTestSuite() {
    display = new platform_test::VirtualDisplay;
    if (!display->start(640, 480, displayProblem)) {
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
    DesktopOptions o;
    o.width = 320;
    o.height = 240;
    o.audio = false;
    o.vsync = false;
    o.hidden = true;
    desktop = std::make_unique<Desktop>(world);
    std::string error;
    ASSERT_TRUE(desktop->open(o, error)) << error;
  }
  void TearDown() override {
    if (desktop) {
      EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    desktop.reset();
  }
  std::unique_ptr<Desktop> desktop;
};

TEST_F(WeaponPicturesWindow, EachWeaponIsDrawnIntoItsPictureAndThePicturesStay) {
  std::vector<std::shared_ptr<Texture>> pictures;
  for (const char* name : content::kWeaponNames) pictures.push_back(content::weaponPicture(world, name));
  pictures.push_back(content::fistIcon(world));
  for (int i = 0; i < 4; ++i) desktop->frame();
  // The studio has gone dark: nothing more is drawn for it.
  Node* studio = world.findAny("Weapon Pictures");
  ASSERT_NE(studio, nullptr);
  EXPECT_FALSE(studio->activeSelf());
  for (int i = 0; i < 3; ++i) desktop->frame();

  std::vector<int> counts;
  for (size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(i < content::kWeaponNames.size() ? content::kWeaponNames[i] : "Fist");
    ASSERT_NE(pictures[i], nullptr);
    Picture p = readBack(*pictures[i]);
    ASSERT_GT(p.width, 0);
    const int all = p.width * p.height;
    // The weapon fills a good part of the frame, with clear background around it.
    EXPECT_GT(p.opaque(), all / 20);
    EXPECT_LT(p.opaque(), all * 9 / 10);
    EXPECT_GT(p.shades(), 6) << "lit and shaded, not a silhouette";
    counts.push_back(p.opaque());
    if (i < 6) {
      // Long things reach across the picture: some of the gun in each third.
      EXPECT_GT(p.opaqueInColumns(0, p.width / 3), 0);
      EXPECT_GT(p.opaqueInColumns(p.width / 3, 2 * p.width / 3), 0);
      EXPECT_GT(p.opaqueInColumns(2 * p.width / 3, p.width), 0);
    }
  }
  // Different weapons, different pictures.
  std::set<int> distinct(counts.begin(), counts.end());
  EXPECT_EQ(distinct.size(), counts.size());
}

class WeaponPictureScenes : public testing_support::WorldTest {};

TEST_F(WeaponPictureScenes, TheShopCardsShowThePicturesOfTheirWeapons) {
  ASSERT_TRUE(world.scenes().load("WeaponSelect"));
  frames(1);
  const char* cards[5] = {"SMG", "Shotgun", "AssaultRifle", "SniperRifle", "RocketLauncher"};
  for (int i = 0; i < 5; ++i) {
    Node* picture = world.findAny("Canvas/Weapons/Weapon" + std::to_string(i + 1) + "/Frame/Picture");
    ASSERT_NE(picture, nullptr) << i;
    auto* raw = picture->get<RawImage>();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->texture, content::weaponPicture(world, cards[i]));
  }
  // Unknown names have no picture; the pictures survive a change of scene.
  EXPECT_EQ(content::weaponPicture(world, "Flamethrower"), nullptr);
  auto smg = content::weaponPicture(world, "SMG");
  ASSERT_TRUE(world.scenes().load("MainMenu"));
  frames(1);
  EXPECT_EQ(content::weaponPicture(world, "SMG"), smg);
}

TEST_F(WeaponPictureScenes, TheWeaponLabShowsEveryWeaponAndPlaysItsEffects) {
  ASSERT_TRUE(world.scenes().load("WeaponLab"));
  seconds(3.5f);
  for (const char* name : content::kWeaponNames) EXPECT_NE(world.find(name), nullptr) << name;
  EXPECT_NE(world.find("Held Rifle"), nullptr);
  EXPECT_NE(world.find("Explosion(Clone)"), nullptr);
  Node* shooter = world.find("Shooter");
  ASSERT_NE(shooter, nullptr);
  // Effects come and go: after several seconds of fire only the recent ones remain.
  EXPECT_LT(world.findObjectsOfType<content::EffectLifetime>().size(), 120u);
  EXPECT_FALSE(log.contains("error"));
}

}  // namespace
