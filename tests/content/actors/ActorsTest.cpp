// The actors' animation content: the names the game's code addresses, and the events the
// creatures' attacks raise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content/actors/Boss.h"
#include "content/actors/Dog.h"
#include "content/actors/EnemyHumanoid.h"
#include "content/actors/Flyer.h"
#include "content/actors/Humanoid.h"
#include "content/actors/HumanoidClips.h"
#include "engine/anim/AnimController.h"
#include "engine/anim/AnimOverrides.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

// Takes every event the actors raise and notes when.
class ActorEvents : public Component {
  BR_COMPONENT(ActorEvents)
 public:
  // One event received: the method's name and the world time at which it arrived.
  struct Call {
    std::string name;
    double time;
  };
  std::vector<Call> calls;
  float lastVolume = 0.0f;
  void note(const char* n) { calls.push_back({n, world().time().time}); }
  void AttackPlayer() { note("AttackPlayer"); }
  void AniAttackBack() { note("AniAttackBack"); }
  void AnimaAttackOver() { note("AnimaAttackOver"); }
  // The spelling is part of the match. AttakPlayer and AttackPlayer are two different events: the
  // dog raises the first, the boss and the flyer the second.
  void AttakJump() { note("AttakJump"); }
  void AttakPlayer() { note("AttakPlayer"); }
  void AttackFloor() { note("AttackFloor"); }
  void PutHide() { note("PutHide"); }
  void PlayStepSound(float v) {
    note("PlayStepSound");
    // Keeps the argument of the latest step, so a test can check that an event's number reaches
    // the method.
    lastVolume = v;
  }
  // Leaves the step sounds out, so footsteps do not disturb a comparison of attack sequences.
  // calls itself still holds them.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& c : calls)
      if (c.name != "PlayStepSound") out.push_back(c.name);
    return out;
  }
};
// Lists the methods under the names by which animation events address them. A new event needs a
// method in the class and an entry here, spelled the same way.
BR_DESCRIBE(ActorEvents) {
  d.method("AttackPlayer", &ActorEvents::AttackPlayer);
  d.method("AniAttackBack", &ActorEvents::AniAttackBack);
  d.method("AnimaAttackOver", &ActorEvents::AnimaAttackOver);
  d.method("AttakJump", &ActorEvents::AttakJump);
  d.method("AttakPlayer", &ActorEvents::AttakPlayer);
  d.method("AttackFloor", &ActorEvents::AttackFloor);
  d.method("PutHide", &ActorEvents::PutHide);
  d.method("PlayStepSound", &ActorEvents::PlayStepSound);
}

using Actors = testing_support::WorldTest;

