/*
 * Builds the keyframed motion of the procedural humanoid from formulas instead of imported
 * animation data. Small pose functions take a normalised time or gait phase and write bone turns,
 * hip positions and foot curves into a PoseSample. Clip builders wrap them in callbacks for
 * makeClip, then attach root motion and timed events where the motion needs them. A single table
 * of finished clips is assembled on the first request and shared by later callers. Whole-body
 * poses begin with the standing pose and then add their own turns, while arm-only clips leave the
 * hips and legs alone.
 */
#include "content/actors/HumanoidClips.h"

#include <cmath>
#include <memory>

#include "content/actors/ClipMaker.h"
#include "engine/anim/Bones.h"

namespace content {

using engine::AnimClip;
using engine::Bone;
using engine::boneName;
using engine::ClipRef;
using engine::kPi;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// Gives a unit vector with x to the right and y forward. The diagonals use 0.7071 on both axes, so
// a diagonal gait covers ground at the same speed as a straight one: a run at 4.6 m/s moves about
// 3.25 m/s along each axis.
Vector2 moveDirVector(MoveDir d) {
  constexpr float s = 0.70710678f;
  switch (d) {
    case MoveDir::Forward: return {0, 1};
    case MoveDir::ForwardRight: return {s, s};
    case MoveDir::Right: return {1, 0};
    case MoveDir::BackwardRight: return {s, -s};
    case MoveDir::Backward: return {0, -1};
    case MoveDir::BackwardLeft: return {-s, -s};
    case MoveDir::Left: return {-1, 0};
    // ForwardLeft leaves the switch for the final return, so the function has a value on every
    // path.
    case MoveDir::ForwardLeft: break;
  }
  return {-s, s};
}

// The enum value is used directly as the index, so this table has to keep the order of MoveDir,
// clockwise from Forward. The result becomes part of the clip names, for example
// "Walk_ForwardRight".
const char* moveDirName(MoveDir d) {
  static const char* names[] = {"Forward", "ForwardRight", "Right", "BackwardRight",
                                "Backward", "BackwardLeft", "Left", "ForwardLeft"};
  return names[static_cast<int>(d)];
}

namespace {

std::string_view B(Bone b) { return boneName(b); }

// ---- whole-body building blocks ----

// The standing rest: hips at their height, arms a little away from the body, feet planted.
void stand(PoseSample& s, float crouch = 0.0f) {
  // A full crouch bends the hip 75 degrees forward and the knee 115 back. The foot takes hip -
  // knee, here -40, which cancels the 40 left over from the leg and keeps the sole level but for
  // the 3 degrees of knee bend that are present even when standing.
  float hip = 75.0f * crouch, knee = 115.0f * crouch;
  // The hips sink 0.38 m and move 0.05 m back at full crouch. gait() repeats this formula for its
  // own hip position, so the two must change together or a crouched walk will sit at another
  // height than the crouched idle.
  s.place(B(Bone::Hips), {0, kHipsHeight - 0.38f * crouch, -0.05f * crouch});
  s.turn(B(Bone::Hips), Quaternion::identity());
  s.turn(B(Bone::Spine), pitch(12.0f * crouch));
  s.turn(B(Bone::Chest), pitch(6.0f * crouch));
  s.turn(B(Bone::UpperChest), Quaternion::identity());
  // Neck and head give back 16 of the 18 degrees that spine and chest lean forward in a full
  // crouch, so the face stays nearly level.
  s.turn(B(Bone::Neck), pitch(-10.0f * crouch));
  s.turn(B(Bone::Head), pitch(-6.0f * crouch));
  s.turn(B(Bone::LeftUpperLeg), pitch(-hip) * roll(-2));
  s.turn(B(Bone::RightUpperLeg), pitch(-hip) * roll(2));
  s.turn(B(Bone::LeftLowerLeg), pitch(knee + 3));
  s.turn(B(Bone::RightLowerLeg), pitch(knee + 3));
  s.turn(B(Bone::LeftFoot), pitch(hip - knee));
  s.turn(B(Bone::RightFoot), pitch(hip - knee));
  s.turn(B(Bone::LeftUpperArm), roll(-6) * pitch(4));
  s.turn(B(Bone::RightUpperArm), roll(6) * pitch(4));
  s.turn(B(Bone::LeftForearm), pitch(-12));
  s.turn(B(Bone::RightForearm), pitch(-12));
  // A foot curve of 1 means fully planted. Poses that lift the feet write their own values after
  // calling this.
  s.curve("LeftFoot", 1.0f).curve("RightFoot", 1.0f);
}

// The constants below fill these fields by position, so a field added or moved here shifts their
// values. `cycle` also sets the tempo of starts and stops, not only of the loops.
struct Gait {
  float cycle;     // seconds per two steps
  float speed;     // metres per second of root motion
  float stride;    // hip swing, degrees
  float knee;      // knee bend in the swing, degrees
  float arms;      // arm swing, degrees
  float bob;       // hips up and down, metres
  float lean;      // forward lean of the body, degrees
  float crouch;    // 0 standing, 1 crouched
  float volume;    // footstep loudness
};
// Cycle, speed and stride belong together: a walk covers 1.6 * 1.05 = 1.68 m in two steps and a
// run 4.6 * 0.7 = 3.22 m. Changing one alone makes the feet slide over the ground.
const Gait kWalk{1.05f, 1.6f, 24, 45, 18, 0.025f, 3, 0, 0.5f};
const Gait kRun{0.7f, 4.6f, 38, 85, 40, 0.05f, 12, 0, 0.8f};
const Gait kCrouchWalk{1.2f, 0.9f, 18, 30, 8, 0.015f, 6, 1, 0.2f};

// One phase of a walk towards (x, z), with `amount` of the full stride (0 stands still).
void gait(PoseSample& s, float phase, Vector2 dir, const Gait& g, float amount = 1.0f) {
  // The crouch comes from the gait and is not scaled by `amount`, so a crouched start or stop
  // stays low while its stride grows or fades.
  stand(s, g.crouch);
  float forward = dir.y;
  for (int side = 0; side < 2; ++side) {
    bool left = side == 0;
    // The right leg runs half a cycle behind the left. The left leg is furthest forward at phase
    // 0.25 and the right one at 0.75.
    float a = 2.0f * kPi * (phase + (left ? 0.0f : 0.5f));
    float swing = g.stride * amount * std::sin(a);
    // The swing follows sin(a), so it moves forward exactly while cos(a) is positive. The knee is
    // therefore straightest through the stance half and most bent at phase 0 for the left leg.
    float lift = std::max(0.0f, std::cos(a));  // the foot travels forward: the knee bends
    float knee = g.knee * amount * lift;
    s.turn(B(left ? Bone::LeftUpperLeg : Bone::RightUpperLeg), swingTowards(dir.x, dir.y, swing));
    s.turn(B(left ? Bone::LeftLowerLeg : Bone::RightLowerLeg), pitch(knee));
    // The ankle follows the leg swing only by the forward share of the direction. In a pure
    // sidestep `forward` is 0 and just the knee term remains.
    s.turn(B(left ? Bone::LeftFoot : Bone::RightFoot), pitch(forward * swing * 0.6f - knee * 0.5f));
    // The foot curves say how planted each foot is: the feet IK follows the ground by them.
    s.curve(left ? "LeftFoot" : "RightFoot", engine::mathf::clamp01(0.5f - std::cos(a)) * amount + (1.0f - amount));
    // Arms swing against the legs, forward and back whatever the direction.
    s.turn(B(left ? Bone::LeftUpperArm : Bone::RightUpperArm), pitch(g.arms * amount * std::sin(a)));
    // The elbow bends only in the half where sin(a) is negative, when the arm on that side is
    // swinging forward. A run reaches 40 * 0.4 = 16 degrees.
    s.turn(B(left ? Bone::LeftForearm : Bone::RightForearm), pitch(-g.arms * 0.4f * amount * std::max(0.0f, -std::sin(a))));
  }
  // From here on the phase is that of the left leg. The bob uses twice the angle, because the body
  // rises and sinks once per step: it is lowest at phases 0.25 and 0.75, when the legs are
  // furthest apart.
  float a = 2.0f * kPi * phase;
  Vector3 hips{0.015f * amount * std::sin(a), kHipsHeight - 0.38f * g.crouch + g.bob * amount * std::cos(2.0f * a),
               -0.05f * g.crouch};
  s.place(B(Bone::Hips), hips);
  s.turn(B(Bone::Hips), yaw(7.0f * amount * forward * std::sin(a)));
  // Spine and chest turn 5 and 3 degrees against the 7 of the hips, so the shoulders stay almost
  // square to the direction of travel. The `forward` factor removes the lean in a sidestep and
  // reverses it when walking backward.
  s.turn(B(Bone::Spine), pitch(g.lean * amount * forward) * yaw(-5.0f * amount * forward * std::sin(a)));
  s.turn(B(Bone::Chest), yaw(-3.0f * amount * forward * std::sin(a)));
  s.turn(B(Bone::Head), pitch(-g.lean * 0.5f * amount * forward));
}

std::shared_ptr<AnimClip> gaitClip(std::string name, MoveDir d, const Gait& g) {
  Vector2 dir = moveDirVector(d);
  // The callback refers to locals and parameters of this function, so it must not be kept beyond
  // this call. The same holds for the other builders that capture by reference.
  auto c = makeClip(std::move(name), g.cycle, true, 24, [&](PoseSample& s, float p) { gait(s, p, dir, g); });
  c->rootVelocity = Vector3{dir.x, 0, dir.y} * g.speed;
  // Heels strike when a leg is furthest forward.
  c->addEvent(0.25f * g.cycle, "PlayStepSound", g.volume);
  // Event times are in seconds, hence the factor of the cycle. A walk sounds its steps at 0.2625 s
  // and 0.7875 s.
  c->addEvent(0.75f * g.cycle, "PlayStepSound", g.volume);
  return c;
}

// A start out of the rest into a stride, turning by `turn` degrees on the way.
std::shared_ptr<AnimClip> startClip(std::string name, const Gait& g, float length, float turn) {
  // Multiplying by length / cycle keeps the legs at the tempo of the loop that follows. A 0.4 s
  // walk start ends at phase 0.4 / 1.05, about 0.38, with its stride grown to full.
  auto c = makeClip(std::move(name), length, false, 12, [&](PoseSample& s, float p) {
    gait(s, p * length / g.cycle, {0, 1}, g, rise(p, 0.0f, 1.0f));
    // The hip twist is only a passing lead into the turn, 13.5 degrees at most for a 90 degree
    // start. The lasting turn is made by the root.
    s.turn(B(Bone::Hips), yaw(turn * 0.15f * bump(p, 0.0f, 1.0f)));
  });
  c->rootVelocity = {0, 0, g.speed * 0.5f};
  // Spreads the whole turn over the clip: 90 degrees in 0.6 s is 150 degrees per second. Negative
  // values turn left.
  c->rootTurnSpeed = turn / length;
  return c;
}

// The reverse: a stride settling into the rest.
std::shared_ptr<AnimClip> stopClip(std::string name, const Gait& g, float length, float phaseOffset) {
  // `phaseOffset` picks the leg that is swinging forward as the stop begins: 0 is the left, 0.5
  // the right. The stride fades out while the phase keeps running at the tempo of the gait.
  auto c = makeClip(std::move(name), length, false, 12, [&](PoseSample& s, float p) {
    gait(s, phaseOffset + p * length / g.cycle, {0, 1}, g, 1.0f - rise(p, 0.0f, 1.0f));
  });
  c->rootVelocity = {0, 0, g.speed * 0.4f};
  return c;
}

// ---- upper body: arms holding a long gun ----
void rifleHold(PoseSample& s, float raise = 0.0f) {
  // `raise` is 0 for the relaxed hold and 1 for aiming, and negative values lower the gun. The
  // right upper arm pitches -38 degrees at 0, -68 at 1 and -14 at -0.8. No bone below the upper
  // chest is written.
  s.turn(B(Bone::UpperChest), yaw(-4.0f * raise));
  s.turn(B(Bone::RightShoulder), Quaternion::identity());
  s.turn(B(Bone::LeftShoulder), Quaternion::identity());
  s.turn(B(Bone::RightUpperArm), pitch(-38.0f - 30.0f * raise) * roll(22.0f - 10.0f * raise));
  s.turn(B(Bone::RightForearm), pitch(-75.0f + 10.0f * raise) * yaw(-25.0f));
  s.turn(B(Bone::RightHand), pitch(10.0f) * roll(-10.0f));
  s.turn(B(Bone::LeftUpperArm), pitch(-62.0f - 20.0f * raise) * roll(25.0f));
  s.turn(B(Bone::LeftForearm), pitch(-40.0f) * yaw(35.0f));
  s.turn(B(Bone::LeftHand), roll(20.0f));
  s.turn(B(Bone::Neck), Quaternion::identity());
  s.turn(B(Bone::Head), pitch(4.0f * raise));
}

// For clips whose callbacks pose only the upper body. None of them calls stand() or sets a foot
// curve, so leg poses and feet IK must come from elsewhere.
std::shared_ptr<AnimClip> upper(std::string name, float length, bool loop, const PoseFn& fn, int keys = 16) {
  return makeClip(std::move(name), length, loop, keys, fn);
}

// The bare arms at rest or swinging, for hands-only slots.
void handsPose(PoseSample& s, float swing) {
  // The swing enters with opposite signs, so one arm goes forward as the other goes back.
  s.turn(B(Bone::LeftUpperArm), roll(-8) * pitch(-swing));
  s.turn(B(Bone::RightUpperArm), roll(8) * pitch(swing));
  s.turn(B(Bone::LeftForearm), pitch(-25));
  s.turn(B(Bone::RightForearm), pitch(-25));
  s.turn(B(Bone::LeftHand), Quaternion::identity());
  s.turn(B(Bone::RightHand), Quaternion::identity());
}

// Guard up with both fists; one arm drives forward in the punch.
void punchPose(PoseSample& s, float p, bool rightHand) {
  // `hit` drives the whole strike. At 1 the punching upper arm is at -85 degrees and the forearm
  // has opened from -110 to -10, nearly straight, while the other arm holds its guard.
  float hit = bump(p, 0.15f, 0.6f);
  Bone ua = rightHand ? Bone::RightUpperArm : Bone::LeftUpperArm;
  Bone fa = rightHand ? Bone::RightForearm : Bone::LeftForearm;
  Bone oua = rightHand ? Bone::LeftUpperArm : Bone::RightUpperArm;
  Bone ofa = rightHand ? Bone::LeftForearm : Bone::RightForearm;
  // Mirrors roll and chest yaw for the left hand, so both punches share the same numbers.
  float side = rightHand ? 1.0f : -1.0f;
  s.turn(B(oua), pitch(-55) * roll(side * -20));
  s.turn(B(ofa), pitch(-110));
  s.turn(B(ua), pitch(-55.0f - 30.0f * hit) * roll(side * (20.0f - 15.0f * hit)));
  s.turn(B(fa), pitch(-110.0f + 100.0f * hit));
  s.turn(B(Bone::UpperChest), yaw(side * -25.0f * hit));
  s.turn(B(Bone::LeftHand), Quaternion::identity());
  s.turn(B(Bone::RightHand), Quaternion::identity());
}

std::shared_ptr<AnimClip> punchClip(std::string name, bool rightHand, bool fullBody, float crouch) {
  auto c = makeClip(std::move(name), 0.8f, false, 16, [&](PoseSample& s, float p) {
    // Only the full-body form touches spine and legs. Without it `crouch` has no effect and just
    // the arms and upper chest move.
    if (fullBody) {
      stand(s, crouch);
      // The body window opens at 0.1 and the arm window at 0.15, so the torso leads the fist. The
      // leg opposite the punching hand moves with it.
      s.turn(B(Bone::Spine), yaw((rightHand ? -15.0f : 15.0f) * bump(p, 0.1f, 0.7f)) * pitch(8.0f * bump(p, 0.1f, 0.7f)));
      s.turn(B(rightHand ? Bone::LeftUpperLeg : Bone::RightUpperLeg), pitch(-12.0f * bump(p, 0.1f, 0.8f)));
    }
    punchPose(s, p, rightHand);
  });
  // The fist is out from about a fifth to a half of the clip.
  c->addEvent(0.8f * 0.18f, "MeleeColliders", std::string("on"));
  c->addEvent(0.8f * 0.35f, "PlayAttackSound");
  // Pairs with the "on" event above. With 0.8 s of clip the colliders are switched on at 0.144 s
  // and off at 0.44 s, so a new clip length must be put into all three event times as well as into
  // makeClip.
  c->addEvent(0.8f * 0.55f, "MeleeColliders", std::string("off"));
  return c;
}

// Wind up behind the head and throw overarm; the grenade leaves the hand at 55 %.
std::shared_ptr<AnimClip> throwClip(std::string name, bool fullBody, float crouch) {
  const float length = 1.2f;
  auto c = makeClip(std::move(name), length, false, 24, [&](PoseSample& s, float p) {
    // `back` is the wind-up and `through` the throw. They cross between 0.45 and 0.6, so the arm
    // passes smoothly from one to the other, and both have faded by the end of the clip.
    float back = rise(p, 0.0f, 0.4f) * (1.0f - rise(p, 0.45f, 0.6f));
    float through = rise(p, 0.45f, 0.65f) * (1.0f - rise(p, 0.8f, 1.0f));
    if (fullBody) {
      stand(s, crouch);
      s.turn(B(Bone::Spine), pitch(-10.0f * back + 20.0f * through) * yaw(25.0f * back - 15.0f * through));
      s.turn(B(Bone::LeftUpperLeg), pitch(-20.0f * (back + through)));
    }
    // The upper arm goes from -150 degrees wound up to -110 in the throw, while the forearm below
    // opens from -100 to -10. That opening elbow gives the overarm whip.
    s.turn(B(Bone::RightUpperArm), pitch(-150.0f * back - 110.0f * through) * roll(30.0f * back));
    s.turn(B(Bone::RightForearm), pitch(-100.0f * back - 10.0f * through));
    s.turn(B(Bone::RightHand), pitch(20.0f * through));
    s.turn(B(Bone::LeftUpperArm), pitch(-70.0f * back - 20.0f * through) * roll(10.0f));
    s.turn(B(Bone::LeftForearm), pitch(-30.0f));
    s.turn(B(Bone::LeftHand), Quaternion::identity());
  });
  // At 0.66 s, inside the forward swing that runs from 0.45 to 0.65 of the clip. Moving that
  // window means moving this event too.
  c->addEvent(length * 0.55f, "LaunchGrenade");
  return c;
}

// Fills the table in one pass. Clip and event names are plain strings, so renaming one here needs
// the same change wherever it is looked up.
HumanoidClips make() {
  HumanoidClips k;
  // ---- standing ----
  k.idle = makeClip("Idle", 3.0f, true, 24, [](PoseSample& s, float p) {
    stand(s);
    // Looping poses use whole sine periods, one breath and two slow head turns here, so the last
    // key meets the first without a jump.
    float breath = std::sin(2.0f * kPi * p);
    s.turn(B(Bone::Chest), pitch(1.5f * breath));
    s.turn(B(Bone::Head), pitch(-1.0f * breath) * yaw(3.0f * std::sin(4.0f * kPi * p)));
    s.turn(B(Bone::LeftUpperArm), roll(-1.5f * breath));
    s.turn(B(Bone::RightUpperArm), roll(1.5f * breath));
  });
  // The enum value is the index into all three arrays, so a direction finds its clip without a
  // search.
  for (int i = 0; i < kMoveDirCount; ++i) {
    auto d = static_cast<MoveDir>(i);
    k.walk[static_cast<size_t>(i)] = gaitClip(std::string("Walk_") + moveDirName(d), d, kWalk);
    k.run[static_cast<size_t>(i)] = gaitClip(std::string("Run_") + moveDirName(d), d, kRun);
    k.crouchWalk[static_cast<size_t>(i)] = gaitClip(std::string("Crouch_Walk_") + moveDirName(d), d, kCrouchWalk);
  }
  k.walkStart = startClip("Walk_Forward_Start", kWalk, 0.4f, 0.0f);
  k.walkStart90L = startClip("Walk_Start_90_L", kWalk, 0.6f, -90.0f);
  k.walkStart90R = startClip("Walk_Start_90_R", kWalk, 0.6f, 90.0f);
  k.runStart = startClip("Run_Start", kRun, 0.35f, 0.0f);
  k.runStart90L = startClip("Run_Start_90_L", kRun, 0.5f, -90.0f);
  k.runStart90R = startClip("Run_Start_90_R", kRun, 0.5f, 90.0f);

  // ---- crouching ----
  k.idleToCrouch = makeClip("Idle_To_Crouch", 0.35f, false, 8, [](PoseSample& s, float p) { stand(s, rise(p, 0, 1)); });
  k.crouchToIdle = makeClip("Crouch_To_Idle", 0.35f, false, 8, [](PoseSample& s, float p) { stand(s, 1.0f - rise(p, 0, 1)); });
  k.crouchIdle = makeClip("Crouch_Idle", 2.5f, true, 16, [](PoseSample& s, float p) {
    stand(s, 1.0f);
    s.turn(B(Bone::Chest), pitch(1.5f * std::sin(2.0f * kPi * p)));
  });
  k.crouchAimIdle = makeClip("Crouch_Aim_Idle", 2.5f, true, 16, [](PoseSample& s, float p) {
    stand(s, 0.85f);
    s.turn(B(Bone::Spine), pitch(-6.0f));
    s.turn(B(Bone::Chest), pitch(1.0f * std::sin(2.0f * kPi * p)));
  });
  // Turning on the spot while crouched. The sign of `degrees` selects both the stepping leg and
  // the side it steps to, the hips twist by up to a fifth of the turn, and the root makes the full
  // turn over the 0.6 s.
  auto crouchTurn = [](std::string name, float degrees) {
    auto c = makeClip(std::move(name), 0.6f, false, 12, [degrees](PoseSample& s, float p) {
      stand(s, 0.85f);
      float step = bump(p, 0.1f, 0.9f);
      s.turn(B(degrees < 0 ? Bone::LeftUpperLeg : Bone::RightUpperLeg), swingTowards(degrees < 0 ? -1.0f : 1.0f, 0, 12.0f * step));
      s.turn(B(Bone::Hips), yaw(degrees * 0.2f * step));
    });
    c->rootTurnSpeed = degrees / 0.6f;
    return c;
  };
  k.crouchAimTurn90L = crouchTurn("Crouch_Aim_Turn_90_L", -90.0f);
  k.crouchAimTurn90R = crouchTurn("Crouch_Aim_Turn_90_R", 90.0f);
  k.crouchStartForward = startClip("Crouch_Start_Forward", kCrouchWalk, 0.45f, 0.0f);
  k.crouchStart90L = startClip("Crouch_Start_90_L", kCrouchWalk, 0.6f, -90.0f);
  k.crouchStart90R = startClip("Crouch_Start_90_R", kCrouchWalk, 0.6f, 90.0f);
  k.crouchStart180L = startClip("Crouch_Start_180_L", kCrouchWalk, 0.8f, -180.0f);
  k.crouchStart180R = startClip("Crouch_Start_180_R", kCrouchWalk, 0.8f, 180.0f);
  // The two stops differ only in the starting phase, so the one matching the current foot can be
  // chosen without the legs crossing over.
  k.crouchStopL = stopClip("Crouch_Stop_L", kCrouchWalk, 0.45f, 0.0f);
  k.crouchStopR = stopClip("Crouch_Stop_R", kCrouchWalk, 0.45f, 0.5f);

  // ---- in the air ----
  k.jumpIdle = makeClip("Jump_Idle", 0.5f, false, 12, [](PoseSample& s, float p) {
    // Two separate dips: a deeper one at the start to push off, and a slight bend of the knees in
    // the second half when airborne.
    stand(s, 0.35f * bump(p, 0.0f, 0.35f) + 0.2f * rise(p, 0.5f, 1.0f));
    float up = rise(p, 0.15f, 0.45f);
    s.turn(B(Bone::LeftUpperArm), pitch(-40.0f * up) * roll(-20.0f * up));
    s.turn(B(Bone::RightUpperArm), pitch(-40.0f * up) * roll(20.0f * up));
    // The planted weight falls as the arms rise, which frees the feet from the ground as the body
    // leaves it.
    s.curve("LeftFoot", 1.0f - up).curve("RightFoot", 1.0f - up);
  });
  k.jumpMoving = makeClip("Jump_Moving", 0.5f, false, 12, [](PoseSample& s, float p) {
    // The phase is fixed, so this is a frozen running stride with the left leg 0.8 * 38 = 30.4
    // degrees forward. Only the lower legs move, tucking by different amounts.
    gait(s, 0.25f, {0, 1}, kRun, 0.8f);
    float tuck = bump(p, 0.2f, 1.0f);
    s.turn(B(Bone::LeftLowerLeg), pitch(40.0f * tuck));
    s.turn(B(Bone::RightLowerLeg), pitch(60.0f * tuck));
    s.curve("LeftFoot", 0.0f).curve("RightFoot", 0.0f);
  });
  k.startFalling = makeClip("Start_Falling", 0.3f, false, 8, [](PoseSample& s, float p) {
    // The crouch, arms and foot curves change linearly towards the values of the falling loop,
    // which keeps the hand-over small.
    stand(s, 0.15f * p);
    s.turn(B(Bone::LeftUpperArm), roll(-50.0f * p));
    s.turn(B(Bone::RightUpperArm), roll(50.0f * p));
    s.curve("LeftFoot", 1.0f - p).curve("RightFoot", 1.0f - p);
  });
  k.fallingLoop = makeClip("Falling_Loop", 0.8f, true, 16, [](PoseSample& s, float p) {
    stand(s, 0.25f);
    float w = std::sin(2.0f * kPi * p);
    // Both rolls subtract 10 * w, so the arms tilt to the same side together, as if balancing,
    // instead of flapping.
    s.turn(B(Bone::LeftUpperArm), roll(-55.0f - 10.0f * w) * pitch(-10.0f * w));
    s.turn(B(Bone::RightUpperArm), roll(55.0f - 10.0f * w) * pitch(10.0f * w));
    s.turn(B(Bone::LeftUpperLeg), pitch(-20.0f * w));
    s.turn(B(Bone::RightUpperLeg), pitch(20.0f * w));
    s.curve("LeftFoot", 0.0f).curve("RightFoot", 0.0f);
  });
  k.landHard = makeClip("Jump_Land_Hard", 0.6f, false, 12, [](PoseSample& s, float p) {
    // Starts in the deepest bend, 0.7 of a crouch or about 0.27 m down, and rises from there.
    // There is no root velocity, so a hard landing stops the character on the spot.
    stand(s, 0.7f * (1.0f - rise(p, 0.1f, 1.0f)));
    s.turn(B(Bone::Spine), pitch(15.0f * (1.0f - rise(p, 0.1f, 1.0f))));
  });
  auto landWalk = makeClip("Jump_Land_Walk", 0.5f, false, 12, [](PoseSample& s, float p) {
    // Picks up the stride at the phase that the moving jump holds, left leg forward, and walks
    // half a cycle to the right leg forward. The root already moves at full walking speed.
    gait(s, 0.25f + 0.5f * p, {0, 1}, kWalk, 1.0f);
    s.turn(B(Bone::Spine), pitch(10.0f * (1.0f - p)));
  });
  landWalk->rootVelocity = {0, 0, kWalk.speed};
  k.landWalk = landWalk;

  // ---- death: the knees give, then the body falls on its back ----
  k.death = makeClip("Death", 1.6f, false, 24, [](PoseSample& s, float p) {
    // The two ramps overlap from 0.3 to 0.4, so the body starts to tip before the knees have
    // finished giving. The crouch is multiplied by 1 - fall to straighten the legs again as the
    // body goes down.
    float buckle = rise(p, 0.0f, 0.4f), fall = rise(p, 0.3f, 0.85f);
    stand(s, 0.6f * buckle * (1.0f - fall));
    // The hips end 0.85 m below standing height and 0.45 m back. Nothing brings them up again, so
    // the last key leaves the body lying.
    s.place(B(Bone::Hips), {0, kHipsHeight - 0.25f * buckle - 0.6f * fall, -0.45f * fall});
    s.turn(B(Bone::Hips), pitch(-85.0f * fall));
    s.turn(B(Bone::LeftUpperLeg), pitch(-25.0f * fall));
    s.turn(B(Bone::RightUpperLeg), pitch(-10.0f * fall));
    s.turn(B(Bone::LeftUpperArm), roll(-70.0f * fall));
    s.turn(B(Bone::RightUpperArm), roll(60.0f * fall) * pitch(-20.0f * fall));
    s.turn(B(Bone::Head), yaw(25.0f * fall));
    // Zero curves keep the feet IK from treating the feet as planted while the legs leave the
    // ground.
    s.curve("LeftFoot", 0.0f).curve("RightFoot", 0.0f);
  });

  // ---- upper body ----
  auto holdLoop = [](std::string name, float length, float bob, float raise) {
    return upper(std::move(name), length, true, [bob, raise](PoseSample& s, float p) {
      rifleHold(s, raise);
      float w = std::sin(2.0f * kPi * p);
      s.turn(B(Bone::RightUpperArm), pitch(bob * w));
      s.turn(B(Bone::LeftUpperArm), pitch(bob * w));
    });
  };
  k.weaponIdle = holdLoop("_WeaponIdle", 2.5f, 1.0f, 0.0f);
  // The length equals the cycle of kWalk, and the 0.7 s run hold equals that of kRun, so the arms
  // sway in time with the legs. They are written as plain numbers and have to follow if a cycle
  // changes.
  k.weaponWalk = holdLoop("_WeaponWalk", 1.05f, 3.0f, 0.0f);
  k.weaponRun = upper("_WeaponRun", 0.7f, true, [](PoseSample& s, float p) {
    rifleHold(s, -0.4f);
    float w = std::sin(2.0f * kPi * p);
    s.turn(B(Bone::RightUpperArm), pitch(6.0f * w));
    s.turn(B(Bone::LeftUpperArm), pitch(6.0f * w));
    s.turn(B(Bone::UpperChest), yaw(-6.0f * w));
  });
  auto recoil = [](std::string name) {
    return upper(std::move(name), 0.25f, false, [](PoseSample& s, float p) {
      rifleHold(s, 1.0f);
      // The kick ends at 0.8 of the clip, 0.2 s in, which leaves the last 0.05 s in the steady
      // aiming hold.
      float kick = bump(p, 0.0f, 0.8f);
      s.turn(B(Bone::RightUpperArm), pitch(8.0f * kick));
      s.turn(B(Bone::LeftUpperArm), pitch(6.0f * kick));
      s.turn(B(Bone::UpperChest), pitch(-3.0f * kick));
    });
  };
  k.weaponAttack = recoil("_WeaponAttack");
  auto reload = [](std::string name) {
    return upper(std::move(name), 2.0f, false, [](PoseSample& s, float p) {
      rifleHold(s, 0.0f);
      // The left hand drops to the belt for a magazine and brings it up to the gun.
      float down = bump(p, 0.15f, 0.6f), up = bump(p, 0.5f, 0.85f);
      s.turn(B(Bone::LeftUpperArm), pitch(50.0f * down - 10.0f * up) * roll(-20.0f * down));
      s.turn(B(Bone::LeftForearm), pitch(30.0f * down - 20.0f * up));
      s.turn(B(Bone::UpperChest), yaw(10.0f * (down + up)));
      s.turn(B(Bone::Head), pitch(15.0f * (down + up)));
    });
  };
  k.weaponReload = reload("_WeaponReload");
  auto take = [](std::string name) {
    return upper(std::move(name), 0.8f, false, [](PoseSample& s, float p) {
      // From low at the side, over the shoulder, into the hold.
      rifleHold(s, -1.2f * (1.0f - rise(p, 0.3f, 1.0f)));
      // The extra arm lift ends at 0.6, while the hold is still rising from -1.2 to 0, so the clip
      // finishes in the same pose as the idle hold.
      s.turn(B(Bone::RightUpperArm), pitch(-70.0f * bump(p, 0.0f, 0.6f)));
    });
  };
  k.takeWeapon = take("_TakeWeapon");
  k.aim = upper("Aim", 2.0f, true, [](PoseSample& s, float p) {
    rifleHold(s, 1.0f);
    s.turn(B(Bone::Head), roll(-6.0f) * pitch(2.0f * std::sin(2.0f * kPi * p)));
  });
  k.weaponLowered = upper("Lowered", 2.5f, true, [](PoseSample& s, float p) {
    rifleHold(s, -0.8f);
    s.turn(B(Bone::RightUpperArm), pitch(1.0f * std::sin(2.0f * kPi * p)));
  });
  k.fullbodyMelee = punchClip("_FullbodyMeleeAttack", true, true, 0.0f);
  k.fullbodyCrouchMelee = punchClip("_FullbodyCrouchMeleeAttack", true, true, 1.0f);
  k.grenadeFullBody = throwClip("_GrenadeFullBody", true, 0.0f);
  k.grenadeCrouchFullBody = throwClip("_GrenadeCrouchFullBody", true, 1.0f);

  // ---- ready-made clips for the slots ----
  k.rifleIdle = holdLoop("Rifle Idle", 2.5f, 1.0f, 0.0f);
  k.rifleWalk = holdLoop("Rifle Walk", 1.05f, 3.0f, 0.0f);
  k.rifleRun = upper("Rifle Run", 0.7f, true, [](PoseSample& s, float p) {
    rifleHold(s, -0.5f);
    s.turn(B(Bone::UpperChest), yaw(-7.0f * std::sin(2.0f * kPi * p)));
  });
  k.rifleAttack = recoil("Rifle Fire");
  k.rifleReload = reload("Rifle Reload");
  k.rifleTake = take("Rifle Take");
  k.handsIdle = upper("Hands Idle", 2.5f, true, [](PoseSample& s, float p) { handsPose(s, 2.0f * std::sin(2.0f * kPi * p)); });
  k.handsWalk = upper("Hands Walk", 1.05f, true, [](PoseSample& s, float p) { handsPose(s, 18.0f * std::sin(2.0f * kPi * p)); });
  k.handsRun = upper("Hands Run", 0.7f, true, [](PoseSample& s, float p) {
    handsPose(s, 40.0f * std::sin(2.0f * kPi * p));
    // The elbows are bent further than the 25 degrees of handsPose(), and are written after it for
    // that reason.
    s.turn(B(Bone::LeftForearm), pitch(-70));
    s.turn(B(Bone::RightForearm), pitch(-70));
  });
  k.punchLeft = punchClip("Punch Left", false, true, 0.0f);
  k.punchRight = punchClip("Punch Right", true, true, 0.0f);
  // The hands-only punches and throw pass false for `fullBody`, so they leave the spine and legs
  // untouched but fire the same events at the same times.
  k.handsPunchLeft = punchClip("Hands Punch Left", false, false, 0.0f);
  k.handsPunchRight = punchClip("Hands Punch Right", true, false, 0.0f);
  k.grenadeThrow = throwClip("Grenade Throw", true, 0.0f);
  k.grenadeThrowCrouch = throwClip("Grenade Throw Crouched", true, 1.0f);
  k.grenadeThrowHands = throwClip("Grenade Throw Hands", false, 0.0f);
  return k;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Initialisation of a local static is thread-safe, but that first call bears the cost
// of sampling every clip.
const HumanoidClips& humanoidClips() {
  static const HumanoidClips clips = make();
  return clips;
}

}  // namespace content
