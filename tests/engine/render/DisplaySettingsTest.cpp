/*
 * Checks the display settings service of a test world by calling its setters and reading back both
 * its state and the notifications it sends. The fixture registers one listener that appends each
 * received bit mask to a vector, so a test can tell how often a call notified and what it
 * reported. Tests that count notifications across several steps either clear that vector between
 * them or expect the running total. Sizes, rates and quality levels that cannot be used as given
 * are tested for being refused, clamped or moved to an offered value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/DisplaySettings.h"
#include "engine/render/Texture.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

class DisplayTest : public WorldTest {
 protected:
  DisplayTest() : ds(world.service<DisplaySettings>()) {
    // The body runs after the member initialisers, so the vector exists before the listener can
    // fire and the returned id is not overwritten by the default 0.
    id = ds.addListener([this](int bits) { changes.push_back(bits); });
  }
  DisplaySettings& ds;
  std::vector<int> changes;
  int id = 0;
};

}  // namespace

TEST_F(DisplayTest, HeadlessDefaults) {
  EXPECT_EQ(ds.screenWidth(), 1280);
  EXPECT_EQ(ds.screenHeight(), 720);
  EXPECT_EQ(ds.currentResolution(), (Resolution{1280, 720, 60}));
  EXPECT_FALSE(ds.resolutions().empty());
  // Starts at 1 so each entry has a predecessor. Equal pixel counts pass, which allows one size to
  // be listed at several refresh rates.
  for (size_t i = 1; i < ds.resolutions().size(); ++i) {
    const Resolution& a = ds.resolutions()[i - 1];
    const Resolution& b = ds.resolutions()[i];
    EXPECT_LE(a.width * a.height, b.width * b.height) << "smallest first";
  }
  EXPECT_FALSE(ds.qualityNames().empty());
  EXPECT_GE(ds.qualityLevel(), 0);
  EXPECT_LT(ds.qualityLevel(), static_cast<int>(ds.qualityNames().size()));
  EXPECT_TRUE(ds.cursorVisible());
  EXPECT_EQ(ds.cursorLockMode(), CursorLockMode::None);
  EXPECT_GT(ds.dpi(), 0.0f);
}

TEST_F(DisplayTest, TextFormOfAResolution) {
  EXPECT_EQ(toString(Resolution{1920, 1080, 60}), "1920 x 1080 @ 60Hz");
}

// Each setter: what it changes, which bit the listeners see, and that repeating it is silent.
TEST_F(DisplayTest, EveryChangeIsNotifiedOnce) {
  struct Case {
    const char* what;
    std::function<void(DisplaySettings&)> change;
    int bit;
  };
  const Case cases[] = {
      {"mode", [](DisplaySettings& d) { d.setFullScreenMode(FullScreenMode::ExclusiveFullScreen); }, kDisplayMode},
      {"quality", [](DisplaySettings& d) { d.setQualityLevel(0); }, kDisplayQuality},
      {"vsync", [](DisplaySettings& d) { d.setVSyncCount(0); }, kDisplayVSync},
      {"frame rate", [](DisplaySettings& d) { d.setTargetFrameRate(63); }, kDisplayFrameRate},
      {"cursor shown", [](DisplaySettings& d) { d.setCursorVisible(false); }, kDisplayCursor},
      {"cursor lock", [](DisplaySettings& d) { d.setCursorLockMode(CursorLockMode::Locked); }, kDisplayCursor},
      {"screen size", [](DisplaySettings& d) { d.setScreenSize(1000, 600); }, kDisplayScreenSize},
  };
  // Begins at the last level so that the quality row's step to 0 is a real change; this needs a
  // list of at least two names.
  ds.setQualityLevel(static_cast<int>(ds.qualityNames().size()) - 1);
  changes.clear();
  for (const Case& k : cases) {
    changes.clear();
    k.change(ds);
    // Must stop here on a mismatch, because the next check reads the first element. That check
    // masks with the expected bit, so further bits in the same notification are accepted.
    ASSERT_EQ(changes.size(), 1u) << k.what;
    EXPECT_TRUE(changes[0] & k.bit) << k.what;
    k.change(ds);
    EXPECT_EQ(changes.size(), 1u) << k.what << ": setting the same value again";
  }
  // The rows run on one service and are not undone, so these reads also show that no later setter
  // disturbed an earlier value.
  EXPECT_EQ(ds.fullScreenMode(), FullScreenMode::ExclusiveFullScreen);
  EXPECT_TRUE(ds.fullScreen());
  EXPECT_EQ(ds.qualityLevel(), 0);
  EXPECT_EQ(ds.vSyncCount(), 0);
  // The rate is read from the world as well, because the setter has to reach the frame loop's own
  // value.
  EXPECT_EQ(world.targetFrameRate(), 63);
  EXPECT_EQ(ds.targetFrameRate(), 63);
  EXPECT_FALSE(ds.cursorVisible());
  EXPECT_EQ(ds.cursorLockMode(), CursorLockMode::Locked);
  EXPECT_EQ(ds.screenWidth(), 1000);
}

TEST_F(DisplayTest, SetResolutionChangesScreenAndMode) {
  ds.setOfferedResolutions({{1280, 720, 60}, {1920, 1080, 60}, {1920, 1080, 75}});
  ds.setResolution(1920, 1080, FullScreenMode::Windowed, 75);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0] & kDisplayResolution);
  EXPECT_EQ(ds.screenWidth(), 1920);
  EXPECT_EQ(ds.screenHeight(), 1080);
  EXPECT_EQ(ds.currentResolution().refreshRate, 75);
  changes.clear();
  // Size and rate stay at 1920 x 1080 and 75, so the mode bit must be set and the resolution bit
  // clear.
  ds.setResolution(1920, 1080, true, 0);  // refresh 0 keeps the rate
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0] & kDisplayMode);
  EXPECT_FALSE(changes[0] & kDisplayResolution);
  EXPECT_EQ(ds.currentResolution().refreshRate, 75);
  EXPECT_TRUE(ds.fullScreen());
  changes.clear();
  ds.setResolution(0, -5, FullScreenMode::Windowed);  // nonsense size: refused
  EXPECT_EQ(ds.screenWidth(), 1920);
}

TEST_F(DisplayTest, QualityIsClampedIntoTheList) {
  int last = static_cast<int>(ds.qualityNames().size()) - 1;
  ds.setQualityLevel(99);
  EXPECT_EQ(ds.qualityLevel(), last);
  ds.setQualityLevel(-3);
  EXPECT_EQ(ds.qualityLevel(), 0);
  EXPECT_EQ(ds.qualityName(), ds.qualityNames()[0]);
}

TEST_F(DisplayTest, RemovedListenerHearsNothing) {
  int other = 0;
  int id2 = ds.addListener([&](int) { ++other; });
  // The counts 2 and 3 are both real changes. The fixture's listener hears both, which proves that
  // the second one was sent while the removed listener stayed at 1.
  ds.setVSyncCount(2);
  EXPECT_EQ(other, 1);
  ds.removeListener(id2);
  ds.setVSyncCount(3);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(DisplayTest, OfferedResolutionsFromTheBackend) {
  // Given out of order: 480,000, 3,686,400 and 2,073,600 pixels. The smallest must come out first
  // and the largest last.
  ds.setOfferedResolutions({{800, 600, 60}, {2560, 1440, 144}, {1920, 1080, 60}});
  ASSERT_EQ(ds.resolutions().size(), 3u);
  EXPECT_EQ(ds.resolutions().front(), (Resolution{800, 600, 60}));
  EXPECT_EQ(ds.resolutions().back(), (Resolution{2560, 1440, 144}));
}

TEST_F(DisplayTest, DisplayModeIsKeptApartFromTheWindow) {
  EXPECT_EQ(ds.displayResolution(), (Resolution{1920, 1080, 60}));
  ds.setResolution(800, 600, FullScreenMode::Windowed);
  EXPECT_EQ(ds.displayResolution(), (Resolution{1920, 1080, 60}));
  ds.setDisplayResolution({2560, 1440, 144});
  EXPECT_EQ(ds.displayResolution(), (Resolution{2560, 1440, 144}));
  ds.setDisplayResolution({0, 0, 60});  // nonsense: kept as it was
  EXPECT_EQ(ds.displayResolution().width, 2560);
}

TEST_F(DisplayTest, QualityRemembersWhetherExpensiveChangesWereAsked) {
  ds.setQualityLevel(0, false);
  EXPECT_FALSE(ds.expensiveChangesApplied());
  // Leaving out the second argument counts as asking for the expensive changes.
  ds.setQualityLevel(1);
  EXPECT_TRUE(ds.expensiveChangesApplied());
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(DisplayTest, RefreshRateIsAWishTheDisplayMustOffer) {
  ds.setOfferedResolutions({{1280, 720, 50}, {1280, 720, 60}, {1920, 1080, 144}});
  // Callers pass the vertical-sync count as a rate; it lands on the nearest offered one.
  ds.setResolution(1280, 720, FullScreenMode::Windowed, 1);
  // The wish of 1 is 49 away from 50 and 59 away from 60, so 50 wins.
  EXPECT_EQ(ds.currentResolution(), (Resolution{1280, 720, 50}));
  ds.setResolution(1280, 720, FullScreenMode::Windowed, 59);
  EXPECT_EQ(ds.currentResolution().refreshRate, 60);
  // A size the display does not list keeps the rate it runs at.
  ds.setResolution(1000, 600, FullScreenMode::Windowed, 144);
  // 144 is offered, but for another size, so the 60 from the previous call stays.
  EXPECT_EQ(ds.currentResolution(), (Resolution{1000, 600, 60}));
}

TEST_F(DisplayTest, CursorImageIsNotifiedLikeTheOtherCursorSettings) {
  auto image = std::make_shared<Texture2D>(16, 16);
  ds.setCursorImage(image, {2, 3});
  ASSERT_EQ(changes.size(), 1u);
  // Compares the whole mask, so no bit other than the cursor one may be set.
  EXPECT_EQ(changes[0], kDisplayCursor);
  EXPECT_EQ(ds.cursorImage(), image);
  EXPECT_EQ(ds.cursorHotspot(), Vector2(2, 3));
  ds.setCursorImage(image, {2, 3});
  EXPECT_EQ(changes.size(), 1u);
  ds.setCursorImage(nullptr);
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(ds.cursorImage(), nullptr);
}
