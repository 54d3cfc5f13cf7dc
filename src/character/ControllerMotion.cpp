// The character's frame: heights and landing, movement input and its direction, turning,
// motion on the capsule mover or by root motion, and the navigation-mesh test.
#include <cmath>

#include "character/Controller.h"
#include "camera/CameraController.h"
#include "engine/anim/AnimController.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/NavService.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "common/Headings.h"
#include "character/PhysicsQueries.h"
#include "engine/render/Camera.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Quaternion;
using engine::RaycastHit;
using engine::Vector3;

namespace {

// The character's physics queries, in the world it lives in.
struct Physics {
  engine::World& w;
  bool raycast(const engine::Vector3& o, const engine::Vector3& d, engine::RaycastHit& h, float max, int mask,
               engine::QueryTriggers t = engine::QueryTriggers::UseGlobal) {
    return PhysicsQueries::Raycast(w, o, d, h, max, mask, t);
  }
};
// Built afresh for each query and holds only a reference to the component's world, so use it on
// the spot rather than storing it.
Physics physicsOf(const engine::Component& c) { return {c.world()}; }

using Headings::headingOf;
using Headings::turnBetween;
using Headings::yawed;

// CurrentMoveDirection walks this list to set or clear each flag, matching by text. The spellings
// must stay the same as those returned by directionParam, or a flag would never be turned on.
constexpr std::string_view kDirectionParams[] = {"Forward",  "ForwardRight", "ForwardLeft",   "Left",
                                                 "Right",    "BackwardLeft", "BackwardRight", "Backward"};

std::string_view directionParam(Controller::Direction d) {
  switch (d) {
    case Controller::Direction::Forward: return "Forward";
    case Controller::Direction::Backward: return "Backward";
    case Controller::Direction::Left: return "Left";
    case Controller::Direction::Right: return "Right";
    case Controller::Direction::ForwardLeft: return "ForwardLeft";
    case Controller::Direction::ForwardRight: return "ForwardRight";
    case Controller::Direction::BackwardLeft: return "BackwardLeft";
    case Controller::Direction::BackwardRight: return "BackwardRight";
    case Controller::Direction::Stationary: return {};
  }
  return {};
}

}  // namespace

// ---- B: the frame ----

void Controller::onFrame() {
  if (isCharacterInLobby) return;
  const float dt = world().time().frameDelta;
  // Counted before the adjustment-scene exit, because ChangeCameraType refuses to switch until
  // this has passed 1, and that scene switches views too.
  changeCameraTypeTimeout += dt;
  if (AdjustmentScene) {
    // Only the view switch works in the adjustment scene, on the C key itself.
    if (world().input().keyDown(engine::Key::C)) ChangeCameraType();
    return;
  }
  changeSprintStateTimeout += dt;
  if (noiseCollider) noiseCollider->radius = noiseRadius;
  // The minimap marker is made and placed by the UI manager's minimap, when there is one.
  if (isRemoteCharacter || !ActiveCharacter) return;
  // CheckHeights, ProcessMotion and the other steps below use both pointers without testing them
  // again, so this check has to stay ahead of them.
  if (!anim || !characterMover) return;

  currentCharacterControllerCenter = characterMover->center.y;
  // BodyLookAt reads this parameter back: under 45 degrees off, the upper body's limits open three
  // times as fast. With the top-down camera locked, the aim point stands in for the camera's
  // forward.
  anim->setFloat("CameraAngle", Helper::AngleBetween(transform().forward(), TopDownLocked() ? ToAimPoint() : CameraForward()));

  // The order matters. CheckHeights settles OnFloor, which ProcessMotion reads.
  // ProcessMovementInput fills MoveVector and MoveDirection. SnapAlignCharacterWithCamera needs
  // MoveVector before ProcessMotion rotates and scales it, and ProcessMotion needs the body's new
  // rotation. JumpRiseAndFall comes last, so the gravity it sets is used by the next frame's fall.
  CharacterActions();
  CheckHeights();
  ProcessMovementInput(dt);
  SnapAlignCharacterWithCamera(dt);
  ProcessMotion(dt);
  JumpRiseAndFall(dt);
  CheckNavMesh(dt);
}

