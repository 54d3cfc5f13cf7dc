#include "game/BossMgr.h"

BR_DESCRIBE(BossMgr) {
  d.field("BossSpeed", &BossMgr::BossSpeed);
  d.field("Bosshealth", &BossMgr::Bosshealth);
  d.field("BossMaxHealth", &BossMgr::BossMaxHealth);
  d.field("CreatFly", &BossMgr::CreatFly);
  d.field("CreatDog", &BossMgr::CreatDog);
}
