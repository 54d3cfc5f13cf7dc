/*
 * Ties named integers to the world's key-value store and hands out the one object that carries
 * them. A property holds just its owner and key, so reading or assigning it goes through the owner
 * to the store of the world the owner lives in. The lookups turn a shop or level number into the
 * matching property, and an unknown number throws.
 */
#include "game/SavaDataMgr.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/store/KeyValueStore.h"

BR_DESCRIBE(SavaDataMgr) {
  d.field("Cur_Level", &SavaDataMgr::Cur_Level);
  d.field("FirstJuqing", &SavaDataMgr::FirstJuqing);
  d.field("Weapon01", &SavaDataMgr::Weapon01);
  d.field("Weapon02", &SavaDataMgr::Weapon02);
  d.field("Weapon03", &SavaDataMgr::Weapon03);
  d.field("Weapon04", &SavaDataMgr::Weapon04);
  d.field("Weapon05", &SavaDataMgr::Weapon05);
  d.field("Coin", &SavaDataMgr::Coin);
  d.field("LevelAcess", &SavaDataMgr::LevelAcess);
  d.field("level01only", &SavaDataMgr::level01only);
  d.field("level02only", &SavaDataMgr::level02only);
  d.field("level03only", &SavaDataMgr::level03only);
  d.field("level04only", &SavaDataMgr::level04only);
  d.field("level05only", &SavaDataMgr::level05only);
}

StoredInt::operator int() const {
  engine::KeyValueStore& s = owner_->store();
  if (askFirst_ && !s.hasKey(key_)) return 0;
  return s.getInt(key_);
}

// Assigning one property to another also ends up here, with the other's value already read, so the
// key it is bound to stays the same.
StoredInt& StoredInt::operator=(int value) {
  owner_->store().setInt(key_, value);
  return *this;
}

engine::KeyValueStore& SavaDataMgr::store() const { return world().store(); }

int SavaDataMgr::Sum(int value, int add) {
  // Added in the wider type because int overflow is undefined: 2147483640 + 15 gives 2147483655
  // here and is then held at 2147483647.
  long long sum = static_cast<long long>(value) + add;
  return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

StoredInt& SavaDataMgr::WeaponFlag(int n) {
  switch (n) {
    case 1: return Weapon01;
    case 2: return Weapon02;
    case 3: return Weapon03;
    case 4: return Weapon04;
    case 5: return Weapon05;
  }
  throw std::out_of_range("no shop weapon " + std::to_string(n));
}

StoredInt& SavaDataMgr::FirstWinFlag(int level) {
  switch (level) {
    case 0: return level01only;
    case 1: return level02only;
    case 2: return level03only;
    case 3: return level04only;
    case 4: return level05only;
  }
  throw std::out_of_range("no first-win flag for level " + std::to_string(level));
}

SavaDataMgr& SavaDataMgr::Instance() {
  // Tied to the world it lives in: a new world (a test, a restart) gets its own object and the
  // old one can never dangle, since the reference reads as null once its object is gone.
  static engine::Ref<SavaDataMgr> instance;
  engine::World& w = engine::World::current();
  // The reference may still point to an object of another live world, or to one whose node is
  // already marked destroyed; neither is handed out.
  if (SavaDataMgr* s = instance.get(); s && &s->world() == &w && !s->node().isDestroyed()) return *s;
  // Looks for an existing object before making one, so a world that already has its own does not
  // get a second.
  for (engine::Node* root : w.persistentRoots())
    if (!root->isDestroyed() && root->name == "#SavaData#")
      if (auto* s = root->get<SavaDataMgr>()) {
        instance = s;
        return *s;
      }
  engine::Node* n = w.createNode("#SavaData#");
  // Without this the object would go with the scene it was made in.
  w.keepAcrossLoads(n);
  SavaDataMgr* s = n->add<SavaDataMgr>();
  instance = s;
  return *s;
}