TEST_F(Actors, TheCharacterGraphCarriesTheNamesTheCharacterCodeUses) {
  GraphRef g = content::characterGraph();
  struct Param {
    const char* name;
    ParamKind kind;
  };
  const Param params[] = {
      {"Horizontal", ParamKind::Float}, {"Vertical", ParamKind::Float}, {"Angle", ParamKind::Float},
      {"CameraAngle", ParamKind::Float}, {"FallingHeight", ParamKind::Float}, {"Speed Devider", ParamKind::Float},
      {"RunAnimationMultiplier", ParamKind::Float}, {"AimAnimationSpeed", ParamKind::Float},
      {"RightFoot", ParamKind::Float}, {"LeftFoot", ParamKind::Float}, {"Move", ParamKind::Bool},
      {"MoveButtonHasPressed", ParamKind::Bool}, {"PressMoveAxis", ParamKind::Bool}, {"Sprint", ParamKind::Bool},
      {"Crouch", ParamKind::Bool}, {"Jump", ParamKind::Bool}, {"OnFloor", ParamKind::Bool},
      {"OnFloorForward", ParamKind::Bool}, {"Forward", ParamKind::Bool}, {"ForwardRight", ParamKind::Bool},
      {"ForwardLeft", ParamKind::Bool}, {"Left", ParamKind::Bool}, {"Right", ParamKind::Bool},
      {"BackwardLeft", ParamKind::Bool}, {"BackwardRight", ParamKind::Bool}, {"Backward", ParamKind::Bool},
      {"Movement in All Directions", ParamKind::Bool}, {"Aim", ParamKind::Bool}, {"Attack", ParamKind::Bool},
      {"Pause", ParamKind::Bool}, {"HasWeaponTaken", ParamKind::Bool}, {"CanWalkWithWeapon", ParamKind::Bool},
      {"TPS", ParamKind::Bool}, {"FPS", ParamKind::Bool}, {"TDS", ParamKind::Bool}, {"TakeWeapon", ParamKind::Bool},
      {"Reload", ParamKind::Bool}, {"NoWeapons", ParamKind::Bool}, {"LaunchGrenade", ParamKind::Bool},
  };
  for (const Param& p : params) {
    int i = g->paramIndex(p.name);
    // Stops on a missing name, because the negative index would turn into a huge one when cast to
    // size_t on the next line.
    ASSERT_GE(i, 0) << p.name;
    EXPECT_EQ(g->params()[static_cast<size_t>(i)].kind, p.kind) << p.name;
  }
  EXPECT_EQ(g->layerIndex("Base Layer"), content::kBaseLayer);
  EXPECT_EQ(g->layerCount(), 4) << "layer 3 exists for the views to switch off";
  EXPECT_TRUE(g->layer(content::kBaseLayer).ikPass) << "feet IK";
  // Both upper body layers need the pass, since the view decides which of them carries the weight.
  EXPECT_TRUE(g->layer(content::kFpUpperLayer).ikPass && g->layer(content::kTpUpperLayer).ikPass) << "hands IK";
  for (const char* s : {"Main Idle", "Walk", "Walk_Forward", "Walk_Forward_Start", "Walk_Start_90_L", "Walk_Start_90_R",
                        "Run_Forward", "Run_Start", "Run_Start_90_L", "Run_Start_90_R", "Crouch_Walk_Forward",
                        "Crouch_Start_180_L", "Crouch_Start_90_L", "Crouch_Start_90_R", "Crouch_Start_180_R",
                        "Crouch_Start_Forward", "Crouch_Stop_L", "Crouch_Stop_R", "Crouch_Idle", "Crouch->Idle",
                        "Crouch_Aim_Idle", "Crouch_Aim_Turn_90_L", "Crouch_Aim_Turn_90_R", "Falling Loop",
                        "Start Falling", "Jumple_Idle", "Jump_Movemement_L", "Jump_Land_Hard", "Jump_Land_Walk Loop",
                        "Grenade_Throw", "Melee", "Crouch Melee"})
    EXPECT_GE(g->stateIndex(content::kBaseLayer, s), 0) << s;
  // The two upper layers offer the same six states, so they can be addressed alike in either view.
  for (int l : {content::kFpUpperLayer, content::kTpUpperLayer})
    for (const char* s : {"Idle", "Walk", "Run", "Attack", "Reload", "Take Weapon"})
      EXPECT_GE(g->stateIndex(l, s), 0) << s << " on layer " << l;
  EXPECT_GE(g->stateIndex(content::kWeaponDownLayer, "Idle"), 0);

  // The weapon code swaps clips by slot name. Setting a replacement and reading back the same
  // pointer shows that the graph knows the slot.
  AnimOverrides table(g);
  for (const char* slot : {"_WeaponIdle", "_WeaponWalk", "_WeaponRun", "_WeaponAttack", "_WeaponReload", "_TakeWeapon",
                           "_FullbodyMeleeAttack", "_FullbodyCrouchMeleeAttack", "_GrenadeFullBody",
                           "_GrenadeCrouchFullBody"}) {
    // A fresh clip for each slot, so a replacement stored under another slot cannot pass the
    // pointer comparison.
    auto clip = std::make_shared<AnimClip>("replacement", 1.0f, true);
    table.setReplacement(slot, clip);
    EXPECT_EQ(table.replacement(slot), clip) << slot;
  }
}

