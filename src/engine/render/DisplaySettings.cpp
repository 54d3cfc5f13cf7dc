/*
 * Holds the screen, quality and cursor state and tells listeners what changed. The notifying
 * setters share one pattern: clamp or reject the input, return if nothing differs, store the
 * value, then send the change bits. Storing comes first because listeners receive just the bits
 * and read the new values back from this object. The lists of offered resolutions and the
 * display's own mode are replaced without a notification.
 */
#include "engine/render/DisplaySettings.h"

#include <algorithm>
#include <cstdlib>

#include "engine/render/Texture.h"

namespace engine {

std::string toString(const Resolution& r) {
  return std::to_string(r.width) + " x " + std::to_string(r.height) + " @ " + std::to_string(r.refreshRate) + "Hz";
}

DisplaySettings::DisplaySettings(World& world)
    : world_(world),
      // What a typical desktop offers; the window backend replaces it with the display's list.
      resolutions_{{800, 600, 60}, {1024, 768, 60}, {1280, 720, 60}, {1366, 768, 60}, {1600, 900, 60}, {1920, 1080, 60}},
      qualityNames_{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"},
      quality_(3) {}

void DisplaySettings::setOfferedResolutions(std::vector<Resolution> list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const Resolution& r) { return r.width < 1 || r.height < 1; }),
             list.end());
  // Sorting compares the same three fields as equality does, which puts duplicates side by side;
  // unique drops adjacent ones and would miss the rest.
  std::sort(list.begin(), list.end(), [](const Resolution& a, const Resolution& b) {
    if (a.width != b.width) return a.width < b.width;
    if (a.height != b.height) return a.height < b.height;
    return a.refreshRate < b.refreshRate;
  });
  list.erase(std::unique(list.begin(), list.end()), list.end());
  resolutions_ = std::move(list);
}

void DisplaySettings::setDisplayResolution(const Resolution& r) {
  if (r.width < 1 || r.height < 1) return;
  display_ = r;
}

void DisplaySettings::setResolution(int width, int height, FullScreenMode mode, int refreshRate) {
  if (width < 1 || height < 1) return;
  int rate = refreshRate > 0 ? refreshRate : current_.refreshRate;
  if (refreshRate > 0) {
    int nearest = 0;
    // With 1280 x 720 offered at 60 and 144 Hz, a wish for 100 gives 60, since 40 is less than 44.
    // On a tie the earlier entry wins, which is the lower rate in a sorted list.
    for (const Resolution& o : resolutions_)
      if (o.width == width && o.height == height &&
          (nearest == 0 || std::abs(o.refreshRate - refreshRate) < std::abs(nearest - refreshRate)))
        nearest = o.refreshRate;
    // A size the display does not list keeps the rate it runs at.
    rate = nearest > 0 ? nearest : current_.refreshRate;
  }
  Resolution r{width, height, rate};
  // The bits are gathered and sent once, so a listener never sees the new size together with the
  // old mode.
  int changes = 0;
  if (r != current_) {
    current_ = r;
    changes |= kDisplayResolution;
  }
  if (mode != mode_) {
    mode_ = mode;
    changes |= kDisplayMode;
  }
  // Checked apart from the resolution, because setScreenSize can have moved the screen size alone;
  // repeating the current resolution then brings it back and reports just that bit.
  if (screenW_ != width || screenH_ != height) {
    screenW_ = width;
    screenH_ = height;
    changes |= kDisplayScreenSize;
  }
  notify(changes);
}

void DisplaySettings::setResolution(int width, int height, bool fullScreen, int refreshRate) {
  setResolution(width, height, fullScreen ? FullScreenMode::FullScreenWindow : FullScreenMode::Windowed, refreshRate);
}

void DisplaySettings::setFullScreenMode(FullScreenMode m) {
  if (m == mode_) return;
  mode_ = m;
  notify(kDisplayMode);
}

void DisplaySettings::setFullScreen(bool on) {
  // Any mode but Windowed counts as on, so asking for full screen in ExclusiveFullScreen keeps
  // that mode.
  if (on == fullScreen()) return;
  setFullScreenMode(on ? FullScreenMode::FullScreenWindow : FullScreenMode::Windowed);
}

void DisplaySettings::setScreenSize(int width, int height) {
  // A zero size, as a minimised window may report, is ignored and the last good size stays. The
  // current resolution is not altered here.
  if (width < 1 || height < 1 || (width == screenW_ && height == screenH_)) return;
  screenW_ = width;
  screenH_ = height;
  notify(kDisplayScreenSize);
}

void DisplaySettings::setQualityLevel(int level, bool applyExpensiveChanges) {
  level = std::clamp(level, 0, static_cast<int>(qualityNames_.size()) - 1);
  if (level == quality_) return;
  quality_ = level;
  // Stored before notifying so that a listener can read it while handling the quality bit.
  expensiveApplied_ = applyExpensiveChanges;
  notify(kDisplayQuality);
}

void DisplaySettings::setVSyncCount(int n) {
  n = std::clamp(n, 0, 4);
  if (n == vSync_) return;
  vSync_ = n;
  notify(kDisplayVSync);
}

int DisplaySettings::targetFrameRate() const { return world_.targetFrameRate(); }

void DisplaySettings::setTargetFrameRate(int fps) {
  // Zero and all negatives become the one value -1, so going from -1 to 0 is no change and sends
  // nothing.
  if (fps <= 0) fps = -1;
  if (fps == world_.targetFrameRate()) return;
  world_.setTargetFrameRate(fps);
  notify(kDisplayFrameRate);
}

void DisplaySettings::setCursorVisible(bool v) {
  if (v == cursorVisible_) return;
  cursorVisible_ = v;
  notify(kDisplayCursor);
}

void DisplaySettings::setCursorLockMode(CursorLockMode m) {
  if (m == lock_) return;
  lock_ = m;
  // Visibility, lock mode and image share this bit, so a listener has to reread all of them.
  notify(kDisplayCursor);
}

void DisplaySettings::setCursorImage(std::shared_ptr<Texture2D> image, Vector2 hotspot) {
  // Compares the pointer, not the pixels: redrawing the same texture sends nothing.
  if (image == cursorImage_ && hotspot == cursorHotspot_) return;
  cursorImage_ = std::move(image);
  cursorHotspot_ = hotspot;
  notify(kDisplayCursor);
}

int DisplaySettings::addListener(std::function<void(int)> fn) { return changed_.addListener(std::move(fn)); }

void DisplaySettings::removeListener(int id) { changed_.removeListener(id); }

void DisplaySettings::notify(int changes) {
  // A listener may remove itself or add another while being told.
  if (changes != 0) changed_.invoke(changes);
}

}  // namespace engine
