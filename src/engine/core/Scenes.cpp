/*
 * Keeps the table of scenes and replaces the running one. A direct load only notes its scene in
 * pending_, and a background load sits in loads_ until it is ready to do the same. The update call
 * then hands the pending scene to loadNow, so the old scene is not torn down in the middle of a
 * load request.
 */
#include "engine/core/Scenes.h"

#include <deque>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// A deque keeps SceneInfo addresses stable as scenes register.
std::deque<SceneInfo>& table() {
  static std::deque<SceneInfo> t;
  return t;
}
std::vector<SceneInfo>& snapshot() {
  static std::vector<SceneInfo> v;
  return v;
}
// A background load reaches 0.9 over this many frames, then waits for activation.
constexpr float kLoadStep = 0.15f;
}  // namespace

void Scenes::registerScene(std::string name, int buildIndex, std::function<void(World&)> build) {
  for (auto& s : table())
    if (s.name == name) {
      // Changed in place, so a SceneInfo pointer already handed out or pending stays valid and
      // sees the new builder.
      s.buildIndex = buildIndex;
      s.build = std::move(build);
      return;
    }
  table().push_back({std::move(name), buildIndex, std::move(build)});
}

const SceneInfo* Scenes::find(const std::string& name) {
  for (auto& s : table())
    if (s.name == name) return &s;
  return nullptr;
}

const SceneInfo* Scenes::find(int buildIndex) {
  for (auto& s : table())
    if (s.buildIndex == buildIndex) return &s;
  return nullptr;
}

const std::vector<SceneInfo>& Scenes::registered() {
  auto& v = snapshot();
  // Refills one shared vector, so a reference from an earlier call shows the new contents too.
  v.assign(table().begin(), table().end());
  return v;
}

bool Scenes::load(const std::string& name) {
  const SceneInfo* s = find(name);
  if (!s) {
    Log::error("Scene '" + name + "' couldn't be loaded because it has not been added to the build settings.");
    return false;
  }
  // A later request before the next update replaces this one.
  pending_ = s;
  return true;
}

bool Scenes::load(int buildIndex) {
  const SceneInfo* s = find(buildIndex);
  if (!s) {
    Log::error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: no such scene.");
    return false;
  }
  pending_ = s;
  return true;
}

std::shared_ptr<AsyncLoad> Scenes::loadAsync(const std::string& name) {
  if (!find(name)) {
    Log::error("Scene '" + name + "' couldn't be loaded because it has not been added to the build settings.");
    return nullptr;
  }
  auto op = std::make_shared<AsyncLoad>();
  op->scene_ = name;
  loads_.push_back(op);
  return op;
}

void Scenes::update() {
  // Background loads advance one step a frame; activation replaces the scene.
  for (auto& op : loads_) {
    if (op->done_) continue;
    if (op->progress_ < 0.9f) {
      // Six updates bring progress from 0 to 0.9, so the seventh is the first that can activate.
      op->progress_ = std::min(0.9f, op->progress_ + kLoadStep);
      continue;
    }
    // While another scene is pending, a ready load waits at 0.9 for a later update.
    if (op->allowActivation && !pending_) {
      pending_ = find(op->scene_);
      op->progress_ = 1.0f;
      op->done_ = true;
    }
  }
  // A use count of 1 means only this list holds the load, so a caller must keep the pointer until
  // it is done.
  std::erase_if(loads_, [](const std::shared_ptr<AsyncLoad>& op) { return op->done_ || op.use_count() == 1; });
  if (pending_) {
    const SceneInfo* s = pending_;
    // Cleared before building, so a load requested by the builder stays pending for the next
    // update.
    pending_ = nullptr;
    loadNow(*s);
  }
}

void Scenes::loadNow(const SceneInfo& info) {
  // Copy: the builder may register scenes or request another load.
  SceneInfo s = info;
  world_.unloadScene();
  activeName_ = s.name;
  activeIndex_ = s.buildIndex;
  World::BuildScope scope(world_);
  if (s.build) s.build(world_);
}

}  // namespace engine