TEST_F(Actors, TheOpponentGraphCarriesTheNamesTheAiCodeUses) {
  GraphRef g = content::enemyHumanoidGraph();
  for (const char* b : {"Move", "Run", "Attack", "Aim", "Find", "Reload", "Melee", "Covers State", "AllSidesMovement",
                        "Grenade Reaction"})
    EXPECT_EQ(g->params()[static_cast<size_t>(std::max(0, g->paramIndex(b)))].kind, ParamKind::Bool) << b;
  for (const char* f : {"AngleToTarget", "DistanceToTarget", "Angle", "AttentionValue", "SpeedOffset", "Horizontal", "Vertical"})
    EXPECT_GE(g->paramIndex(f), 0) << f;
  // The index must be checked before the next line casts it and reads the parameter's kind.
  ASSERT_GE(g->paramIndex("Taking Damage"), 0);
  // A trigger, not a bool: the code fires it once per hit and does not have to switch it off.
  EXPECT_EQ(g->params()[static_cast<size_t>(g->paramIndex("Taking Damage"))].kind, ParamKind::Trigger);
  for (const char* s : {"Walk", "Run", "Covers Movement", "All-Sides Movement", "Idle", "Attack", "Find", "Damage Reaction",
                        "Grenades Reaction", "Start Jump", "Jump End", "Covers Idle State", "Covers Left Rotate",
                        "Covers Right Rotate", "Death Animation"})
    EXPECT_GE(g->stateIndex(0, s), 0) << s;
  // Layer 1 holds the opponent's hands, which attack and reload apart from the body on layer 0.
  for (const char* s : {"Attack", "Reload"}) EXPECT_GE(g->stateIndex(1, s), 0) << s;
  AnimOverrides table(g);
  for (const char* slot : {"_EnemyWalk", "_EnemyIdle", "_SpotRun", "_SpotWalk", "_EnemyAttackIdle", "_LeftRotation",
                           "_RightRotation", "_EnemyCrouchIdle", "_EnemyRun", "_EnemyDeath", "_EnemyGrenadeReaction",
                           "_EnemyHandsIdle", "_EnemyHandsAttack", "_EnemyHandsReload", "_EnemyAttack", "_EnemyFind",
                           "_EnemyDamage", "_EnemyMoveForward", "_EnemyMoveForwardLeft", "_EnemyMoveForwardRight",
                           "_EnemyMoveLeft", "_EnemyMoveRight", "_EnemyMoveBackwardLeft", "_EnemyMoveBackwardRight",
                           "_EnemyMoveBackward"}) {
    auto clip = std::make_shared<AnimClip>("replacement", 1.0f, true);
    table.setReplacement(slot, clip);
    EXPECT_EQ(table.replacement(slot), clip) << slot;
  }
  // A damage reaction interrupts and hands back to idle.
  Node* h = content::buildHumanoid(world, nullptr, {}, g);
  // This humanoid is built on the opponent's graph, not on the character's, so its walk state has
  // another name.
  auto* a = h->get<AnimController>();
  a->setBool("Move", true);
  frames(20);
  EXPECT_TRUE(a->currentState(0).isName("Walk"));
  // Move is still on, so the reaction has to break into the walk without waiting for the character
  // to stop.
  a->setTrigger("Taking Damage");
  frames(10);
  EXPECT_TRUE(a->currentState(0).isName("Damage Reaction"));
}

TEST_F(Actors, TheHumanoidWalksOnItsRootMotionAndSteps) {
  Node* h = content::buildHumanoid(world);
  auto* a = h->get<AnimController>();
  // Steps are raised as events on this object, so the recorder is added to the same node before
  // the walk begins.
  auto* ev = h->add<ActorEvents>();
  ASSERT_TRUE(a->isHuman());
  for (int b = 0; b < kBoneCount; ++b) EXPECT_NE(a->boneTransform(static_cast<Bone>(b)), nullptr) << boneName(static_cast<Bone>(b));
  a->setBool("Move", true);
  // The two start at the far ends of the range, so the first sample already replaces any that it
  // beats.
  float lowest = 1.0f, highest = 0.0f;
  for (int i = 0; i < 180; ++i) {
    frames(1);
    // Sampled on each frame, because a single reading would show the foot in one phase of the step
    // and miss the other.
    lowest = std::min(lowest, a->getFloat("RightFoot"));
    highest = std::max(highest, a->getFloat("RightFoot"));
  }
  EXPECT_TRUE(a->currentState(0).isName("Walk_Forward"));
  // Nothing here moves the node directly. The distance comes from the walk animation's root
  // motion.
  EXPECT_GT(h->transform().position().z, 2.5f) << "walked forward";
  EXPECT_NEAR(h->transform().position().x, 0.0f, 0.05f);
  EXPECT_LT(lowest, 0.1f) << "the foot lifts";
  EXPECT_GT(highest, 0.9f) << "and plants";
  EXPECT_GE(ev->calls.size(), 4u);
  // The volume is given in the clip's event and must arrive as the method's argument.
  EXPECT_FLOAT_EQ(ev->lastVolume, 0.5f);

  a->setBool("Move", false);
  frames(60);
  EXPECT_TRUE(a->currentState(0).isName("Main Idle"));
}

