/*
 * Builds a four-legged body out of bones and simple shapes, and the animation graph that moves it.
 * The pose functions turn bones by the names buildDog gives them, so a renamed bone has to change
 * in both places. gallop is the base of the run, attack and death poses, with the last two adding
 * their own turns on top. dogGraph makes the graph once and the dogs built here share it.
 */
#include "content/actors/Dog.h"

#include <cmath>

#include "content/actors/BodyParts.h"
#include "content/actors/ClipMaker.h"
#include "content/actors/PursuerLayers.h"
#include "engine/anim/AnimController.h"

namespace content {

using namespace engine;

namespace {

// buildDog puts the pelvis here, and the poses add their offsets to it, because place sets a whole
// local position and not a shift.
const Vector3 kPelvisRest{0, 0.55f, -0.3f};
// One leg's bone names, with the two flags that choose its phase, its angles and its build.
struct Leg {
  const char *upper, *lower, *foot;
  bool front, left;
};
const Leg kLegs[] = {{"FrontLeftLeg", "FrontLeftShin", "FrontLeftPaw", true, true},
                     {"FrontRightLeg", "FrontRightShin", "FrontRightPaw", true, false},
                     {"BackLeftLeg", "BackLeftShin", "BackLeftPaw", false, true},
                     {"BackRightLeg", "BackRightShin", "BackRightPaw", false, false}};

// A bounding gallop, the back legs a little behind the front ones.
void gallop(PoseSample& s, float p, float amount = 1.0f) {
  // One stride for p from 0 to 1; the waves end where they began, so the looping run has no seam.
  float a = 2.0f * kPi * p;
  // Twice the stride's frequency: the pelvis is highest at p = 0, 0.5 and 1.
  s.place("Pelvis", kPelvisRest + Vector3{0, 0.05f * amount * std::cos(2.0f * a), 0});
  s.turn("Pelvis", pitch(8.0f * amount * std::sin(a)));
  s.turn("Spine", pitch(-6.0f * amount * std::sin(a)));
  s.turn("Chest", pitch(-4.0f * amount * std::sin(a)));
  s.turn("Neck", pitch(-10.0f * amount * std::sin(a + 0.5f)));
  s.turn("Head", pitch(8.0f * amount * std::sin(a + 1.0f)));
  // amount does not scale the jaw, so even the faint gallop used as a base pose keeps it turned,
  // by 12 degrees at p = 0.
  s.turn("Jaw", pitch(12.0f + 5.0f * std::sin(2.0f * a)));
  s.turn("Tail", pitch(-30.0f + 15.0f * amount * std::sin(a)));
  for (const Leg& l : kLegs) {
    // Offsets in strides: front left 0, front right 0.1, back left 0.35, back right 0.45.
    float b = 2.0f * kPi * (p + (l.front ? 0.0f : 0.35f) + (l.left ? 0.0f : 0.1f));
    float swing = 45.0f * amount * std::sin(b);
    // Positive while swing climbs from -45 to 45 degrees, so the lower leg bends as the leg comes
    // forward and is straight as it drives back.
    float lift = std::max(0.0f, std::cos(b));
    s.turn(l.upper, pitch(-swing));
    s.turn(l.lower, pitch((l.front ? -50.0f : 60.0f) * amount * lift));
    // Takes back part of the upper leg's turn: at swing 45 the upper leg turns by -45 and the paw
    // by +18.
    s.turn(l.foot, pitch(swing * 0.4f));
  }
}

std::shared_ptr<AnimClip> attackClip() {
  const float len = kDogAttackLength;
  auto c = makeClip("Dog Attack", len, false, 33, [len](PoseSample& s, float p) {
    // The event constants are in seconds while p is a phase, so the windows below work in seconds.
    float t = p * len;
    // The crouch deepens until the spring at 0.25 s and is gone by 0.35 s; air is full from 0.4 s
    // to 0.75 s and back to 0 at the landing, 0.85 s.
    float crouch = rise(t, 0.0f, kDogJumpTime) * (1.0f - rise(t, kDogJumpTime, kDogJumpTime + 0.1f));
    float air = rise(t, kDogJumpTime, kDogJumpTime + 0.15f) * (1.0f - rise(t, kDogLandTime - 0.1f, kDogLandTime));
    float bite = bump(t, kDogBiteTime - 0.15f, kDogBiteTime + 0.15f);
    // A frozen, faint gallop gives the stance. It has to come first: its pelvis position is
    // replaced by the next line, and called later it would wipe out the leap's height.
    gallop(s, 0.0f, 0.2f);
    s.place("Pelvis", kPelvisRest + Vector3{0, -0.15f * crouch + 0.45f * air, 0});
    s.turn("Pelvis", pitch(-15.0f * air));
    s.turn("Neck", pitch(-25.0f * air + 20.0f * bite));
    // Adds 50 degrees at 0.4 s, in full flight, and drops to 5 as the bite peaks at 0.55 s.
    s.turn("Jaw", pitch(45.0f * air * (1.0f - bite) + 5.0f));
    for (const Leg& l : kLegs) {
      s.turn(l.upper, pitch(l.front ? -60.0f * air + 20.0f * crouch : 50.0f * air - 30.0f * crouch));
      s.turn(l.lower, pitch(l.front ? -30.0f * air : 60.0f * crouch));
    }
  });
  // The events use the constants that shape the pose, so retiming one moves both together.
  c->addEvent(kDogJumpTime, "AttakJump");
  c->addEvent(kDogBiteTime, "AttakPlayer");
  c->addEvent(kDogLandTime, "AttackFloor");
  return c;
}

std::shared_ptr<AnimClip> deathClip() {
  return makeClip("Dog Death", 1.2f, false, 20, [](PoseSample& s, float p) {
    // Here the window is in phase: the fall runs from 0.12 s to 0.84 s of the 1.2 s clip, then the
    // body lies still.
    float fall = rise(p, 0.1f, 0.7f);
    gallop(s, 0.0f, 0.1f);
    s.place("Pelvis", kPelvisRest + Vector3{0.2f * fall, -0.4f * fall, 0});
    s.turn("Pelvis", roll(80.0f * fall));
    s.turn("Neck", pitch(30.0f * fall));
    for (const Leg& l : kLegs) s.turn(l.upper, pitch((l.front ? -30.0f : 30.0f) * fall));
  });
}

std::shared_ptr<AnimClip> flinchClip() {
  return makeClip("Dog Hit", 0.35f, false, 8, [](PoseSample& s, float p) {
    // Starts and ends at rest. The bones turned are Chest and two that hang below it, in line with
    // the bone named to addHitLayer.
    float j = bump(p, 0.0f, 1.0f);
    s.turn("Chest", pitch(-10.0f * j) * yaw(12.0f * j));
    s.turn("Neck", pitch(-20.0f * j));
    s.turn("Head", yaw(-15.0f * j));
  });
}

std::shared_ptr<AnimGraph> makeGraph() {
  auto g = std::make_shared<AnimGraph>("Dog");
  g->addBool("Atk");
  g->addTrigger("hit");
  g->addBool("Dead");
  g->addLayer("Base Layer");
  g->addState(0, "Run", makeClip("Dog Run", 0.5f, true, 20, [](PoseSample& s, float p) { gallop(s, p); }));
  g->addState(0, "Attack", attackClip());
  g->addState(0, "Death", deathClip());
  g->addTransition(0, "Run", "Attack").when("Atk").duration(0.1f);
  // Needs Atk cleared and 90 percent of the clip played, 0.99 s, which is past the landing event.
  g->addTransition(0, "Attack", "Run").whenNot("Atk").exitTime(0.9f).duration(0.15f);
  // Death has no transition leading out, so the dog stays down.
  g->addAnyTransition(0, "Death").when("Dead").duration(0.15f);
  addHitLayer(*g, flinchClip(), {"Chest"});
  return g;
}

}  // namespace

GraphRef dogGraph() {
  static const GraphRef graph = makeGraph();
  return graph;
}

Node* buildDog(World& w, Node* into) {
  // Components wake when the scope ends, so the animator starts with its bones and graph in place.
  World::BuildScope scope(w);
  Node* root = into ? into : w.createNode("DogEnemy");
  auto fur = paint({0.33f, 0.25f, 0.18f, 1}), dark = paint({0.16f, 0.12f, 0.1f, 1}), fang = paint({0.92f, 0.9f, 0.82f, 1}),
       eye = paint({0.95f, 0.75f, 0.1f, 1});
  Node* pelvis = addBone(w, root, "Pelvis", kPelvisRest);
  Node* spine = addBone(w, pelvis, "Spine", {0, 0.04f, 0.3f});
  Node* chest = addBone(w, spine, "Chest", {0, 0.02f, 0.3f});
  Node* neck = addBone(w, chest, "Neck", {0, 0.08f, 0.15f});
  Node* head = addBone(w, neck, "Head", {0, 0.14f, 0.1f});
  Node* jaw = addBone(w, head, "Jaw", {0, -0.05f, 0.06f});
  addBall(w, pelvis, {0, 0, 0}, {0.3f, 0.3f, 0.32f}, fur);
  addLimb(w, spine, {0, 0.02f, 0.3f}, 0.15f, fur);
  addBall(w, chest, {0, -0.02f, 0.04f}, {0.34f, 0.38f, 0.36f}, fur);
  addLimb(w, neck, {0, 0.14f, 0.1f}, 0.08f, fur);
  addBall(w, head, {0, 0.02f, 0.04f}, {0.2f, 0.18f, 0.22f}, fur);
  addBlock(w, head, {0, -0.01f, 0.16f}, {0.1f, 0.08f, 0.16f}, dark);
  addBlock(w, jaw, {0, -0.01f, 0.1f}, {0.09f, 0.04f, 0.15f}, dark);
  for (float x : {-1.0f, 1.0f}) {
    addBall(w, head, {0.06f * x, 0.05f, 0.11f}, {0.035f, 0.035f, 0.02f}, eye);
    addSpike(w, head, {0.07f * x, 0.1f, -0.02f}, {0.09f * x, 0.2f, -0.05f}, 0.025f, dark);  // ears
    addSpike(w, jaw, {0.03f * x, 0.02f, 0.15f}, {0.03f * x, 0.06f, 0.16f}, 0.008f, fang);
  }
  for (const Leg& l : kLegs) {
    float x = l.left ? -1.0f : 1.0f;
    // The front legs hang from the chest and the back legs from the pelvis, so bending the spine
    // carries the front pair along.
    Node* upper = addBone(w, l.front ? chest : pelvis, l.upper, {0.1f * x, -0.08f, l.front ? 0.05f : 0.0f});
    // knee and ankle place the next bone and also end the limb drawn to it, which keeps shape and
    // joint together.
    Vector3 knee = l.front ? Vector3{0, -0.22f, 0.02f} : Vector3{0, -0.22f, -0.06f};
    Vector3 ankle = l.front ? Vector3{0, -0.21f, 0} : Vector3{0, -0.2f, 0.06f};
    Node* lower = addBone(w, upper, l.lower, knee);
    Node* paw = addBone(w, lower, l.foot, ankle);
    addLimb(w, upper, knee, l.front ? 0.05f : 0.065f, fur);
    addLimb(w, lower, ankle, 0.035f, fur);
    addBlock(w, paw, {0, -0.015f, 0.03f}, {0.06f, 0.04f, 0.09f}, dark);
  }
  Node* tail = addBone(w, pelvis, "Tail", {0, 0.06f, -0.15f});
  addLimb(w, tail, {0, 0.0f, -0.3f}, 0.03f, fur);

  auto* anim = root->add<AnimController>();
  anim->applyRootMotion = false;
  // Its bones carry only its looks: hits land on the body's box at the root.
  anim->poseOnDemand = true;
  anim->setGraph(dogGraph());
  return root;
}

}  // namespace content
