/*
 * Builds the character's animation graph and the humanoid bodies that play it or another graph.
 * The graph has a base layer for the whole body and three layers masked from the spine up. Its
 * order of calls matters: layers are addressed by index constants, so they have to be added in
 * that order, and where several transitions out of a state match, the one added first wins.
 * buildHumanoid makes the skeleton from named bones, hangs simple shapes on it and then adds the
 * animator, which finds the bones by those names.
 */
#include "content/actors/Humanoid.h"

#include <initializer_list>

#include "content/actors/BodyParts.h"
#include "content/actors/HumanoidClips.h"
#include "engine/anim/AnimController.h"
#include "engine/anim/Bones.h"

namespace content {

using namespace engine;

namespace {

// Both speeds of a state that follows "Speed Devider", the character's locomotion scale.
void locomotionSpeed(AnimGraph& g, std::initializer_list<const char*> states) {
  // The speed is 1 times the parameter, so one value paces the whole list. The states are looked
  // up by name and have to be added before this runs.
  for (const char* s : states) g.setStateSpeed(kBaseLayer, s, 1.0f, "Speed Devider");
}

std::shared_ptr<AnimGraph> makeCharacterGraph() {
  const HumanoidClips& k = humanoidClips();
  auto g = std::make_shared<AnimGraph>("Character");

  // ---- parameters ----
  for (const char* f : {"Horizontal", "Vertical", "Angle", "CameraAngle", "FallingHeight"}) g->addFloat(f);
  // These three scale the speed of states, so they start at 1; at 0 those states would stand still
  // until code set them.
  for (const char* f : {"Speed Devider", "RunAnimationMultiplier", "AimAnimationSpeed"}) g->addFloat(f, 1.0f);
  // Played by the clips' foot curves; the feet IK reads them as rotation weights.
  g->addFloat("RightFoot", 1.0f);
  g->addFloat("LeftFoot", 1.0f);
  for (const char* b : {"Move", "MoveButtonHasPressed", "PressMoveAxis", "Sprint", "Crouch", "Jump", "Forward",
                        "ForwardRight", "ForwardLeft", "Left", "Right", "BackwardLeft", "BackwardRight", "Backward",
                        "Movement in All Directions", "Aim", "Attack", "Pause", "HasWeaponTaken", "CanWalkWithWeapon",
                        "TPS", "FPS", "TDS", "TakeWeapon", "Reload", "NoWeapons", "LaunchGrenade"})
    g->addBool(b);
  // The character starts on the ground, before its first ground test.
  g->addBool("OnFloor", true);
  g->addBool("OnFloorForward", true);

  // ---- layers ----
  g->addLayer("Base Layer", 1.0f, {}, true);
  // The three upper layers start at weight 0 and stay invisible until code raises them. Their
  // order has to match kFpUpperLayer, kTpUpperLayer and kWeaponDownLayer, which are used as
  // indices below.
  g->addLayer("FP Upper Body", 0.0f, {"Spine"}, true);
  g->addLayer("TP Upper Body", 0.0f, {"Spine"}, true);
  g->addLayer("Weapon Down", 0.0f, {"Spine"}, false);

  // ---- base layer states ----
  const int L = kBaseLayer;
  g->addState(L, "Main Idle", k.idle);
  g->addState(L, "Walk_Forward_Start", k.walkStart);
  g->addState(L, "Walk_Forward", k.walk[0]);
  g->addState(L, "Walk_Start_90_L", k.walkStart90L);
  g->addState(L, "Walk_Start_90_R", k.walkStart90R);
  g->addState(L, "Run_Start", k.runStart);
  g->addState(L, "Run_Forward", k.run[0]);
  g->addState(L, "Run_Start_90_L", k.runStart90L);
  g->addState(L, "Run_Start_90_R", k.runStart90R);
  // Each blend has a still pose at the centre, so small values of Horizontal and Vertical lean
  // towards standing. The crouched one uses the aiming idle there.
  std::vector<std::pair<ClipRef, Vector2>> walk{{k.idle, {0, 0}}}, run{{k.idle, {0, 0}}}, crouch{{k.crouchAimIdle, {0, 0}}};
  for (int i = 0; i < kMoveDirCount; ++i) {
    // The three blends share this vector, so switching between Walk and Run keeps the direction of
    // movement.
    Vector2 d = moveDirVector(static_cast<MoveDir>(i));
    walk.emplace_back(k.walk[static_cast<size_t>(i)], d);
    run.emplace_back(k.run[static_cast<size_t>(i)], d);
    crouch.emplace_back(k.crouchWalk[static_cast<size_t>(i)], d);
  }
  // Strafing, first person and aiming move on "Horizontal" and "Vertical".
  g->addBlend2D(L, "Walk", "Horizontal", "Vertical", walk);
  g->addBlend2D(L, "Run", "Horizontal", "Vertical", run);
  g->addState(L, "Idle->Crouch", k.idleToCrouch);
  g->addState(L, "Crouch_Idle", k.crouchIdle);
  g->addState(L, "Crouch->Idle", k.crouchToIdle);
  g->addState(L, "Crouch_Aim_Idle", k.crouchAimIdle);
  g->addState(L, "Crouch_Aim_Turn_90_L", k.crouchAimTurn90L);
  g->addState(L, "Crouch_Aim_Turn_90_R", k.crouchAimTurn90R);
  g->addState(L, "Crouch_Start_Forward", k.crouchStartForward);
  g->addState(L, "Crouch_Start_90_L", k.crouchStart90L);
  g->addState(L, "Crouch_Start_90_R", k.crouchStart90R);
  g->addState(L, "Crouch_Start_180_L", k.crouchStart180L);
  g->addState(L, "Crouch_Start_180_R", k.crouchStart180R);
  g->addState(L, "Crouch_Walk_Forward", k.crouchWalk[0]);
  g->addState(L, "Crouch_Stop_L", k.crouchStopL);
  g->addState(L, "Crouch_Stop_R", k.crouchStopR);
  g->addBlend2D(L, "Crouch_All_Directions", "Horizontal", "Vertical", crouch);
  g->addState(L, "Jumple_Idle", k.jumpIdle);
  g->addState(L, "Jump_Movemement_L", k.jumpMoving);
  g->addState(L, "Start Falling", k.startFalling);
  g->addState(L, "Falling Loop", k.fallingLoop);
  g->addState(L, "Jump_Land_Hard", k.landHard);
  g->addState(L, "Jump_Land_Walk Loop", k.landWalk);
  g->addState(L, "Melee", k.fullbodyMelee);
  g->addState(L, "Crouch Melee", k.fullbodyCrouchMelee);
  g->addState(L, "Grenade_Throw", k.grenadeFullBody);
  g->addState(L, "Crouch_Grenade_Throw", k.grenadeCrouchFullBody);
  // No transition leads in or out: code plays it, and the body stays down until code plays
  // something else.
  g->addState(L, "Death", k.death);
  locomotionSpeed(*g, {"Walk_Forward_Start", "Walk_Forward", "Walk_Start_90_L", "Walk_Start_90_R", "Run_Start",
                       "Run_Forward", "Run_Start_90_L", "Run_Start_90_R", "Walk", "Run", "Crouch_Walk_Forward",
                       "Crouch_All_Directions"});

  // ---- base layer transitions ----
  // Jumps and falls first: they win over the locomotion below.
  for (const char* s : {"Main Idle", "Walk_Forward", "Run_Forward", "Walk", "Run", "Walk_Forward_Start", "Run_Start",
                        "Walk_Start_90_L", "Walk_Start_90_R", "Run_Start_90_L", "Run_Start_90_R"}) {
    // The moving jump comes first because the next line asks for Jump alone: in the other order a
    // running character would get the standing jump.
    g->addTransition(L, s, "Jump_Movemement_L").when("Jump").when("Move").duration(0.1f);
    g->addTransition(L, s, "Jumple_Idle").when("Jump").duration(0.1f);
    // Off the ground without Jump means a drop, such as over an edge. This is also why OnFloor
    // starts true: otherwise an idle character would begin by falling.
    g->addTransition(L, s, "Start Falling").whenNot("OnFloor").whenNot("Jump").duration(0.2f);
  }
  for (const char* s : {"Jumple_Idle", "Jump_Movemement_L"}) {
    // Landing asks for Jump to be cleared and 30 percent of the clip to have played, so the ground
    // still touched at take-off is not mistaken for a landing.
    g->addTransition(L, s, "Jump_Land_Walk Loop").whenNot("Jump").when("OnFloor").when("Move").exitTime(0.3f).duration(0.1f);
    g->addTransition(L, s, "Jump_Land_Hard").whenNot("Jump").when("OnFloor").exitTime(0.3f).duration(0.1f);
    // A jump that has not landed by 95 percent of its clip goes on as a fall, and Falling Loop
    // then holds until OnFloor.
    g->addTransition(L, s, "Falling Loop").exitTime(0.95f).duration(0.1f);
  }
  g->addTransition(L, "Start Falling", "Falling Loop").exitTime(0.9f).duration(0.1f);
  // A drop that ends this early goes straight back to idle, with no landing clip.
  g->addTransition(L, "Start Falling", "Main Idle").when("OnFloor").duration(0.2f);
  // With Move set, the landing that walks on is tried before the hard one, which would match as
  // well.
  g->addTransition(L, "Falling Loop", "Jump_Land_Walk Loop").when("OnFloor").when("Move").duration(0.1f);
  g->addTransition(L, "Falling Loop", "Jump_Land_Hard").when("OnFloor").duration(0.1f);
  g->addTransition(L, "Jump_Land_Hard", "Main Idle").exitTime(0.9f).duration(0.15f);
  g->addTransition(L, "Jump_Land_Walk Loop", "Walk_Forward").exitTime(0.8f).duration(0.15f);

  // Standing and turning into a walk or run, when neither strafing, aiming nor in first person.
  auto freeMove = [](TransitionBuilder t) {
    // Adds four shared conditions to those the transition already has, and all of them have to
    // hold. It returns the builder so that the duration can still be chained on.
    return t.whenNot("Movement in All Directions").whenNot("Aim").whenNot("FPS").whenNot("Crouch");
  };
  // From the most demanding to the least. With Move and Sprint, an Angle of -90 takes
  // Run_Start_90_L and one of 30 falls through to Run_Start; without Sprint, 30 ends at
  // Walk_Forward_Start. Put first, that last transition would match every case and hide the rest.
  freeMove(g->addTransition(L, "Main Idle", "Run_Start_90_L").when("Move").when("Sprint").when("Angle", Cond::Less, -60)).duration(0.15f);
  freeMove(g->addTransition(L, "Main Idle", "Run_Start_90_R").when("Move").when("Sprint").when("Angle", Cond::Greater, 60)).duration(0.15f);
  freeMove(g->addTransition(L, "Main Idle", "Run_Start").when("Move").when("Sprint")).duration(0.15f);
  freeMove(g->addTransition(L, "Main Idle", "Walk_Start_90_L").when("Move").when("Angle", Cond::Less, -60)).duration(0.15f);
  freeMove(g->addTransition(L, "Main Idle", "Walk_Start_90_R").when("Move").when("Angle", Cond::Greater, 60)).duration(0.15f);
  freeMove(g->addTransition(L, "Main Idle", "Walk_Forward_Start").when("Move")).duration(0.15f);
  for (const char* s : {"Walk_Forward_Start", "Walk_Start_90_L", "Walk_Start_90_R"}) {
    g->addTransition(L, s, "Walk_Forward").exitTime(0.85f).duration(0.15f);
    // There is no exit time here, so letting go of Move breaks off the start at once instead of
    // playing it out.
    g->addTransition(L, s, "Main Idle").whenNot("Move").duration(0.2f);
  }
  for (const char* s : {"Run_Start", "Run_Start_90_L", "Run_Start_90_R"}) {
    g->addTransition(L, s, "Run_Forward").exitTime(0.85f).duration(0.15f);
    g->addTransition(L, s, "Main Idle").whenNot("Move").duration(0.2f);
  }
  g->addTransition(L, "Walk_Forward", "Run_Forward").when("Sprint").duration(0.25f);
  g->addTransition(L, "Run_Forward", "Walk_Forward").whenNot("Sprint").duration(0.25f);
  for (const char* s : {"Walk_Forward", "Run_Forward"}) g->addTransition(L, s, "Main Idle").whenNot("Move").duration(0.25f);

  // Strafing locomotion whenever one of its reasons holds.
  for (const char* s : {"Main Idle", "Walk_Forward", "Run_Forward"})
    for (const char* why : {"Movement in All Directions", "Aim", "FPS"})
      g->addTransition(L, s, "Walk").when(why).whenNot("Crouch").duration(0.2f);
  // Conditions on one transition are joined by "and". The loop above makes a transition for each
  // reason, so one reason is enough to enter Walk, while here the three have to be gone before it
  // is left.
  g->addTransition(L, "Walk", "Main Idle").whenNot("Movement in All Directions").whenNot("Aim").whenNot("FPS").duration(0.2f);
  g->addTransition(L, "Walk", "Run").when("Move").when("Sprint").duration(0.2f);
  // Two transitions and not one with both conditions, because releasing either Sprint or Move is
  // enough to end the run.
  g->addTransition(L, "Run", "Walk").whenNot("Sprint").duration(0.2f);
  g->addTransition(L, "Run", "Walk").whenNot("Move").duration(0.2f);

  // Crouching.
  for (const char* s : {"Main Idle", "Walk_Forward", "Run_Forward", "Walk", "Run"})
    g->addTransition(L, s, "Idle->Crouch").when("Crouch").duration(0.15f);
  // This is the one way out of Idle->Crouch, so the move down is played to 90 percent even if
  // Crouch is released meanwhile; Crouch_Idle then sends the body up again.
  g->addTransition(L, "Idle->Crouch", "Crouch_Idle").exitTime(0.9f).duration(0.1f);
  // The crouched start, stop and turn states are not listed, so they first have to pass into one
  // of these four before the character can stand up.
  for (const char* s : {"Crouch_Idle", "Crouch_Aim_Idle", "Crouch_Walk_Forward", "Crouch_All_Directions"})
    g->addTransition(L, s, "Crouch->Idle").whenNot("Crouch").duration(0.15f);
  g->addTransition(L, "Crouch->Idle", "Main Idle").exitTime(0.9f).duration(0.1f);
  g->addTransition(L, "Crouch_Idle", "Crouch_Aim_Idle").when("Aim").duration(0.2f);
  g->addTransition(L, "Crouch_Aim_Idle", "Crouch_Idle").whenNot("Aim").duration(0.2f);
  // Tried before the start clips below, so moving in all directions goes straight into the blend
  // and a plain crouched walk plays its start first.
  g->addTransition(L, "Crouch_Idle", "Crouch_All_Directions").when("Move").when("Movement in All Directions").duration(0.2f);
  g->addTransition(L, "Crouch_Aim_Idle", "Crouch_All_Directions").when("Move").duration(0.2f);
  // The aimed idle is tested first because the next line matches with or without Aim.
  g->addTransition(L, "Crouch_All_Directions", "Crouch_Aim_Idle").whenNot("Move").when("Aim").duration(0.2f);
  g->addTransition(L, "Crouch_All_Directions", "Crouch_Idle").whenNot("Move").duration(0.2f);
  // An aiming body turns by CameraAngle and not by Angle. The turn ends by time, so if the angle
  // is still beyond 60 afterwards, Crouch_Aim_Idle starts another one.
  g->addTransition(L, "Crouch_Aim_Idle", "Crouch_Aim_Turn_90_L").when("CameraAngle", Cond::Less, -60).duration(0.1f);
  g->addTransition(L, "Crouch_Aim_Idle", "Crouch_Aim_Turn_90_R").when("CameraAngle", Cond::Greater, 60).duration(0.1f);
  for (const char* s : {"Crouch_Aim_Turn_90_L", "Crouch_Aim_Turn_90_R"})
    g->addTransition(L, s, "Crouch_Aim_Idle").exitTime(0.9f).duration(0.1f);
  // The half turns go first because an angle beyond 135 also passes the test for 45: at -150 the
  // other order would pick Crouch_Start_90_L. At 30 none of the four match and
  // Crouch_Start_Forward is taken.
  g->addTransition(L, "Crouch_Idle", "Crouch_Start_180_L").when("Move").when("Angle", Cond::Less, -135).duration(0.1f);
  g->addTransition(L, "Crouch_Idle", "Crouch_Start_180_R").when("Move").when("Angle", Cond::Greater, 135).duration(0.1f);
  g->addTransition(L, "Crouch_Idle", "Crouch_Start_90_L").when("Move").when("Angle", Cond::Less, -45).duration(0.1f);
  g->addTransition(L, "Crouch_Idle", "Crouch_Start_90_R").when("Move").when("Angle", Cond::Greater, 45).duration(0.1f);
  g->addTransition(L, "Crouch_Idle", "Crouch_Start_Forward").when("Move").duration(0.1f);
  for (const char* s : {"Crouch_Start_Forward", "Crouch_Start_90_L", "Crouch_Start_90_R", "Crouch_Start_180_L", "Crouch_Start_180_R"}) {
    g->addTransition(L, s, "Crouch_Walk_Forward").exitTime(0.85f).duration(0.15f);
    // A stop during the start goes to Crouch_Idle directly, without the stop clips, which belong
    // to the full walk.
    g->addTransition(L, s, "Crouch_Idle").whenNot("Move").duration(0.2f);
  }
  // Stop on whichever foot comes down next.
  g->addTransition(L, "Crouch_Walk_Forward", "Crouch_Stop_L").whenNot("Move").exitTime(0.0f).duration(0.1f);
  // The two exits lie half a cycle apart: Move released at 0.3 reaches 0.5 first and takes
  // Crouch_Stop_R, while at 0.7 the loop comes round to 0 first and takes Crouch_Stop_L.
  g->addTransition(L, "Crouch_Walk_Forward", "Crouch_Stop_R").whenNot("Move").exitTime(0.5f).duration(0.1f);
  for (const char* s : {"Crouch_Stop_L", "Crouch_Stop_R"}) g->addTransition(L, s, "Crouch_Idle").exitTime(0.9f).duration(0.1f);

  // Whole-body actions started by the weapons: back to the stance they came from.
  g->addTransition(L, "Melee", "Main Idle").exitTime(0.95f).duration(0.1f);
  // The stance is not remembered anywhere: the crouched actions are separate states, so whoever
  // plays one has to choose the state that fits the stance.
  g->addTransition(L, "Crouch Melee", "Crouch_Idle").exitTime(0.95f).duration(0.1f);
  g->addTransition(L, "Grenade_Throw", "Main Idle").exitTime(0.95f).duration(0.15f);
  g->addTransition(L, "Crouch_Grenade_Throw", "Crouch_Idle").exitTime(0.95f).duration(0.15f);

  // ---- the upper-body layers: the same states on both, so the views can swap layers ----
  for (int U : {kFpUpperLayer, kTpUpperLayer}) {
    g->addState(U, "Idle", k.weaponIdle);
    g->addState(U, "Walk", k.weaponWalk);
    g->addState(U, "Run", k.weaponRun);
    g->addState(U, "Attack", k.weaponAttack);
    g->addState(U, "Reload", k.weaponReload);
    g->addState(U, "Take Weapon", k.takeWeapon);
    // On kFpUpperLayer there is no Aim state: aiming is shown by Idle, whose speed follows
    // AimAnimationSpeed.
    if (U == kTpUpperLayer) g->addState(U, "Aim", k.aim);
    g->setStateSpeed(U, "Run", 1.0f, "RunAnimationMultiplier");
    if (U == kFpUpperLayer) g->setStateSpeed(U, "Idle", 1.0f, "AimAnimationSpeed");
    // Aim keeps the hands out of Walk and Run: entering them needs it clear, and setting it sends
    // both back to Idle, from where kTpUpperLayer goes on to Aim.
    g->addTransition(U, "Idle", "Run").when("Move").when("Sprint").whenNot("Aim").duration(0.2f);
    g->addTransition(U, "Idle", "Walk").when("Move").whenNot("Aim").duration(0.2f);
    g->addTransition(U, "Walk", "Run").when("Sprint").whenNot("Aim").duration(0.2f);
    g->addTransition(U, "Walk", "Idle").whenNot("Move").duration(0.2f);
    g->addTransition(U, "Walk", "Idle").when("Aim").duration(0.15f);
    g->addTransition(U, "Run", "Walk").whenNot("Sprint").when("Move").duration(0.2f);
    g->addTransition(U, "Run", "Idle").whenNot("Move").duration(0.2f);
    g->addTransition(U, "Run", "Idle").when("Aim").duration(0.15f);
    // Works from any state of the layer, so a reload cuts into an attack or a weapon change. It
    // lasts until the bool is cleared, whatever the length of the clip.
    g->addAnyTransition(U, "Reload").when("Reload").duration(0.15f);
    g->addTransition(U, "Reload", "Idle").whenNot("Reload").duration(0.2f);
    // No transition leads into Attack or Take Weapon, so code plays them. Attack needs its bool
    // set for as long as it should last, or it falls back to Idle at once; Take Weapon ends by
    // itself at 95 percent.
    g->addTransition(U, "Attack", "Idle").whenNot("Attack").duration(0.1f);
    g->addTransition(U, "Take Weapon", "Idle").exitTime(0.95f).duration(0.1f);
    if (U == kTpUpperLayer) {
      g->addTransition(U, "Idle", "Aim").when("Aim").duration(0.15f);
      g->addTransition(U, "Aim", "Idle").whenNot("Aim").duration(0.15f);
    }
  }
  // A single state with no transitions: the layer's weight alone decides how far the lowered
  // weapon pose shows.
  g->addState(kWeaponDownLayer, "Idle", k.weaponLowered);
  return g;
}

}  // namespace

GraphRef characterGraph() {
  // Built on the first call and kept, so the bodies that use it share one graph.
  static const GraphRef graph = makeCharacterGraph();
  return graph;
}

Node* buildHumanoid(World& w, Node* into, const HumanoidLook& look, GraphRef graph) {
  // Waking waits for the end of this scope, when the skeleton is complete and the animator has its
  // rig and graph.
  World::BuildScope scope(w);
  Node* root = into ? into : w.createNode("Character");
  // The names come from boneName because mapRigByName has to recognise the bones by them later.
  auto bone = [&](Bone b, Node* p, Vector3 local) { return addBone(w, p, std::string(boneName(b)), local); };
  auto skin = paint(look.skin), shirt = paint(look.shirt), trousers = paint(look.trousers), boots = paint(look.boots),
       hair = paint(look.hair);

  // Positions are local to the parent and add up along the chain: the head joint is 0.10 + 0.14 +
  // 0.14 + 0.16 + 0.09 = 0.63 above the hips.
  Node* hips = bone(Bone::Hips, root, {0, kHipsHeight, 0});
  Node* spine = bone(Bone::Spine, hips, {0, 0.10f, 0});
  Node* chest = bone(Bone::Chest, spine, {0, 0.14f, 0});
  Node* upperChest = bone(Bone::UpperChest, chest, {0, 0.14f, 0});
  Node* neck = bone(Bone::Neck, upperChest, {0, 0.16f, 0});
  Node* head = bone(Bone::Head, neck, {0, 0.09f, 0});
  addBlock(w, hips, {0, 0.0f, 0}, {0.32f, 0.16f, 0.2f}, trousers);
  // A limb ends at the offset of the next joint, here the chest's 0.14, so the two numbers have to
  // change together. The arms and legs below follow the same rule.
  addLimb(w, spine, {0, 0.14f, 0}, 0.14f, shirt);
  addLimb(w, chest, {0, 0.14f, 0}, 0.16f, shirt);
  addBlock(w, upperChest, {0, 0.07f, 0}, {0.4f, 0.16f, 0.22f}, shirt);
  addLimb(w, neck, {0, 0.09f, 0}, 0.05f, skin);
  addBall(w, head, {0, 0.11f, 0.01f}, {0.2f, 0.24f, 0.22f}, skin);
  addBall(w, head, {0, 0.16f, -0.01f}, {0.21f, 0.15f, 0.22f}, hair);
  // Eyes, so the face reads from a distance.
  addBall(w, head, {-0.04f, 0.13f, 0.1f}, {0.03f, 0.03f, 0.02f}, paint({0.1f, 0.1f, 0.12f, 1}));
  addBall(w, head, {0.04f, 0.13f, 0.1f}, {0.03f, 0.03f, 0.02f}, paint({0.1f, 0.1f, 0.12f, 1}));

  for (int side = 0; side < 2; ++side) {
    bool left = side == 0;
    float x = left ? -1.0f : 1.0f;
    auto pick = [left](Bone l, Bone r) { return left ? l : r; };
    Node* shoulder = bone(pick(Bone::LeftShoulder, Bone::RightShoulder), upperChest, {0.04f * x, 0.12f, 0});
    Node* upperArm = bone(pick(Bone::LeftUpperArm, Bone::RightUpperArm), shoulder, {0.14f * x, 0, 0});
    // The arms hang straight down at rest, so turns made with pitch or swingTowards start from
    // that pose.
    Node* forearm = bone(pick(Bone::LeftForearm, Bone::RightForearm), upperArm, {0, -0.29f, 0});
    Node* hand = bone(pick(Bone::LeftHand, Bone::RightHand), forearm, {0, -0.26f, 0});
    addLimb(w, shoulder, {0.14f * x, 0, 0}, 0.06f, shirt);
    addLimb(w, upperArm, {0, -0.29f, 0}, 0.055f, shirt);
    addLimb(w, forearm, {0, -0.26f, 0}, 0.045f, skin);
    addBlock(w, hand, {0, -0.07f, 0}, {0.035f, 0.15f, 0.08f}, skin);
    // Fingers: three bones each, hanging from the hand, the palm to the body. A centimetre
    // across, they are not drawn: the hand's block stands for them on screen.
    struct Finger {
      Bone first;
      Vector3 base;
    };
    // The thumb's -x shifts it towards the body on both sides, while the other fingers lie in a
    // row from front to back.
    const Finger fingers[] = {
        {pick(Bone::LeftThumb1, Bone::RightThumb1), {0.01f * -x, -0.03f, 0.04f}},
        {pick(Bone::LeftIndex1, Bone::RightIndex1), {0, -0.09f, 0.03f}},
        {pick(Bone::LeftMiddle1, Bone::RightMiddle1), {0, -0.095f, 0.01f}},
        {pick(Bone::LeftRing1, Bone::RightRing1), {0, -0.09f, -0.01f}},
        {pick(Bone::LeftLittle1, Bone::RightLittle1), {0, -0.08f, -0.03f}},
    };
    for (const Finger& f : fingers) {
      Node* f1 = bone(f.first, hand, f.base);
      // Relies on the three bones of a finger being consecutive in Bone, from the first to first +
      // 2. Reordering the enum would still compile but give the joints wrong names.
      Node* f2 = bone(static_cast<Bone>(static_cast<int>(f.first) + 1), f1, {0, -0.035f, 0});
      bone(static_cast<Bone>(static_cast<int>(f.first) + 2), f2, {0, -0.025f, 0});
    }

    Node* upperLeg = bone(pick(Bone::LeftUpperLeg, Bone::RightUpperLeg), hips, {0.1f * x, -0.05f, 0});
    Node* lowerLeg = bone(pick(Bone::LeftLowerLeg, Bone::RightLowerLeg), upperLeg, {0, -0.43f, 0});
    Node* foot = bone(pick(Bone::LeftFoot, Bone::RightFoot), lowerLeg, {0, -0.42f, 0});
    Node* toes = bone(pick(Bone::LeftToes, Bone::RightToes), foot, {0, -0.06f, 0.13f});
    addLimb(w, upperLeg, {0, -0.43f, 0}, 0.08f, trousers);
    addLimb(w, lowerLeg, {0, -0.42f, 0}, 0.06f, trousers);
    addBlock(w, foot, {0, -0.045f, 0.05f}, {0.1f, 0.07f, 0.2f}, boots);
    // The soles line up: the foot block ends 0.045 + 0.035 = 0.08 below the ankle, and this one at
    // 0.06 - 0.005 + 0.025 = 0.08.
    addBlock(w, toes, {0, 0.005f, 0.03f}, {0.1f, 0.05f, 0.07f}, boots);
  }

  auto* anim = root->add<AnimController>();
  // Has to come after the bones are built, since it finds them by name.
  anim->mapRigByName();
  // The clips can carry this body along, unlike the dog and the flyer, which turn root motion off.
  anim->applyRootMotion = true;
  // A null graph means the shared character graph, which is not built at all while callers pass
  // their own.
  anim->setGraph(graph ? std::move(graph) : characterGraph());
  return root;
}

}  // namespace content
