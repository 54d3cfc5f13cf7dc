/*
 * Builds the one animation graph that humanoid AI opponents share: a base layer for locomotion,
 * cover and reactions, and an upper-body layer for handling the weapon. Most states play a renamed
 * copy of a shared humanoid clip, so that its slot can be overridden. Transitions read the
 * parameters declared first, and where several out of one state match, the one added first wins.
 * Some states, such as Start Jump and Death Animation, have no transition leading in and have to
 * be played by code.
 */
#include "content/actors/EnemyHumanoid.h"

#include <memory>

#include "content/actors/HumanoidClips.h"

namespace content {

using namespace engine;

namespace {

// A clip under a slot's name: the slot names are what override tables look clips up by.
ClipRef slot(const ClipRef& clip, const char* name) {
  // Copied before renaming, because the source clips are shared with the character's graph and one
  // source can fill several slots: k.idle serves both _EnemyIdle and _EnemyFind.
  auto c = std::make_shared<AnimClip>(*clip);
  c->name = name;
  return c;
}

std::shared_ptr<AnimGraph> makeGraph() {
  const HumanoidClips& k = humanoidClips();
  auto g = std::make_shared<AnimGraph>("Enemy");
  for (const char* b : {"Move", "Run", "Attack", "Aim", "Find", "Reload", "Melee", "Covers State", "AllSidesMovement",
                        "Grenade Reaction"})
    g->addBool(b);
  for (const char* f : {"AngleToTarget", "DistanceToTarget", "Angle", "AttentionValue", "Horizontal", "Vertical"})
    g->addFloat(f);
  // A factor on the speed of the moving states below, so it starts at 1; at 0 they would stand
  // still.
  g->addFloat("SpeedOffset", 1.0f);
  g->addTrigger("Taking Damage");
  g->addFloat("RightFoot", 1.0f);
  g->addFloat("LeftFoot", 1.0f);

  const int L = g->addLayer("Base Layer", 1.0f, {}, true);
  // Masked from Spine, so the hands can reload or fire while the base layer keeps the legs
  // walking.
  const int U = g->addLayer("Upper Body", 1.0f, {"Spine"}, true);

  g->addState(L, "Idle", slot(k.idle, "_EnemyIdle"));
  g->addState(L, "Walk", slot(k.walk[0], "_EnemyWalk"));
  g->addState(L, "Run", slot(k.run[0], "_EnemyRun"));
  g->addState(L, "Spot Walk", slot(k.walkStart90L, "_SpotWalk"));
  g->addState(L, "Spot Run", slot(k.runStart90L, "_SpotRun"));
  g->addState(L, "Attack Idle", slot(k.crouchAimIdle, "_EnemyAttackIdle"));
  g->addState(L, "Attack", slot(k.punchRight, "_EnemyAttack"));
  g->addState(L, "Find", slot(k.idle, "_EnemyFind"));
  g->addState(L, "Damage Reaction", slot(k.landHard, "_EnemyDamage"));
  g->addState(L, "Grenades Reaction", slot(k.crouchIdle, "_EnemyGrenadeReaction"));
  g->addState(L, "Covers Idle State", slot(k.crouchIdle, "_EnemyCrouchIdle"));
  g->addState(L, "Covers Left Rotate", slot(k.crouchAimTurn90L, "_LeftRotation"));
  g->addState(L, "Covers Right Rotate", slot(k.crouchAimTurn90R, "_RightRotation"));
  g->addState(L, "Covers Movement", k.crouchWalk[0]);
  // Clockwise from forward. The loop below pairs entry i with walk clip i and direction i, so the
  // order has to follow MoveDir.
  static const char* const kMoveSlots[] = {"_EnemyMoveForward",      "_EnemyMoveForwardRight", "_EnemyMoveRight",
                                           "_EnemyMoveBackwardRight", "_EnemyMoveBackward",     "_EnemyMoveBackwardLeft",
                                           "_EnemyMoveLeft",          "_EnemyMoveForwardLeft"};
  // Idle sits at the centre, so Horizontal and Vertical at 0 give a standing pose.
  std::vector<std::pair<ClipRef, Vector2>> sides{{k.idle, {0, 0}}};
  for (int i = 0; i < kMoveDirCount; ++i)
    sides.emplace_back(slot(k.walk[static_cast<size_t>(i)], kMoveSlots[i]), moveDirVector(static_cast<MoveDir>(i)));
  g->addBlend2D(L, "All-Sides Movement", "Horizontal", "Vertical", sides);
  g->addState(L, "Start Jump", k.jumpMoving);
  g->addState(L, "Jump End", k.landWalk);
  g->addState(L, "Death Animation", slot(k.death, "_EnemyDeath"));
  for (const char* s : {"Walk", "Run", "Covers Movement", "All-Sides Movement", "Spot Walk", "Spot Run"})
    g->setStateSpeed(L, s, 1.0f, "SpeedOffset");

  // Reactions interrupt whatever the legs do; death is played by the opponent's code.
  g->addAnyTransition(L, "Damage Reaction").when("Taking Damage").duration(0.1f).toSelf();
  // A new hit restarts the reaction through toSelf, so this exit counts from the latest hit.
  g->addTransition(L, "Damage Reaction", "Idle").exitTime(0.9f).duration(0.15f);
  // A bool and not a trigger: the reaction lasts for as long as it stays set.
  g->addAnyTransition(L, "Grenades Reaction").when("Grenade Reaction").duration(0.2f);
  g->addTransition(L, "Grenades Reaction", "Idle").whenNot("Grenade Reaction").duration(0.2f);

  g->addTransition(L, "Idle", "Attack").when("Attack").duration(0.1f);
  g->addTransition(L, "Attack Idle", "Attack").when("Attack").duration(0.1f);
  g->addTransition(L, "Attack", "Idle").whenNot("Attack").duration(0.15f);
  g->addTransition(L, "Idle", "Find").when("Find").duration(0.2f);
  g->addTransition(L, "Find", "Idle").whenNot("Find").duration(0.2f);
  g->addTransition(L, "Jump End", "Idle").exitTime(0.9f).duration(0.1f);

  for (const char* s : {"Idle", "Walk", "Run", "Attack Idle"}) {
    // Added before the plain Walk and Run transitions, so with Move and Covers State both set the
    // cover walk is chosen. The next line excludes Covers State, so cover wins over all-sides
    // movement too.
    g->addTransition(L, s, "Covers Movement").when("Move").when("Covers State").duration(0.2f);
    g->addTransition(L, s, "All-Sides Movement").when("AllSidesMovement").whenNot("Covers State").duration(0.2f);
  }
  g->addTransition(L, "All-Sides Movement", "Idle").whenNot("AllSidesMovement").duration(0.2f);
  // Run goes before Walk because Move alone satisfies Walk: with Move and Run both set, the other
  // order would start a walk first.
  g->addTransition(L, "Idle", "Run").when("Move").when("Run").duration(0.2f);
  g->addTransition(L, "Idle", "Walk").when("Move").duration(0.2f);
  g->addTransition(L, "Attack Idle", "Run").when("Move").when("Run").duration(0.2f);
  g->addTransition(L, "Attack Idle", "Walk").when("Move").duration(0.2f);
  g->addTransition(L, "Idle", "Attack Idle").when("Aim").duration(0.2f);
  g->addTransition(L, "Attack Idle", "Idle").whenNot("Aim").duration(0.2f);
  g->addTransition(L, "Walk", "Run").when("Run").duration(0.2f);
  g->addTransition(L, "Run", "Walk").whenNot("Run").duration(0.2f);
  // Turning on the spot when the path bends sharply.
  for (const char* s : {"Walk", "Run"}) {
    // s is a plain char pointer, so the view is needed to compare text and not addresses.
    const char* spot = std::string_view(s) == "Walk" ? "Spot Walk" : "Spot Run";
    // Either way past 60 degrees counts as sharp: 75 matches this line, -75 the next, and exactly
    // 60 neither.
    g->addTransition(L, s, spot).when("AngleToTarget", Cond::Greater, 60).duration(0.15f);
    g->addTransition(L, s, spot).when("AngleToTarget", Cond::Less, -60).duration(0.15f);
    g->addTransition(L, spot, s).exitTime(0.9f).duration(0.15f);
    // The spot turns have no such exit, so a stop in mid-turn plays the turn to 90 percent and
    // then passes through Walk or Run to Idle.
    g->addTransition(L, s, "Idle").whenNot("Move").duration(0.2f);
  }
  g->addTransition(L, "Covers Movement", "Covers Idle State").whenNot("Move").duration(0.2f);
  g->addTransition(L, "Covers Idle State", "Covers Movement").when("Move").duration(0.2f);
  g->addTransition(L, "Covers Idle State", "Idle").whenNot("Covers State").duration(0.2f);
  g->addTransition(L, "Covers Movement", "Walk").whenNot("Covers State").duration(0.2f);
  // The turn ends by time and not by angle; if Angle is still beyond 60 back in Covers Idle State,
  // another turn follows.
  g->addTransition(L, "Covers Idle State", "Covers Left Rotate").when("Angle", Cond::Less, -60).duration(0.1f);
  g->addTransition(L, "Covers Idle State", "Covers Right Rotate").when("Angle", Cond::Greater, 60).duration(0.1f);
  for (const char* s : {"Covers Left Rotate", "Covers Right Rotate"})
    g->addTransition(L, s, "Covers Idle State").exitTime(0.9f).duration(0.1f);

  g->addState(U, "Idle", slot(k.rifleIdle, "_EnemyHandsIdle"));
  g->addState(U, "Attack", slot(k.rifleAttack, "_EnemyHandsAttack"));
  g->addState(U, "Reload", slot(k.rifleReload, "_EnemyHandsReload"));
  // No transition leads into this Attack: code plays it, and it returns to Idle by itself at 95
  // percent.
  g->addTransition(U, "Attack", "Idle").exitTime(0.95f).duration(0.05f);
  g->addAnyTransition(U, "Reload").when("Reload").duration(0.15f);
  // Both conditions have to hold, so clearing Reload early does not cut the hands off in the
  // middle of the movement.
  g->addTransition(U, "Reload", "Idle").whenNot("Reload").exitTime(0.95f).duration(0.15f);
  return g;
}

}  // namespace

GraphRef enemyHumanoidGraph() {
  static const GraphRef graph = makeGraph();
  return graph;
}

}  // namespace content