TEST_F(Actors, TheHumanoidStrafesCrouchesAndAimsByItsParameters) {
  Node* h = content::buildHumanoid(world);
  auto* a = h->get<AnimController>();
  // With root motion off the humanoid stays in place, and what is tested is the choice of state by
  // parameters.
  a->applyRootMotion = false;
  a->setBool("Movement in All Directions", true);
  a->setBool("Move", true);
  a->setFloat("Horizontal", 1.0f);
  frames(30);
  EXPECT_TRUE(a->currentState(0).isName("Walk"));
  a->setBool("Crouch", true);
  frames(40);
  EXPECT_TRUE(a->currentState(0).isName("Crouch_All_Directions"));
  // Movement in all directions stays on. Standing still then leads to the Walk state, not to Main
  // Idle as in the forward walk.
  a->setBool("Move", false);
  a->setBool("Crouch", false);
  frames(60);
  EXPECT_TRUE(a->currentState(0).isName("Walk"));
  a->setLayerWeight(content::kTpUpperLayer, 1.0f);
  a->setBool("Aim", true);
  frames(20);
  EXPECT_TRUE(a->currentState(content::kTpUpperLayer).isName("Aim"));
  // Reloading from wherever the upper body is.
  a->setBool("Reload", true);
  // Aim is still on, so the reload has to take over from aiming on the same layer.
  frames(15);
  EXPECT_TRUE(a->currentState(content::kTpUpperLayer).isName("Reload"));
}

// One creature's attack: the bool that starts it and two parallel lists. at[i] is the time after
// the start at which events[i] is due.
struct AttackCase {
  const char* name;
  const char* param;
  std::vector<std::string> events;
  std::vector<float> at;
};

TEST_F(Actors, CreatureAttacksRaiseTheirEventsInOrderOncePerAttack) {
  const AttackCase cases[] = {
      {"boss", "Attack", {"AttackPlayer", "AniAttackBack", "AnimaAttackOver"},
       {content::kBossStrikeTime, content::kBossPushOffTime, content::kBossRecoveredTime}},
      {"dog", "Atk", {"AttakJump", "AttakPlayer", "AttackFloor"},
       {content::kDogJumpTime, content::kDogBiteTime, content::kDogLandTime}},
      {"flyer", "Atk", {"AttackPlayer", "PutHide"}, {content::kFlyerStrikeTime, content::kFlyerHideTime}},
  };
  for (const AttackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the creature of the previous case, so it cannot add to this one.
    world.clear();
    // The names are compared as std::string because comparing two const char pointers would
    // compare addresses. The boss builder returns a set of parts, so its root node is picked out.
    Node* n = std::string(c.name) == "boss" ? content::buildBoss(world).root
              : std::string(c.name) == "dog" ? content::buildDog(world)
                                             : content::buildFlyer(world);
    auto* a = n->get<AnimController>();
    auto* ev = n->add<ActorEvents>();
    frames(10);
    EXPECT_TRUE(ev->calls.empty()) << "nothing before the attack";
    a->setBool(c.param, true);
    // The clock is read before the first frame with the flag on, so the due times count from the
    // moment the attack is asked for.
    double start = world.time().time;
    frames(1);
    // While the graph blends into the attack, Attack is still the next state and not the current
    // one, so either is accepted.
    ASSERT_TRUE(a->currentState(0).isName("Attack") || a->nextState(0).isName("Attack"));
    frames(150);
    // The flag stays on for the whole run, so an attack that started over within these frames
    // would add names and fail the comparison.
    EXPECT_EQ(ev->names(), c.events);
    // Both lengths bound the loop, so a missing event fails above without a read past the end.
    // calls is read by index with no filter, so the pairing holds only while a creature raises no
    // step sounds.
    for (size_t i = 0; i < c.at.size() && i < ev->calls.size(); ++i)
      EXPECT_NEAR(ev->calls[i].time - start, c.at[i], 0.04) << c.events[i];
  }
}

TEST_F(Actors, TheBossIsHugeAndHasTheBodyAndFaceItsCodeNeeds) {
  content::BossParts boss = content::buildBoss(world);
  ASSERT_NE(boss.body, nullptr);
  EXPECT_EQ(boss.body->name, "TrainBody");
  // The name must lead to this very node, since game code can look the body up by name.
  EXPECT_EQ(world.find("TrainBody"), boss.body);
  ASSERT_NE(boss.face, nullptr);
  // Compared as 32-bit colour, so whole numbers are matched and not floats.
  EXPECT_EQ(boss.face->sharedMaterial()->color().to32(), (Color32{108, 108, 108, 255}));
  EXPECT_GT(boss.head->transform().position().y, 5.0f) << "head above five metres";
  boss.anim->setBool("Death", true);
  frames(200);
  EXPECT_TRUE(boss.anim->currentState(0).isName("Death"));
  // Its head carries only looks: posed once the scene is looked at.
  world.settle();
  // The head starts above 5 and must end below 3.5, so the state's name alone is not enough: the
  // body has to come down.
  EXPECT_LT(boss.head->transform().position().y, 3.5f) << "down when dead";
}