Vector3 Controller::CameraForward() const {
  if (thisCamera) return thisCamera->transform().forward();
  return transform().forward();
}

Quaternion Controller::CameraRotation() const {
  if (thisCamera) return thisCamera->transform().rotation();
  return transform().rotation();
}

engine::Vector2 Controller::PivotHeading() const {
  // The rig's main camera is preferred; without a rig or its camera the heading comes from
  // CameraRotation, which itself falls back to the body.
  if (CameraController && CameraController->MainCamera) return headingOf(CameraController->MainCamera->transform().rotation());
  return headingOf(CameraRotation());
}

bool Controller::TopDownLocked() const { return TypeOfCamera == CameraType::TopDown && CameraParameters.lockCamera; }

Vector3 Controller::ToAimPoint() const {
  // The result is not normalized: its length is the distance to the aim point. The callers here
  // only take an angle from it.
  if (CameraController && CameraController->BodyLookAt)
    return CameraController->BodyLookAt->transform().position() - transform().position();
  return transform().forward();
}

// ---- C0, C: heights and landing ----

engine::Routine Controller::MeasureHeights() {
  co_await engine::WaitSeconds{0.1f};
  // A character placed over a gap keeps measuring until it stands on something; one miss
  // would leave it without heights, and so without landings, for good.
  while (true) {
    RaycastHit hit;
    if (BodyObjects.Hips &&
        physicsOf(*this).raycast(BodyObjects.Hips->transform().position(), Vector3::down(), hit, 100.0f,
                                 Helper::LayerMask())) {
      // Setting this ends the wait in CheckHeights, which does nothing while the value is -1. Both
      // heights are ray distances down to the ground, one from the hips and one from the head. If
      // the head ray misses, headHeight keeps its earlier value and the routine still finishes.
      defaultHeight = hit.distance;
      if (BodyObjects.Head && physicsOf(*this).raycast(BodyObjects.Head->transform().position(), Vector3::down(),
                                                       hit, 100.0f, Helper::LayerMask()))
        headHeight = hit.distance;
      co_return;
    }
    co_await engine::NextFrame{};
  }
}

void Controller::CheckHeights() {
  if (defaultHeight == -1) return;
  const bool onFloor = Grounded();
  anim->setBool("OnFloor", onFloor);
  // The flyingUp test keeps a jump from being ended in its first frames, while the capsule is
  // still close to the floor. A jump refused for a low ceiling never sets flyingUp, so it ends
  // here at the next grounded test.
  if (onFloor && anim->getBool("Jump") && !flyingUp) Land();

  if (!BodyObjects.Hips) return;
  RaycastHit hit;
  // Looks for a drop one unit in front of the hips. If the hips stand 1 above the floor and the
  // ground ahead lies 2.5 lower, the ray measures 3.5; that differs from 1 by more than 2, so the
  // floor ahead counts as gone.
  if (physicsOf(*this).raycast(BodyObjects.Hips->transform().position() + transform().forward(), Vector3::down(),
                               hit, 10.0f, Helper::LayerMask())) {
    if (std::fabs(hit.distance - defaultHeight) > 2.0f) {
      // Written only as the flag goes from on to off, so the height first seen at the edge is kept
      // while the character carries on over it.
      if (anim->getBool("OnFloorForward")) anim->setFloat("FallingHeight", hit.distance);
      anim->setBool("OnFloorForward", false);
    } else {
      anim->setBool("OnFloorForward", true);
    }
  } else {
    anim->setBool("OnFloorForward", false);
  }
}

