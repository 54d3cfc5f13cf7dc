// The game's figures in a state digest: where the player stands and how healthy, the coins, the
// boss's health and how many pursuers are out. Read straight from the scene and the store, so
// taking a digest changes nothing.
#include <cstdio>

#include "game/BossMgr.h"
#include "game/Enemy.h"
#include "character/Controller.h"
#include "engine/replay/StateDigest.h"
#include "engine/store/KeyValueStore.h"

namespace {

using Brantwell::QFX::Scripts::Controller;

[[maybe_unused]] const bool gameDigest = [] {
  engine::StateDigest::addPart("1 player", [](engine::World& w) -> std::string {
    Controller* c = w.findObjectOfType<Controller>();
    if (!c) return {};
    engine::Vector3 p = c->transform().position();
    char buf[96];
    std::snprintf(buf, sizeof buf, "player (%.3f, %.3f, %.3f) health %g", p.x, p.y, p.z, static_cast<double>(c->health));
    return buf;
  });
  engine::StateDigest::addPart("2 coins", [](engine::World& w) -> std::string {
    return "coins " + std::to_string(w.store().getInt("Coin"));
  });
  engine::StateDigest::addPart("3 boss", [](engine::World& w) -> std::string {
    BossMgr* b = w.findObjectOfType<BossMgr>();
    if (!b) return {};
    char buf[48];
    std::snprintf(buf, sizeof buf, "boss %g", static_cast<double>(b->Bosshealth));
    return buf;
  });
  engine::StateDigest::addPart("4 pursuers", [](engine::World& w) -> std::string {
    int n = 0;
    for (Enemy* e : w.findObjectsOfType<Enemy>()) n += e->isActiveAndEnabled();
    return n ? "pursuers " + std::to_string(n) : std::string();
  });
  return true;
}();

}  // namespace
