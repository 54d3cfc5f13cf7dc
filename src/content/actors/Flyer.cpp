/*
 * Builds a winged creature from bones and simple shapes, and the graph with its flying, attack,
 * death and flinch clips. flap is the common base: the fly clip is flap alone, while the attack
 * and death clips call it first, then replace the body's position and add turns. Bone names tie
 * the poses to buildFlyer, which has to create the bones that the clips name. The graph is built
 * once and shared by the flyers made here.
 */
#include "content/actors/Flyer.h"

#include <cmath>

#include "content/actors/BodyParts.h"
#include "content/actors/ClipMaker.h"
#include "content/actors/PursuerLayers.h"
#include "engine/anim/AnimController.h"

namespace content {

using namespace engine;

namespace {

// Wings beat about the body's forward axis; the body rises a little on each down-stroke.
void flap(PoseSample& s, float p, float amount = 1.0f, float fold = 0.0f) {
  float a = 2.0f * kPi * p;
  // fold fades the beat out as it brings the wings in: at 0 they beat freely by 45 degrees, at 1
  // the beat is gone and they are held at 80.
  float beat = 45.0f * amount * std::sin(a) * (1.0f - fold);
  s.place("Body", {0, 0.04f * amount * std::cos(a), 0});
  s.turn("Body", pitch(5.0f * amount * std::cos(a)));
  // Opposite signs on the two sides make the wings mirror each other.
  s.turn("LeftWing", roll(-beat + 80.0f * fold));
  s.turn("RightWing", roll(beat - 80.0f * fold));
  // The tip hangs from the wing and adds to its turn: with beat at 45 and no fold, the left wing
  // rolls by -45 and its tip by another -22.5.
  s.turn("LeftWingTip", roll(-0.5f * beat * (1.0f - fold) + 60.0f * fold));
  s.turn("RightWingTip", roll(0.5f * beat * (1.0f - fold) - 60.0f * fold));
  s.turn("Head", pitch(-4.0f * amount * std::cos(a)));
  s.turn("Jaw", pitch(8.0f));
  // The tail and its tip are one radian apart, so the tail ripples instead of swinging as a stiff
  // rod.
  s.turn("Tail", pitch(6.0f * amount * std::sin(a + 1.0f)));
  s.turn("TailTip", pitch(8.0f * amount * std::sin(a + 2.0f)));
  s.turn("LeftClaw", pitch(-10.0f));
  s.turn("RightClaw", pitch(-10.0f));
}

// Rears back, lunges with the claws, then beats away.
std::shared_ptr<AnimClip> attackClip() {
  const float len = kFlyerAttackLength;
  auto c = makeClip("Flyer Attack", len, false, 36, [len](PoseSample& s, float p) {
    float t = p * len;
    // Rearing back peaks at 0.35 s and is spent by the strike event at 0.5 s.
    float back = rise(t, 0.0f, 0.35f) * (1.0f - rise(t, 0.35f, kFlyerStrikeTime));
    // Runs from 0.35 s to 0.75 s with its peak at 0.55 s, so the claws are about 85 percent out
    // when the event is raised.
    float strike = bump(t, 0.35f, kFlyerStrikeTime + 0.25f);
    float away = rise(t, 0.8f, len);
    // A beat every 0.3 s makes four whole beats in the 1.2 s clip, so the wings end at the phase
    // they began with.
    flap(s, t / 0.3f, 1.0f + 0.5f * away);
    // Replaces the bob that flap placed, while the turns below add to flap's own.
    s.place("Body", {0, 0.15f * back + 0.4f * away, -0.2f * back + 0.35f * strike - 0.3f * away});
    s.turn("Body", pitch(-25.0f * back + 30.0f * strike - 20.0f * away));
    s.turn("LeftClaw", pitch(-70.0f * strike));
    s.turn("RightClaw", pitch(-70.0f * strike));
    s.turn("Jaw", pitch(35.0f * strike));
  });
  c->addEvent(kFlyerStrikeTime, "AttackPlayer");
  c->addEvent(kFlyerHideTime, "PutHide");
  return c;
}

// Folds its wings and tumbles down; once it has fallen it goes back to the pool like one that
// has struck.
std::shared_ptr<AnimClip> deathClip() {
  auto c = makeClip("Flyer Death", kFlyerDeathLength, false, 20, [](PoseSample& s, float p) {
    // The wings are folded by 40 percent of the clip; amount falls from 0.4 to 0 over the same
    // time, so the beating dies away with them.
    float fold = rise(p, 0.0f, 0.4f);
    flap(s, p * 2.0f, 0.4f * (1.0f - fold), fold);
    // The right-hand turn applies first: the body pitches and then rolls about its parent's
    // forward axis, ending at 200 degrees, a little past upside down.
    s.turn("Body", roll(200.0f * rise(p, 0.1f, 1.0f)) * pitch(30.0f * fold));
    s.place("Body", {0, -0.6f * rise(p, 0.1f, 1.0f), 0});
  });
  // Death can interrupt an attack before that clip's PutHide, so this one raises its own, at 0.95
  // s.
  c->addEvent(kFlyerDeathLength * 0.95f, "PutHide");
  return c;
}

std::shared_ptr<AnimClip> flinchClip() {
  return makeClip("Flyer Hit", 0.3f, false, 8, [](PoseSample& s, float p) {
    float j = bump(p, 0.0f, 1.0f);
    s.turn("Head", pitch(-20.0f * j) * yaw(15.0f * j));
    s.turn("Tail", pitch(25.0f * j));
  });
}

std::shared_ptr<AnimGraph> makeGraph() {
  auto g = std::make_shared<AnimGraph>("Flyer");
  g->addBool("Atk");
  g->addTrigger("hit");
  g->addBool("Dead");
  g->addLayer("Base Layer");
  // One beat per loop, so the poses at phase 0 and 1 are the same.
  g->addState(0, "Fly", makeClip("Flyer Fly", 0.35f, true, 16, [](PoseSample& s, float p) { flap(s, p); }));
  g->addState(0, "Attack", attackClip());
  g->addState(0, "Death", deathClip());
  g->addTransition(0, "Fly", "Attack").when("Atk").duration(0.1f);
  // 98 percent of the attack is 1.176 s, later than PutHide at 1.15 s; an earlier exit could leave
  // the state before the event.
  g->addTransition(0, "Attack", "Fly").whenNot("Atk").exitTime(0.98f).duration(0.1f);
  g->addAnyTransition(0, "Death").when("Dead").duration(0.1f);
  // The flinch turns just the head and tail, so the wings go on beating through a hit.
  addHitLayer(*g, flinchClip(), {"Head", "Tail"});
  return g;
}

}  // namespace

GraphRef flyerGraph() {
  static const GraphRef graph = makeGraph();
  return graph;
}

Node* buildFlyer(World& w, Node* into) {
  // Holds back waking until the bones and the graph are in place.
  World::BuildScope scope(w);
  Node* root = into ? into : w.createNode("FlyEnemy");
  auto skin = paint({0.3f, 0.18f, 0.32f, 1}), membrane = paint({0.5f, 0.22f, 0.3f, 1}), eye = paint({0.2f, 1.0f, 0.3f, 1}),
       claw = paint({0.1f, 0.08f, 0.08f, 1});
  Node* body = addBone(w, root, "Body", {0, 0, 0});
  Node* head = addBone(w, body, "Head", {0, 0.05f, 0.3f});
  Node* jaw = addBone(w, head, "Jaw", {0, -0.04f, 0.06f});
  Node* tail = addBone(w, body, "Tail", {0, 0, -0.25f});
  Node* tailTip = addBone(w, tail, "TailTip", {0, 0, -0.25f});
  addBall(w, body, {0, 0, 0}, {0.28f, 0.24f, 0.55f}, skin);
  addBall(w, head, {0, 0.02f, 0.06f}, {0.18f, 0.16f, 0.2f}, skin);
  addBlock(w, jaw, {0, 0, 0.08f}, {0.1f, 0.04f, 0.12f}, skin);
  addLimb(w, tail, {0, 0, -0.25f}, 0.05f, skin);
  addSpike(w, tailTip, {0, 0, 0}, {0, 0.05f, -0.22f}, 0.04f, membrane);
  for (float x : {-1.0f, 1.0f}) {
    bool left = x < 0;
    addBall(w, head, {0.05f * x, 0.06f, 0.13f}, {0.04f, 0.04f, 0.03f}, eye);
    addSpike(w, head, {0.05f * x, 0.08f, -0.02f}, {0.08f * x, 0.2f, -0.08f}, 0.02f, claw);
    // x is -1 on the left and 1 on the right, and mirrors each sideways offset in this loop.
    Node* wing = addBone(w, body, left ? "LeftWing" : "RightWing", {0.12f * x, 0.06f, 0.0f});
    Node* tip = addBone(w, wing, left ? "LeftWingTip" : "RightWingTip", {0.35f * x, 0, 0});
    addLimb(w, wing, {0.35f * x, 0, 0}, 0.025f, skin);
    // Shifted out by half its width of 0.36, so the membrane reaches from the wing's joint to the
    // tip's.
    addBlock(w, wing, {0.18f * x, -0.01f, -0.1f}, {0.36f, 0.01f, 0.3f}, membrane);
    addLimb(w, tip, {0.38f * x, 0, -0.05f}, 0.02f, skin);
    addBlock(w, tip, {0.19f * x, -0.01f, -0.12f}, {0.38f, 0.01f, 0.26f}, membrane);
    Node* clawBone = addBone(w, body, left ? "LeftClaw" : "RightClaw", {0.08f * x, -0.1f, 0.08f});
    addLimb(w, clawBone, {0, -0.12f, 0.03f}, 0.02f, claw);
  }

  auto* anim = root->add<AnimController>();
  anim->applyRootMotion = false;
  // Its bones carry only its looks: hits land on the body's box at the root.
  anim->poseOnDemand = true;
  anim->setGraph(flyerGraph());
  return root;
}

}  // namespace content