namespace {
// The comparison is exact on purpose: even the smallest shift of the capsule must make Grounded
// ask the physics again.
bool samePoint(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

bool Controller::Grounded() const {
  // A capsule that came to rest on something and has not moved since stands on it still (what
  // stood there may have gone since, but then this frame's fall finds nothing and the next test
  // asks again): the sphere cast would only repeat what the fall found.
  if (restsOnGround_ && characterMover->radius == restRadius_ && characterMover->center.y == restCenterY_ &&
      samePoint(transform().transformPoint(characterMover->center), restCentre_))
    return true;
  return CharacterHelper::CheckIfGrounded(*this, *characterMover, Helper::LayerMask());
}

void Controller::Fall(const Vector3& motion) {
  // The starting height shows whether the fall was cut short. Falling 0.16 from height 5 should
  // end at 4.84; ending at 4.90 with a contact below means the capsule rests on something. A zero
  // fall, as during a jump's rise, never counts as rest.
  const float startY = transform().position().y;
  const engine::CollisionFlags flags = characterMover->Move(motion);
  // At rest: something below stopped the fall short of the whole way down.
  restsOnGround_ = engine::any(flags, engine::CollisionFlags::Below) && motion.y < 0 &&
                   transform().position().y > startY + motion.y + 1e-3f;
  // The recorded shape and place may go stale here, which does no harm: Grounded looks at them
  // only while restsOnGround_ is set. The centre height is recorded because BodyHeight moves it
  // when crouching in first person.
  if (!restsOnGround_) return;
  restRadius_ = characterMover->radius;
  restCenterY_ = characterMover->center.y;
  restCentre_ = transform().transformPoint(characterMover->center);
}

void Controller::Land() {
  isJump = false;
  SmoothIKSwitch = 1;
  flyingUp = false;
  anim->setBool("Jump", false);
  // A landing before gravity has fully returned would leave the character falling slowly off
  // the next ledge.
  currentGravity = defaultGravity;
  if (setHandsAfterJumpTimeout) {
    stopRoutine(setHandsAfterJumpTimeout);
    // Zero stands for no routine waiting, so the next landing does not try to stop the same one
    // again.
    setHandsAfterJumpTimeout = 0;
  }
  // A weapon aimed during the jump gets its hands back after the landing (with the weapons).
}

// ---- D: movement input ----

void Controller::ProcessMovementInput(float dt) {
  directionVector = Vector3::zero();
  // While paused, MoveVector and the direction flags keep their last values; ProcessMotion skips
  // the walking part but still applies the fall.
  if (isPause) {
    anim->setFloat("Horizontal", 0, 0.3f, dt);
    anim->setFloat("Vertical", 0, 0.3f, dt);
    Sprint(false, "press");
    return;
  }
  hasMoveButtonPressed = false;
  ReadMovementInput();
  anim->setBool("PressMoveAxis", hasMoveButtonPressed);
  // The noise radius follows the posture (with the noise sphere).
  CheckCollisionVector = directionVector * 100.0f;

  const bool input = directionVector.sqrMagnitude() > 0.0f;
  const bool tdLocked = TypeOfCamera == CameraType::TopDown && CameraParameters.lockCamera;
  // ProcessMotion clears CanMove when its probe meets an obstacle. The probe's vector has already
  // been refreshed above, so turning the keys away from the wall lets a later probe give movement
  // back.
  if (!CanMove) {
    anim->setFloat("Horizontal", 0, 0.5f, dt);
    anim->setFloat("Vertical", 0, 0.5f, dt);
  } else if (input && TypeOfCamera == CameraType::FirstPerson) {
    anim->setFloat("Horizontal", directionVector.x, 0.1f, dt);
    anim->setFloat("Vertical", directionVector.z, 0.1f, dt);
    // Takes the damped animator values rather than the raw input, so the capsule speeds up along
    // with the animation.
    MoveVector = {anim->getFloat("Horizontal"), 0, anim->getFloat("Vertical")};
  } else if (input) {
    Vector3 v = directionVector;
    // In locked top-down the input is in world axes, while the animator wants it relative to the
    // body. MoveVector is turned back to world axes below, which is why ProcessMotion leaves it
    // unrotated in this mode.
    if (tdLocked) v = transform().inverseTransformDirection(v);
    anim->setFloat("Horizontal", v.x, 0.5f, dt);
    anim->setFloat("Vertical", v.z, 0.5f, dt);
    MoveVector = tdLocked ? transform().transformDirection(v)
                          : Vector3{anim->getFloat("Horizontal"), 0, anim->getFloat("Vertical")};
  } else {
    anim->setFloat("Horizontal", directionVector.x, 0.2f, dt);
    anim->setFloat("Vertical", directionVector.z, 0.2f, dt);
    MoveVector = directionVector;
  }
  // A movement key while aiming crouched in third person drops the aim (with the weapons).

  const Vector3 w = transform().rotation() * Vector3{-directionVector.x, directionVector.y, directionVector.z};
  // Mirroring x makes this the turn the body still needs. With body and camera facing the same
  // way, input (1, 0, 0) becomes the body's left, and the camera's forward lies 90 degrees to the
  // right of that: the angle is +90. Once the body has turned right by 90, the angle is 0.
  angleBetweenCharacterAndCamera = Helper::AngleBetween(w, CameraForward());
  anim->setFloat("Angle", angleBetweenCharacterAndCamera);

  // Between no input and a MoveVector component above 0.2, the Move flag holds its last value, so
  // a start waits until the damped input has built up.
  if (!input) {
    anim->setBool("Move", false);
  } else if (std::fabs(MoveVector.x) > 0.2f || std::fabs(MoveVector.z) > 0.2f) {
    anim->setBool("MoveButtonHasPressed", false);
    anim->setBool("Move", true);
    clickMoveButton = false;
  }
  // The orbit widens while walking and more while sprinting.
  if (SmoothCameraWhenMoving && CameraController) {
    // Standing still, crouch is tested before sprint, so a crouched sprinter at rest gets 5 rather
    // than 5.5. With a frame of 0.02 s, a distance of 5 heading for 6 moves by 0.06.
    const float target = anim->getBool("Move") ? (isSprint ? 7.0f : 6.0f) : isCrouch ? 5.0f : isSprint ? 5.5f : 5.0f;
    float& distance = CameraController->cameraMovementDistance;
    distance = engine::mathf::lerp(distance, target, dt * 3);
  }
  CurrentMoveDirection();
}

Controller::Direction Controller::ClassifyDirection(const Vector3& v) {
  if (v.z > 0) return v.x < 0 ? Direction::ForwardLeft : v.x > 0 ? Direction::ForwardRight : Direction::Forward;
  if (v.z < 0) return v.x < 0 ? Direction::BackwardLeft : v.x > 0 ? Direction::BackwardRight : Direction::Backward;
  return v.x < 0 ? Direction::Left : v.x > 0 ? Direction::Right : Direction::Stationary;
}

void Controller::CurrentMoveDirection() {
  // Elsewhere the input is already relative to the view and its signs are enough. In locked
  // top-down the body faces the aim point while the input stays in world axes, so the direction is
  // the angle between the two.
  if (!TopDownLocked()) {
    MoveDirection = ClassifyDirection(directionVector);
  } else if (std::fabs(directionVector.x) < 0.01f && std::fabs(directionVector.z) < 0.01f) {
    MoveDirection = Direction::Stationary;
  } else {
    const float a = Helper::AngleBetween(transform().forward(), directionVector);
    // Positive angles are to the right. Each sector spans about 45 degrees and owns its upper
    // bound: 23 is still Forward, 24 is ForwardRight. Backward takes what remains on both sides of
    // 180.
    if (a > -23 && a <= 23) MoveDirection = Direction::Forward;
    else if (a > 23 && a <= 68) MoveDirection = Direction::ForwardRight;
    else if (a > 68 && a <= 113) MoveDirection = Direction::Right;
    else if (a > 113 && a <= 158) MoveDirection = Direction::BackwardRight;
    else if (a > -68 && a <= -23) MoveDirection = Direction::ForwardLeft;
    else if (a > -113 && a <= -68) MoveDirection = Direction::Left;
    else if (a > -158 && a <= -113) MoveDirection = Direction::BackwardLeft;
    else MoveDirection = Direction::Backward;
  }
  // The direction's flag on, every other one off (none on when stationary).
  const std::string_view on = directionParam(MoveDirection);
  for (std::string_view p : kDirectionParams) anim->setBool(p, p == on);
}

// ---- E1: turning ----

bool Controller::IsStartState() const {
  static const CharacterHelper::StateNames kStarts{"Walk_Forward", "Walk_Forward_Start", "Walk_Start_90_L",
                                                   "Walk_Start_90_R", "Run_Forward",        "Run_Start",
                                                   "Run_Start_90_L",  "Run_Start_90_R"};
  return kStarts.has(anim->currentState(0));
}

void Controller::SnapAlignCharacterWithCamera(float dt) {
  static const CharacterHelper::StateNames kFallingLoop{"Falling Loop"};
  const bool aim = anim->getBool("Aim");
  const bool allDirections = anim->getBool("Movement in All Directions");
  const bool td = TypeOfCamera == CameraType::TopDown;
  const bool tdLocked = td && CameraParameters.lockCamera;
  const Quaternion current = transform().rotation();
  auto turnToCamera = [&] { return turnBetween(headingOf(current), PivotHeading()); };

  // Unaimed starts and crouched walking turn the body by the movement angle; the branches below
  // turn it toward the camera or aim point. A first-person character standing unaimed usually
  // meets none of them, and CharacterRotation turns it once the view is more than 50 degrees off.
  if ((!aim && IsStartState()) || CharacterHelper::CrouchMovement(*anim)) {
    if (std::fabs(angleBetweenCharacterAndCamera) < 135)
      transform().setRotation(Quaternion::slerp(current, yawed(current, angleBetweenCharacterAndCamera), dt * 3));
  } else if ((std::fabs(MoveVector.x) > 0.8f || std::fabs(MoveVector.z) > 0.8f) &&
             (aim || TypeOfCamera == CameraType::FirstPerson || (td && !tdLocked) || allDirections)) {
    // The slerp covers a share of the turn per frame: at 0.02 s that is a tenth, so a 40-degree
    // turn advances 4 degrees now and less on each later frame.
    transform().setRotation(Quaternion::slerp(current, yawed(current, turnToCamera()), dt * 5));
  } else if (aim || allDirections || td || kFallingLoop.has(anim->currentState(0))) {
    // In locked top-down the body turns toward the rig's aim point.
    const float turn = tdLocked ? Helper::AngleBetween(transform().forward(), ToAimPoint()) : turnToCamera();
    transform().setRotation(Quaternion::slerp(current, yawed(current, turn), dt * 5));
  }
  CurrentRotation = transform().rotation();
}

// ---- E2: motion ----

const CharacterHelper::Speeds& Controller::CurrentSpeeds() const {
  // Jump and JumpRiseAndFall take their height and speed from this same choice, so a change here
  // alters jumps as well as walking.
  if (TypeOfCamera == CameraType::TopDown || (TypeOfCamera == CameraType::ThirdPerson && emulateTDModeLikeTP))
    return TDSpeed;
  return TypeOfCamera == CameraType::ThirdPerson ? TPSpeed : FPSpeed;
}

float Controller::MoveSpeed(const CharacterHelper::Speeds& s) const {
  float speed = 0;
  switch (MoveDirection) {
    case Direction::Forward:
    case Direction::ForwardLeft:
    case Direction::ForwardRight:
      // Sprint is tested before crouch because Sprint can leave a character crouched under a low
      // ceiling and sprinting at once; it then gets the running speed.
      speed = isSprint ? s.RunForwardSpeed : isCrouch ? s.CrouchForwardSpeed : s.NormForwardSpeed;
      break;
    case Direction::Backward:
    case Direction::BackwardLeft:
    case Direction::BackwardRight:
      speed = isSprint ? s.RunBackwardSpeed : isCrouch ? s.CrouchBackwardSpeed : s.NormBackwardSpeed;
      break;
    case Direction::Left:
    case Direction::Right:
      speed = isSprint ? s.RunLateralSpeed : isCrouch ? s.CrouchLateralSpeed : s.NormLateralSpeed;
      break;
    case Direction::Stationary:
      return 0;
  }
  return speed / SpeedDivider();
}

float Controller::SpeedDivider() const {
  // Guards the divisions in MoveSpeed and onRootMotion against zero and negative values. A speed
  // of 6 with a divider of 2 gives 3; with 0 it stays 6, and the warning is logged once rather
  // than on each frame.
  if (speedDivider > 0) return speedDivider;
  if (!warnedDivider_) {
    warnedDivider_ = true;
    engine::Log::warning("speedDivider of " + name() + " is not above 0; speeds are not divided.");
  }
  return 1.0f;
}

void Controller::ProcessMotion(float dt) {
  if (!isPause) {
    const bool td = TypeOfCamera == CameraType::TopDown;
    const bool tdLocked = td && CameraParameters.lockCamera;
    // Brings the input into world axes: by the body on the ground or in free top-down, by the
    // camera during a jump in the other views.
    if (!tdLocked) MoveVector = (td || !isJump) ? transform().rotation() * MoveVector : CameraRotation() * MoveVector;
    if (!td) CheckCollisionVector = CameraRotation() * CheckCollisionVector;
    else if (!tdLocked) CheckCollisionVector = transform().rotation() * CheckCollisionVector;
    // Only longer vectors are cut, so the diagonal (1, 0, 1) is no faster than straight ahead,
    // while a damped start below length 1 keeps its slower pace.
    if (MoveVector.magnitude() > 1) MoveVector = MoveVector.normalized();
    CheckCollisionVector = CheckCollisionVector.normalized();

    const float target = MoveSpeed(CurrentSpeeds());
    // Speed fades six times more slowly than it builds. At 0.02 s a start toward 4 gains 0.24 in
    // the first frame, while a stop from 4 loses 0.04. The remainder does not push an idle
    // character, whose MoveVector is zero, but it gives a quick restart a head start.
    CurrentSpeed = engine::mathf::lerp(CurrentSpeed, target, dt * (MoveDirection == Direction::Stationary ? 0.5f : 3.0f));
    if (!anim->getBool("OnFloor") || isJump) CurrentSpeed = engine::mathf::lerp(CurrentSpeed, 2.0f, dt * 3);
    if (CurrentSpeed < 0) CurrentSpeed = 0;

    // Slope ahead: how much the ground rises over the next metre, so the obstacle ray follows it
    // (no ray, and so no slope, without a direction to probe).
    float slope = 0;
    if (BodyObjects.Hips && CheckCollisionVector.magnitude() * 10.0f > 0) {
      const engine::Transform& hips = BodyObjects.Hips->transform();
      RaycastHit here, ahead;
      if (physicsOf(*this).raycast(hips.position(), Vector3::down(), here, 10.0f, Helper::LayerMask())) {
        // With no ground within 10 below the point ahead, the slope is taken as level, so the
        // obstacle ray does not dip into a gap.
        if (!physicsOf(*this).raycast(hips.position() + hips.forward(), Vector3::down(), ahead, 10.0f,
                                      Helper::LayerMask()))
          ahead = here;
        slope = (ahead.point + ahead.normal * 2.0f).y - (here.point + here.normal * 2.0f).y;
      }
    }
    ProbeObstacle(slope);

    // Height is dropped because the camera's pitch may have tilted the vector; vertical motion
    // belongs to Fall and JumpRiseAndFall.
    MoveVector = {MoveVector.x * CurrentSpeed, 0, MoveVector.z * CurrentSpeed};
    if (isObstacle) {
      anim->setBool("Move", false);
      CanMove = false;
    } else {
      CanMove = true;
      static const CharacterHelper::StateNames kGrenadeThrow{"Grenade_Throw"}, kMelee{"Melee"},
          kCrouchMelee{"Crouch Melee"};
      const engine::StateInfo base = anim->currentState(0);
      bool move = true;
      if (td && kGrenadeThrow.has(base)) move = false;
      // On the ground in third person, the capsule is driven from here only for a standing
      // character that aims or always aims, and not during a melee attack or an animator pause.
      // The unaimed walk is moved by onRootMotion; moving it here too would add both distances.
      if (TypeOfCamera == CameraType::ThirdPerson && !isJump &&
          (isCrouch || !(anim->getBool("Aim") || isAlwaysTpAimEnabled) || (kMelee.has(base) && anim->getBool("Attack")) ||
           kCrouchMelee.has(base) || anim->getBool("Pause")))
        move = false;  // root motion moves the character
      if (move) characterMover->Move(MoveVector * dt);
    }
  }
  // Runs even while paused. Gravity is multiplied by time once, so it acts as a falling speed; the
  // gradual build-up comes from JumpRiseAndFall easing it toward its default.
  Fall(Vector3{0, currentGravity, 0} * dt);
}

void Controller::ProbeObstacle(float slope) {
  const Vector3 origin = transform().position() + Vector3::up() * headHeight;
  const Vector3 direction{CheckCollisionVector.x, slope, CheckCollisionVector.z};
  // The vector is of unit length or zero by now, so the ray is 10 long or is not cast at all, and
  // no direction means no obstacle.
  const float length = CheckCollisionVector.magnitude() * 10.0f;
  RaycastHit hit;
  if (length > 0 && physicsOf(*this).raycast(origin, direction, hit, length, Helper::LayerMask(),
                                             engine::QueryTriggers::Collide)) {
    // The query also reports triggers; when the hit is one, the previous obstacle answer stands.
    if (hit.collider && hit.collider->isTrigger) return;
    if (TypeOfCamera == CameraType::FirstPerson) {
      isObstacle = hit.distance < 1.0f;
      if (isObstacle) CurrentSpeed = 0;
    } else if (hit.distance < 1.0f) {
      isObstacle = true;
    } else if (hit.distance > 1.35f) {
      // Between 1 and 1.35 m the last answer holds, so the character does not stutter at a wall.
      isObstacle = false;
    }
  } else {
    isObstacle = false;
  }
}

// ---- F: root motion ----

void Controller::onRootMotion() {
  if (isCharacterInLobby || TypeOfCamera == CameraType::FirstPerson || !anim || !characterMover) return;
  const float divider = SpeedDivider();
  // The animator and the root-motion step below share this ratio, which keeps the distance moved
  // in step with the animation.
  anim->setFloat("Speed Devider", TPspeedOffset / divider);
  const bool aim = anim->getBool("Aim");
  const bool crouchMoving = CharacterHelper::CrouchMovement(*anim);
  // Through the mover, so root motion slides along walls instead of walking into them.
  if (TypeOfCamera == CameraType::ThirdPerson && !isJump && !aim && (!isAlwaysTpAimEnabled || crouchMoving))
    characterMover->Move(anim->deltaPosition() * (TPspeedOffset / divider));
  // Covers the same cases as the move above, stated by exclusion: first person has already
  // returned, so only unaimed third person on the ground remains.
  if (!(TypeOfCamera == CameraType::TopDown || isJump || aim || (isAlwaysTpAimEnabled && !crouchMoving)))
    transform().setRotation(anim->deltaRotation() * transform().rotation());
}

// ---- B11: navigation mesh ----

void Controller::CheckNavMesh(float dt) {
  checkOnNavMeshTimer += dt;
  // Between samples, onNavMesh and currentNavMeshArea keep their last answer, which can be about a
  // second old.
  if (checkOnNavMeshTimer <= 1.0f) return;
  checkOnNavMeshTimer = 0;
  engine::NavHit hit;
  if (world().service<engine::NavService>().samplePosition(transform().position(), hit, 2.0f,
                                                           engine::navarea::kAllAreas)) {
    onNavMesh = hit.distance <= 4.0f;
    currentNavMeshArea = hit.mask;
  } else {
    currentNavMeshArea = -1;
    onNavMesh = false;
  }
}

}  // namespace Brantwell::QFX::Scripts
