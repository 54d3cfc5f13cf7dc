#pragma once
// Scenes are registered builders with a name and a build index. Loading replaces the scene's
// objects (those that survive loads stay) at the start of the next frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;

struct SceneInfo {
  std::string name;
  int buildIndex = -1;
  std::function<void(World&)> build;
};

// A background load. Its activation waits until allowActivation is set.
class AsyncLoad {
 public:
  bool allowActivation = true;
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  const std::string& sceneName() const { return scene_; }

 private:
  friend class Scenes;
  std::string scene_;
  float progress_ = 0.0f;
  bool done_ = false;
};

class Scenes {
 public:
  // Builders register at start-up from content code.
  static void registerScene(std::string name, int buildIndex, std::function<void(World&)> build);
  static const SceneInfo* find(const std::string& name);
  static const SceneInfo* find(int buildIndex);
  static const std::vector<SceneInfo>& registered();

  explicit Scenes(World& world) : world_(world) {}
  // Requests a load; false (and an error line) when no such scene is registered.
  bool load(const std::string& name);
  bool load(int buildIndex);
  // Starts a background load; nullptr when no such scene is registered.
  std::shared_ptr<AsyncLoad> loadAsync(const std::string& name);
  const std::string& activeName() const { return activeName_; }
  int activeIndex() const { return activeIndex_; }
  bool loadPending() const { return pending_ != nullptr; }

  // Called by the world at the start of each frame.
  void update();
  // Builds the scene at once (the world's first scene, tests).
  void loadNow(const SceneInfo& info);

 private:
  World& world_;
  const SceneInfo* pending_ = nullptr;
  std::vector<std::shared_ptr<AsyncLoad>> loads_;
  std::string activeName_;
  int activeIndex_ = -1;
};

}  // namespace engine
