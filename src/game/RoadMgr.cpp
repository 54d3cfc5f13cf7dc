/*
 * Picks the level's segments and sky once on the first frame, then moves the segments every
 * physics step. T01, T02 and T03 are roles (rear, middle, front) rather than fixed objects: each
 * slides from its role's start to the end of its run, and when the front one arrives the
 * references rotate and the segments are placed at their new roles' starts.
 */
#include "game/RoadMgr.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/render/RenderService.h"
#include "game/SavaDataMgr.h"

BR_DESCRIBE(RoadMgr) {
  d.field("Level1", &RoadMgr::Level1);
  d.field("Level2", &RoadMgr::Level2);
  d.field("level3", &RoadMgr::level3);
  d.field("level4", &RoadMgr::level4);
  d.field("Level1_T", &RoadMgr::Level1_T);
  d.field("Level2_T", &RoadMgr::Level2_T);
  d.field("Level3_T", &RoadMgr::Level3_T);
  d.field("Level4_T", &RoadMgr::Level4_T);
  d.field("T01", &RoadMgr::T01);
  d.field("T02", &RoadMgr::T02);
  d.field("T03", &RoadMgr::T03);
  d.field("Skybox", &RoadMgr::Skybox);
  d.field("Speed", &RoadMgr::Speed);
}

const engine::Vector3 RoadMgr::kRearStart{0.0f, -1.0f, -60.0f};
const engine::Vector3 RoadMgr::kMiddleStart{0.0f, -1.0f, 0.0f};
const engine::Vector3 RoadMgr::kFrontStart{0.0f, -1.0f, 60.0f};

namespace {
// One run equals the spacing of the starts: the rear segment ends at z 0, where the middle role
// begins, and the middle one at 60, where the front role begins.
const engine::Vector3 kRun{0.0f, 0.0f, RoadMgr::kSegmentLength};

void place(const engine::Ref<engine::Node>& segment, const engine::Vector3& at) {
  if (segment) segment->transform().setPosition(at);
}
void slide(const engine::Ref<engine::Node>& segment, const engine::Vector3& target, float speed) {
  if (!segment) return;
  engine::Transform& t = segment->transform();
  engine::Vector3 at = t.position();
  // Adding 0.2 to a float near 100 rounds the same way every time: 300 steps fall almost a
  // millimetre short and the turn would come a step late. The last step takes that slack.
  float left = engine::Vector3::distance(at, target);
  // At the default speed a remainder of up to 0.202 lands on the target itself. The turn in
  // onFixedStep compares positions exactly and depends on that landing.
  t.setPosition(left <= speed * 1.01f ? target : engine::Vector3::moveTowards(at, target, speed));
}
}  // namespace

bool RoadMgr::UseSet(const std::vector<engine::Ref<engine::Node>>& set, const engine::Ref<engine::Node>& scenery,
                     const char* name) {
  // Comes before the check, so the level's scenery shows even when its segment set is turned down.
  if (scenery) scenery->setActive(true);
  if (set.size() < 3 || !set[0] || !set[1] || !set[2]) {
    engine::Log::warning(std::string("<color=red>Missing objects</color> [") + name +
                         "]: the set needs three segments; the track keeps the scene's own.");
    return false;
  }
  // Reached only with three live segments, so a set replaces the scene's own as a whole and the
  // two are not mixed.
  T01 = set[0];
  T02 = set[1];
  T03 = set[2];
  return true;
}

void RoadMgr::onFirstFrame() {
  const int level = SavaDataMgr::Instance().Cur_Level;
  switch (level) {
    case 0: UseSet(Level1, Level1_T, "Level1"); break;
    case 1: UseSet(Level2, Level2_T, "Level2"); break;
    case 2: UseSet(level3, Level3_T, "level3"); break;
    case 3: UseSet(level4, Level4_T, "level4"); break;
    // Level 4 shares the segments and scenery of level 0, but its sky is still looked up under its
    // own number.
    case 4: UseSet(Level1, Level1_T, "Level1"); break;
    default: break;
  }
  if (!T01 || !T02 || !T03)
    engine::Log::warning("<color=red>Missing objects</color> [T01, T02, T03]: the track scrolls only the segments it has.");
  place(T01, kRearStart);
  place(T02, kMiddleStart);
  place(T03, kFrontStart);
  if (level >= 0 && level < static_cast<int>(Skybox.size()) && Skybox[static_cast<size_t>(level)])
    ChangSkyBox(Skybox[static_cast<size_t>(level)]);
  else
    engine::Log::warning("<color=red>Missing material</color> [Skybox " + std::to_string(level) + "]: the scene keeps its sky.");
}

void RoadMgr::onFixedStep() {
  slide(T01, kRearStart + kRun, Speed);
  slide(T02, kMiddleStart + kRun, Speed);
  slide(T03, kFrontStart + kRun, Speed);
  // At 0.2 a step the front segment needs 300 steps to get from z 60 to 120; until then the roles
  // stay as they are.
  if (!T03 || !(T03->transform().position() == kFrontStart + kRun)) return;
  // Copied first, since the assignments below overwrite the roles they read from. Only the old
  // front one jumps, from 120 to -60; the other two already stand at the starts of their new
  // roles.
  engine::Ref<engine::Node> front = T03, rear = T01, middle = T02;
  T01 = front;
  T02 = rear;
  T03 = middle;
  place(T01, kRearStart);
  place(T02, kMiddleStart);
  place(T03, kFrontStart);
}

void RoadMgr::ChangSkyBox(std::shared_ptr<engine::Material> material) {
  world().service<engine::RenderService>().settings.skybox = std::move(material);
}