TEST_F(Actors, APursuerFlinchesOnHitWithoutDroppingItsAttack) {
  Node* dog = content::buildDog(world);
  auto* a = dog->get<AnimController>();
  auto* ev = dog->add<ActorEvents>();
  a->setBool("Atk", true);
  // Lets the attack get under way first, so the hit lands in the middle of it.
  frames(8);
  a->setTrigger("hit");
  frames(2);
  int hitLayer = a->layerIndex("Hit");
  // Index 0 is the base layer. The flinch needs a layer of its own so that the attack below can
  // keep playing.
  ASSERT_GE(hitLayer, 1);
  EXPECT_TRUE(a->currentState(hitLayer).isName("Hit") || a->nextState(hitLayer).isName("Hit"));
  EXPECT_TRUE(a->currentState(0).isName("Attack"));
  frames(80);
  // The three events arrive once each and in order, although the hit came during the attack.
  EXPECT_EQ(ev->names(), (std::vector<std::string>{"AttakJump", "AttakPlayer", "AttackFloor"}));
  a->setBool("Dead", true);
  frames(30);
  EXPECT_TRUE(a->currentState(0).isName("Death"));
}

TEST_F(Actors, APooledFlyerComesBackFlyingWithItsParametersClear) {
  Node* tmpl = world.createTemplate("FlyEnemy");
  // The flyer is built into the template, and the test then works on a copy, as a pool would.
  content::buildFlyer(world, tmpl);
  Node* flyer = world.instantiate(*tmpl);
  auto* a = flyer->get<AnimController>();
  a->setBool("Atk", true);
  // Both flags are set, so the reset has something to clear. Death wins although the attack was
  // asked for as well.
  a->setBool("Dead", true);
  frames(30);
  EXPECT_TRUE(a->currentState(0).isName("Death"));
  flyer->setActive(false);
  // No frame runs between waking the flyer and the checks, so the graph must already be back at
  // its start state with its parameters cleared.
  flyer->setActive(true);
  EXPECT_TRUE(a->currentState(0).isName("Fly"));
  EXPECT_FALSE(a->getBool("Atk"));
  EXPECT_FALSE(a->getBool("Dead"));
  // The copy animates its own wings, not the template's.
  frames(5);
  world.settle();
  Transform* wing = flyer->transform().find("Body/LeftWing");
  // The path is looked up inside the copy. A null here would be dereferenced by the comparison
  // that follows.
  ASSERT_NE(wing, nullptr);
  // The copy's wing has moved on while the template's has not followed. Had they shared one
  // animated wing, the copy's would still be in the template's pose.
  EXPECT_NE(wing->localRotation(), tmpl->transform().find("Body/LeftWing")->localRotation());
}

}  // namespace

namespace {

// Runs the program itself with a script and judges it by its output, so it needs no test world. It
// covers the way from the boss's animation to the log.
TEST(DemoScene, TheBossAttacksAndItsEventsReachTheLog) {
  std::string dir = testing_support::makeTempDir("anim-demo");
  // Each line of the script is one command: open the scene, run 300 frames, print the boss's
  // animation state, then read the walker's step count.
  auto r = testing_support::runBossrun("scene Demo\nframes 300\nanim Boss\nget Walker DemoWalker steps\n", "--data-dir " + dir);
  // Removed before the checks, so a failed assertion that ends the test early does not leave the
  // directory behind.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  size_t strike = r.output.find("log: boss event AttackPlayer");
  size_t back = r.output.find("log: boss event AniAttackBack");
  size_t over = r.output.find("log: boss event AnimaAttackOver");
  // The three positions must be known to exist before they are compared. npos is the largest
  // value, so a missing last event would otherwise pass as the latest one.
  ASSERT_NE(strike, std::string::npos) << r.output;
  ASSERT_NE(back, std::string::npos) << r.output;
  ASSERT_NE(over, std::string::npos) << r.output;
  EXPECT_LT(strike, back);
  EXPECT_LT(back, over);
  EXPECT_NE(r.output.find("Boss layer 0 Base Layer"), std::string::npos) << r.output;
  // Finding nothing is the good result here: the printed count must not be zero.
  EXPECT_EQ(r.output.find("Walker DemoWalker steps = 0"), std::string::npos) << "the walker steps: " << r.output;
  // An event with no method to take it would show up as this message.
  EXPECT_EQ(r.output.find("has no receiver"), std::string::npos) << r.output;
}

}  // namespace
