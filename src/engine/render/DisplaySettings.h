#pragma once
// Screen and window settings: offered resolutions, full-screen mode, quality level, vertical
// sync, cursor. Headless this is plain state (1280x720); the window backend subscribes to the
// change notifications and applies them, and reports the real screen back through setScreenSize.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/core/World.h"

namespace engine {

class Texture2D;

struct Resolution {
  int width = 0, height = 0;
  int refreshRate = 60;  // Hz
  bool operator==(const Resolution& o) const {
    return width == o.width && height == o.height && refreshRate == o.refreshRate;
  }
  bool operator!=(const Resolution& o) const { return !(*this == o); }
};
// "1920 x 1080 @ 60Hz"
std::string toString(const Resolution& r);

enum class FullScreenMode { ExclusiveFullScreen, FullScreenWindow, MaximizedWindow, Windowed };
enum class CursorLockMode { None, Locked, Confined };

// What changed in one notification (bits).
enum DisplayChange : int {
  kDisplayResolution = 1,
  kDisplayMode = 2,
  kDisplayQuality = 4,
  kDisplayVSync = 8,
  kDisplayFrameRate = 16,
  kDisplayCursor = 32,
  kDisplayScreenSize = 64,
};

class DisplaySettings : public WorldService {
 public:
  explicit DisplaySettings(World& world);

  // ---- resolutions ----
  // Offered by the display, smallest first. The backend replaces the headless list.
  const std::vector<Resolution>& resolutions() const { return resolutions_; }
  void setOfferedResolutions(std::vector<Resolution> list);
  const Resolution& currentResolution() const { return current_; }
  // The display's own mode (the desktop's size), whatever the window is; the options screen
  // measures windowed sizes against it. Headless 1920 x 1080, the largest offered size.
  const Resolution& displayResolution() const { return display_; }
  void setDisplayResolution(const Resolution& r);
  // Any size of at least 1x1 is taken (windows can be any size). The refresh rate is a wish:
  // 0 keeps the current rate, and a rate the display does not offer at that size becomes the
  // nearest one it does (callers pass odd values, such as the vertical-sync count).
  // The screen size follows the resolution.
  void setResolution(int width, int height, FullScreenMode mode, int refreshRate = 0);
  void setResolution(int width, int height, bool fullScreen, int refreshRate = 0);

  FullScreenMode fullScreenMode() const { return mode_; }
  void setFullScreenMode(FullScreenMode m);
  bool fullScreen() const { return mode_ != FullScreenMode::Windowed; }
  // true: the full-screen window mode; false: a window.
  void setFullScreen(bool on);

  // ---- screen ----
  int screenWidth() const { return screenW_; }
  int screenHeight() const { return screenH_; }
  Vector2 screenSize() const { return {static_cast<float>(screenW_), static_cast<float>(screenH_)}; }
  float dpi() const { return dpi_; }
  // The backend reports the drawable size and density it got (window resized, display moved).
  void setScreenSize(int width, int height);
  void setDpi(float dpi) { dpi_ = dpi; }

  // ---- quality ----
  const std::vector<std::string>& qualityNames() const { return qualityNames_; }
  int qualityLevel() const { return quality_; }
  // Clamped into the list. Without the expensive changes the backend may keep costly settings
  // (anti-aliasing, shadow maps) until a later level change asks for them.
  void setQualityLevel(int level, bool applyExpensiveChanges = true);
  bool expensiveChangesApplied() const { return expensiveApplied_; }
  const std::string& qualityName() const { return qualityNames_[static_cast<size_t>(quality_)]; }

  // ---- frame pacing ----
  // 0 = no vertical sync, 1..4 = wait for that many vertical blanks.
  int vSyncCount() const { return vSync_; }
  void setVSyncCount(int n);
  // Passed through to the world; -1 = as fast as the platform likes.
  int targetFrameRate() const;
  void setTargetFrameRate(int fps);

  // ---- cursor ----
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool v);
  CursorLockMode cursorLockMode() const { return lock_; }
  void setCursorLockMode(CursorLockMode m);
  // A texture drawn as the cursor with its hotspot in pixels from the top-left; null = the
  // system cursor.
  const std::shared_ptr<Texture2D>& cursorImage() const { return cursorImage_; }
  Vector2 cursorHotspot() const { return cursorHotspot_; }
  void setCursorImage(std::shared_ptr<Texture2D> image, Vector2 hotspot = {});

  // ---- change notification ----
  // fn gets the bits of what changed; setting a value to what it already is sends nothing.
  int addListener(std::function<void(int changes)> fn);
  void removeListener(int id);

 private:
  void notify(int changes);

  World& world_;
  std::vector<Resolution> resolutions_;
  Resolution current_{1280, 720, 60};
  Resolution display_{1920, 1080, 60};
  FullScreenMode mode_ = FullScreenMode::Windowed;
  int screenW_ = 1280, screenH_ = 720;
  float dpi_ = 96.0f;
  std::vector<std::string> qualityNames_;
  int quality_ = 0;
  bool expensiveApplied_ = true;
  int vSync_ = 1;
  bool cursorVisible_ = true;
  CursorLockMode lock_ = CursorLockMode::None;
  std::shared_ptr<Texture2D> cursorImage_;
  Vector2 cursorHotspot_;
  Signal<int> changed_;
};

}  // namespace engine
