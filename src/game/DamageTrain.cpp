/*
 * Forwards a hit's damage unchanged to the linked boss, or warns once per scene when none is
 * linked.
 */
#include "game/DamageTrain.h"

#include "game/ChaseLinks.h"

BR_DESCRIBE(DamageTrain) {
  d.field("bossM", &DamageTrain::bossM);
  d.method("BodyDamage", &DamageTrain::BodyDamage);
}

void DamageTrain::BodyDamage(int i) {
  if (bossM)
    bossM->AppDamage(i);
  else
    WarnOncePerScene(world(), "DamageTrain.bossM", "<color=red>Missing component</color> [BossMgr] on " + name() + "; hits do nothing.");
}
