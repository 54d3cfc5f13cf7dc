#pragma once
// The single way to the player's progress. Every property reads and writes the key-value store
// straight through: nothing is cached, so what the store holds is what the game sees.
//   SavaDataMgr::Instance().Coin = SavaDataMgr::Instance().Coin + 15;
#include <string>

#include "engine/core/World.h"

class SavaDataMgr;

// One stored integer, named as its key. Reads as 0 while the key is absent.
class StoredInt {
 public:
  StoredInt(const SavaDataMgr* owner, const char* key, bool askFirst = false)
      : owner_(owner), key_(key), askFirst_(askFirst) {}
  StoredInt(const StoredInt&) = delete;
  StoredInt& operator=(const StoredInt& other) { return *this = static_cast<int>(other); }

  operator int() const;
  StoredInt& operator=(int value);
  const char* key() const { return key_; }

 private:
  const SavaDataMgr* owner_;
  const char* key_;
  bool askFirst_;
};

class SavaDataMgr : public engine::Component {
  BR_COMPONENT(SavaDataMgr)
 public:
  SavaDataMgr() = default;
  // The properties stay bound to their own component.
  SavaDataMgr(const SavaDataMgr& o) : engine::Component(o) {}

  // Made on first touch in the live world: the "#SavaData#" object, kept across scene loads.
  static SavaDataMgr& Instance();

  StoredInt Cur_Level{this, "Cur_Level"};
  StoredInt FirstJuqing{this, "FirstJuqing"};
  // This one checks for the key before reading; the result is the same 0 when it is absent.
  StoredInt Weapon01{this, "Weapon01", true};
  StoredInt Weapon02{this, "Weapon02"};
  StoredInt Weapon03{this, "Weapon03"};
  StoredInt Weapon04{this, "Weapon04"};
  StoredInt Weapon05{this, "Weapon05"};
  StoredInt Coin{this, "Coin"};
  StoredInt LevelAcess{this, "LevelAcess"};
  StoredInt level01only{this, "level01only"};
  StoredInt level02only{this, "level02only"};
  StoredInt level03only{this, "level03only"};
  StoredInt level04only{this, "level04only"};
  StoredInt level05only{this, "level05only"};

  // Weapon01..Weapon05 by shop number 1..5, level01only..level05only by level 0..4.
  StoredInt& WeaponFlag(int n);
  StoredInt& FirstWinFlag(int level);

  engine::KeyValueStore& store() const;

  // value + add held at the ends of the stored int's range: a balance near the top that earns
  // more stays at the top instead of wrapping round to a debt, and so does a count of unlocks.
  static int Sum(int value, int add);
};

namespace engine {
// So the console and the type description can read and write the properties.
template <>
struct FieldTraits<StoredInt> {
  static constexpr bool supported = true;
  static std::string format(const StoredInt& v) { return std::to_string(static_cast<int>(v)); }
  static bool parse(StoredInt& v, std::string_view text) {
    int i = 0;
    if (!FieldTraits<int>::parse(i, text)) return false;
    v = i;
    return true;
  }
  static void visitRefs(StoredInt&, const std::function<void(RefBase&)>&) {}
  static Object* target(const StoredInt&) { return nullptr; }
};
}  // namespace engine
