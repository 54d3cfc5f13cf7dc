// The console's `pursuers N [dogs|flyers]`: the pool releases N more pursuers at once near the
// attack point, as the boss's own releases would over a long chase. Measurements and designers use
// it to put a chase in full swing without waiting for one.
#include "engine/core/Console.h"
#include "game/BossMgr.h"
#include "game/EnemyPool.h"
#include "game/NewGameManager.h"

namespace {

[[maybe_unused]] const bool consoleCommand = [] {
  engine::Console::addCommand(
      "pursuers", "N [dogs|flyers]", [](engine::Console& con, const std::vector<std::string>& a, std::string& error) {
        int n = 0;
        if (a.size() < 2 || !engine::FieldTraits<int>::parse(n, a[1]) || n < 1 || n > 10000) {
          error = "usage: pursuers N [dogs|flyers] (N from 1 to 10000)";
          return false;
        }
        const std::string kind = a.size() > 2 ? a[2] : "both";
        if (kind != "both" && kind != "dogs" && kind != "flyers") {
          error = "say dogs or flyers (or nothing for both)";
          return false;
        }
        EnemyPool* pool = EnemyPool::Live();
        BossMgr* boss = con.world().findObjectOfType<BossMgr>();
        if (!pool || !boss) {
          error = "no chase here: pursuers come with the Game scene";
          return false;
        }
        engine::Random& r = con.world().random();
        int released = 0;
        for (int i = 0; i < n; ++i) {
          const bool dog = kind == "dogs" || (kind == "both" && i % 2 == 0);
          engine::Node* e = pool->GetEnemy(dog ? EnemyType::RunE : EnemyType::FlyE, dog ? boss->DogEnemy.get() : boss->FlyEnemy.get());
          if (!e) continue;
          const float y = dog ? 0.0f : r.range(0.0f, 1.8f);
          e->transform().setPosition({r.range(26.0f, 36.0f), y, Enemy::kAttackZ + r.range(1.0f, 12.0f)});
          ++released;
        }
        con.print("pursuers: " + std::to_string(released) + " released");
        return true;
      });
  return true;
}();

}  // namespace
