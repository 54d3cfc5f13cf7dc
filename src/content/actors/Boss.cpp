/*
 * Builds the boss out of bones and primitives and makes the clips and state graph that animate it.
 * The clips compute poses from formulas and address bones by name, so the names in buildBoss,
 * kLegs and the pose functions have to agree. gallop is the common ground: the run plays it in
 * full, while attack and death lay it down faintly and add their own motion. buildBoss attaches
 * the shared graph to the root and returns the nodes its callers need.
 */
#include "content/actors/Boss.h"

#include <cmath>

#include "content/actors/BodyParts.h"
#include "content/actors/ClipMaker.h"
#include "engine/anim/AnimController.h"
#include "engine/render/Renderer.h"

namespace content {

using namespace engine;

namespace {

struct Leg {
  const char *upper, *lower, *foot;
  bool front, left;
};
const Leg kLegs[] = {{"FrontLeftUpper", "FrontLeftLower", "FrontLeftFoot", true, true},
                     {"FrontRightUpper", "FrontRightLower", "FrontRightFoot", true, false},
                     {"BackLeftUpper", "BackLeftLower", "BackLeftFoot", false, true},
                     {"BackRightUpper", "BackRightLower", "BackRightFoot", false, false}};
// Places the pelvis bone in buildBoss and is also the base of the pelvis position in the clips, so
// animation and built pose stay aligned.
const Vector3 kPelvisRest{0, 3.6f, -2.5f};

// A heavy gallop: the front pair and the back pair each move together, half a cycle apart.
void gallop(PoseSample& s, float p, float amount = 1.0f) {
  float a = 2.0f * kPi * p;
  s.place("Pelvis", kPelvisRest + Vector3{0, 0.25f * amount * std::cos(2.0f * a), 0});
  s.turn("Pelvis", pitch(4.0f * amount * std::sin(a)));
  s.turn("Spine1", pitch(-3.0f * amount * std::sin(a)));
  s.turn("Spine2", pitch(-3.0f * amount * std::sin(a)));
  s.turn("Neck", pitch(-8.0f * amount * std::sin(a + 0.6f)));
  s.turn("Head", pitch(6.0f * amount * std::sin(a + 1.2f)));
  s.turn("Jaw", pitch(10.0f + 6.0f * amount * std::sin(2.0f * a)));
  for (const Leg& l : kLegs) {
    // Phase offsets in cycles: front left 0, front right 0.08, back left 0.5, back right 0.58. The
    // small gap keeps a pair from moving in perfect unison.
    float off = (l.front ? 0.0f : 0.5f) + (l.left ? 0.0f : 0.08f);
    float b = 2.0f * kPi * (p + off);
    float swing = 28.0f * amount * std::sin(b);
    // Cosine is the slope of the swing's sine, so the lower leg bends only while swing is rising
    // and stays unbent for the other half of the cycle.
    float lift = std::max(0.0f, std::cos(b));
    s.turn(l.upper, pitch(-swing));
    s.turn(l.lower, pitch((l.front ? -35.0f : 40.0f) * amount * lift));
    s.turn(l.foot, pitch(swing * 0.5f));
  }
  for (int i = 1; i <= 3; ++i)
    s.turn("Tail" + std::to_string(i), yaw(10.0f * amount * std::sin(a - 0.8f * static_cast<float>(i))) * pitch(-4.0f));
}

std::shared_ptr<AnimClip> runClip() {
  return makeClip("Boss Run", 0.9f, true, 24, [](PoseSample& s, float p) { gallop(s, p); });
}

// Rears up on the hind legs, roars, slams the fore claws down on its prey, then pushes off.
std::shared_ptr<AnimClip> attackClip() {
  const float len = kBossAttackLength;
  auto c = makeClip("Boss Attack", len, false, 44, [len](PoseSample& s, float p) {
    float t = p * len;
    // Between 0.8 s and the strike at 0.95 s, rear fades out on the same ramp that brings slam in,
    // so the body goes from raised to slammed without a gap. push starts 0.1 s ahead of its event.
    float rear = rise(t, 0.0f, 0.7f) * (1.0f - rise(t, 0.8f, kBossStrikeTime));
    float slam = rise(t, 0.8f, kBossStrikeTime) * (1.0f - rise(t, 1.2f, 1.7f));
    float push = bump(t, kBossPushOffTime - 0.1f, kBossRecoveredTime);
    // Comes first because it writes the same bones as the lines below. Bones they leave out, such
    // as Spine1 and the hind feet, keep this faint frozen pose.
    gallop(s, 0.0f, 0.15f);
    s.place("Pelvis", kPelvisRest + Vector3{0, -0.4f * rear - 0.5f * slam, 0.6f * slam - 0.8f * push});
    s.turn("Pelvis", pitch(-22.0f * rear + 10.0f * slam));
    s.turn("Spine2", pitch(-10.0f * rear + 8.0f * slam));
    s.turn("Neck", pitch(-22.0f * rear + 30.0f * slam));
    s.turn("Head", pitch(-12.0f * rear + 15.0f * slam));
    s.turn("Jaw", pitch(40.0f * rear + 25.0f * slam));
    for (const Leg& l : kLegs) {
      if (l.front) {
        s.turn(l.upper, pitch(-70.0f * rear - 35.0f * slam));
        s.turn(l.lower, pitch(-60.0f * rear + 20.0f * slam));
        s.turn(l.foot, pitch(30.0f * rear));
      } else {
        s.turn(l.upper, pitch(25.0f * rear - 15.0f * push));
        s.turn(l.lower, pitch(30.0f * rear + 30.0f * push));
      }
    }
    for (int i = 1; i <= 3; ++i) s.turn("Tail" + std::to_string(i), pitch(10.0f * rear - 6.0f * slam));
  });
  // The events use the same constants as the pose ramps above, so changing a time moves both. The
  // last, at 1.6 s, falls before the clip's end at 2.2 s.
  c->addEvent(kBossStrikeTime, "AttackPlayer");
  c->addEvent(kBossPushOffTime, "AniAttackBack");
  c->addEvent(kBossRecoveredTime, "AnimaAttackOver");
  return c;
}

// Staggers, folds its legs and rolls onto its side.
std::shared_ptr<AnimClip> deathClip() {
  return makeClip("Boss Death", 2.5f, false, 30, [](PoseSample& s, float p) {
    // Times here are fractions of the 2.5 s clip: the roll starts at 0.875 s, before the sag ends
    // at 1.25 s. The trailing underscore keeps the roll() function callable below.
    float sag = rise(p, 0.0f, 0.5f), roll_ = rise(p, 0.35f, 0.9f);
    gallop(s, 0.0f, 0.1f);
    // Ends 0.8 m up (3.6 - 1.6 - 1.2) and 0.6 m to the side.
    s.place("Pelvis", kPelvisRest + Vector3{0.6f * roll_, -1.6f * sag - 1.2f * roll_, 0});
    s.turn("Pelvis", roll(70.0f * roll_));
    s.turn("Neck", pitch(35.0f * sag) * roll(-20.0f * roll_));
    s.turn("Jaw", pitch(30.0f * sag));
    for (const Leg& l : kLegs) {
      s.turn(l.upper, pitch((l.front ? -50.0f : 50.0f) * sag));
      s.turn(l.lower, pitch((l.front ? 80.0f : -70.0f) * sag));
    }
  });
}

std::shared_ptr<AnimGraph> makeGraph() {
  auto g = std::make_shared<AnimGraph>("Boss");
  g->addBool("Attack");
  g->addBool("Death");
  g->addLayer("Base Layer");
  g->addState(0, "Run", runClip());
  g->addState(0, "Attack", attackClip());
  g->addState(0, "Death", deathClip());
  g->addTransition(0, "Run", "Attack").when("Attack").duration(0.2f);
  g->addTransition(0, "Attack", "Run").whenNot("Attack").duration(0.3f);
  // Leaves at the clip's end even while Attack is still set; the first transition can then start
  // another attack.
  g->addTransition(0, "Attack", "Run").exitTime(1.0f).duration(0.3f);
  g->addAnyTransition(0, "Death").when("Death").duration(0.3f);
  return g;
}

}  // namespace

GraphRef bossGraph() {
  static const GraphRef graph = makeGraph();
  return graph;
}

BossParts buildBoss(World& w, Node* into) {
  World::BuildScope scope(w);
  BossParts parts;
  Node* root = parts.root = into ? into : w.createNode("Boss");
  auto hide = paint({0.24f, 0.2f, 0.19f, 1}), belly = paint({0.42f, 0.33f, 0.27f, 1}), bone = paint({0.86f, 0.82f, 0.7f, 1}),
       eye = paint({1.0f, 0.25f, 0.05f, 1}), claw = paint({0.1f, 0.09f, 0.08f, 1});

  Node* pelvis = addBone(w, root, "Pelvis", kPelvisRest);
  // Offsets add up along the chain: with the root at the origin, the head rests at y = 3.6 + 0.3 +
  // 0.4 + 0.6 + 0.2 = 5.1 and z = 4.0.
  Node* spine1 = addBone(w, pelvis, "Spine1", {0, 0.3f, 1.6f});
  Node* spine2 = addBone(w, spine1, "Spine2", {0, 0.4f, 1.8f});
  Node* neck = addBone(w, spine2, "Neck", {0, 0.6f, 1.6f});
  Node* head = parts.head = addBone(w, neck, "Head", {0, 0.2f, 1.5f});
  Node* jaw = addBone(w, head, "Jaw", {0, -0.55f, 0.3f});

  // The body the weapons hit spans the torso; it rides on the first spine bone.
  Node* body = parts.body = w.createNode("TrainBody", spine1);
  body->transform().setLocalPosition({0, 0.1f, 0.3f});
  addBall(w, body, {0, 0, 0}, {3.4f, 3.0f, 6.8f}, hide);
  addBall(w, body, {0, -0.8f, 0.2f}, {2.6f, 1.6f, 5.6f}, belly);
  addBall(w, pelvis, {0, 0, -0.2f}, {3.0f, 2.6f, 3.0f}, hide);
  addLimb(w, neck, {0, 0.2f, 1.5f}, 0.75f, hide);
  // Spikes down the back.
  for (int i = 0; i < 7; ++i) {
    float z = -2.6f + 0.85f * static_cast<float>(i);
    // Heights follow a sine arch: 0.8 m at the rear, about 1.3 m at the fourth spike, about 0.7 m
    // at the front.
    float h = 0.8f + 0.5f * std::sin(static_cast<float>(i) * 0.55f);
    addSpike(w, body, {0, 1.3f, z}, {0, 1.3f + h, z - 0.35f}, 0.13f, bone);
  }
  // The head: a heavy skull, horns, glowing eyes, a toothed jaw and the face plate.
  addBall(w, head, {0, 0, 0.3f}, {2.0f, 1.7f, 2.6f}, hide);
  for (float x : {-1.0f, 1.0f}) {
    addSpike(w, head, {0.6f * x, 0.6f, -0.2f}, {1.3f * x, 1.6f, -1.0f}, 0.16f, bone);
    addBall(w, head, {0.55f * x, 0.35f, 1.3f}, {0.32f, 0.22f, 0.2f}, eye);
  }
  Node* faceNode = addBall(w, head, {0, 0.05f, 1.45f}, {1.3f, 0.9f, 0.5f}, paint({108 / 255.0f, 108 / 255.0f, 108 / 255.0f, 1}));
  faceNode->name = "Face";
  parts.face = faceNode->get<MeshRenderer>();
  addBlock(w, jaw, {0, 0, 0.9f}, {1.5f, 0.45f, 2.0f}, hide);
  for (int i = 0; i < 6; ++i) {
    float x = -0.6f + 0.24f * static_cast<float>(i);
    addSpike(w, jaw, {x, 0.2f, 1.7f}, {x, 0.55f, 1.75f}, 0.05f, bone);
  }

  for (const Leg& l : kLegs) {
    float x = l.left ? -1.0f : 1.0f;
    Node* parent = l.front ? spine2 : pelvis;
    // At rest the front ankle is at 4.3 - 0.4 - 2.0 - 1.6 = 0.3 m, and the foot block reaches 0.3
    // m below it, down to the ground.
    Vector3 hipAt = l.front ? Vector3{1.3f * x, -0.4f, 0.8f} : Vector3{1.25f * x, -0.3f, 0.0f};
    Vector3 knee = l.front ? Vector3{0, -2.0f, 0} : Vector3{0, -1.6f, -0.3f};
    Vector3 ankle = l.front ? Vector3{0, -1.6f, 0.1f} : Vector3{0, -1.6f, 0.3f};
    Node* upper = addBone(w, parent, l.upper, hipAt);
    Node* lower = addBone(w, upper, l.lower, knee);
    Node* foot = addBone(w, lower, l.foot, ankle);
    addLimb(w, upper, knee, 0.6f, hide);
    addLimb(w, lower, ankle, 0.45f, hide);
    addBlock(w, foot, {0, -0.1f, 0.3f}, {1.0f, 0.4f, 1.3f}, hide);
    for (int c = -1; c <= 1; ++c)
      addSpike(w, foot, {0.3f * static_cast<float>(c), -0.15f, 0.9f}, {0.35f * static_cast<float>(c), -0.3f, 1.35f}, 0.07f, claw);
  }
  Node* tail = pelvis;
  // Serves as both the limb's vector and the next bone's offset, so a capsule's axis leads to
  // where the next bone begins. The radii shrink from 0.41 to 0.27 to 0.13.
  Vector3 step{0, 0.2f, -1.4f};
  for (int i = 1; i <= 3; ++i) {
    tail = addBone(w, tail, "Tail" + std::to_string(i), i == 1 ? Vector3{0, 0.2f, -1.2f} : step);
    addLimb(w, tail, step, 0.55f - 0.14f * static_cast<float>(i), hide);
  }

  auto* anim = parts.anim = root->add<AnimController>();
  anim->applyRootMotion = false;
  // Legs, tail, neck and head carry only its looks; the bones under the body that takes the
  // shots are posed at every update all the same (they carry more than looks).
  anim->poseOnDemand = true;
  anim->setGraph(bossGraph());
  return parts;
}

}  // namespace content
