#pragma once
// The weapon records (attacks, fire modes, hand-pose entries and their slots) and the static
// operations that weapons, the inventory, projectiles and opponents share: where a shot goes,
// what a hit does, flying bullets and tracers, clip choice, the minigun barrel.
#include <memory>
#include <string>
#include <vector>

#include "common/Helper.h"
#include "engine/anim/AnimClip.h"
#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {
class AudioClip;
class BoxCollider;
class Collider;
class Component;
class Node;
class ParticleSystem;
class Texture;
class DecalProjector;
class LineRenderer;
class Transform;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Controller;
class InventoryManager;
class Surface;
class WeaponController;

namespace WeaponsHelper {

// Stored per attack and compared by number.
enum class TypeOfAttack : int { Bullets = 0, Rockets = 1, GrenadeLauncher = 2, Flame = 3, Melee = 4, Grenade = 5, Minigun = 6 };
// Raycast: the hit is instant along a ray. InstantiateBullet: a visible bullet flies there.
enum class ShootingMethod : int { Raycast = 0, InstantiateBullet = 1 };
// How the HUD crosshair is put together from the attack's pieces.
enum class CrosshairType : int { OnePart = 0, TwoParts = 1, FourParts = 2 };

// One fire mode of a bullet attack: entry 0 single shots, entry 1 automatic fire.
struct BulletsSettings {
  BR_RECORD(BulletsSettings)
  bool Active = true;
  int weapon_damage = 0;
  float RateOfShoot = 0.5f;  // seconds between shots
  float bulletsScatterX = 0.02f, bulletsScatterY = 0.02f;
  std::shared_ptr<engine::Texture> attackImage;
};

// One attack of a weapon; the current attack decides what the attack input does.
struct Attack {
  BR_RECORD(Attack)
  TypeOfAttack AttackType = TypeOfAttack::Bullets;
  Helper::RotationAxes barrelRotationAxes = Helper::RotationAxes::X;
  std::vector<WeaponsHelper::BulletsSettings> BulletsSettings = std::vector<WeaponsHelper::BulletsSettings>(2);
  ShootingMethod shootingMethod = ShootingMethod::Raycast;
  engine::Ref<engine::Node> bulletPrefab;
  std::shared_ptr<engine::Texture> attackImage;
  std::shared_ptr<engine::Texture> mobileAttackButton;
  // Attack clips per view: first person, third person, third person crouching, top down.
  std::vector<engine::ClipRef> fpAttacks = std::vector<engine::ClipRef>(2);
  std::vector<engine::ClipRef> tpAttacks = std::vector<engine::ClipRef>(2);
  std::vector<engine::ClipRef> tpCrouchAttacks = std::vector<engine::ClipRef>(1);
  std::vector<engine::ClipRef> tdAttacks = std::vector<engine::ClipRef>(2);
  // Its length is the whole timing of a reload.
  engine::ClipRef reloadAnimation;
  float RateOfAttack = 0.5f;  // minimum seconds between attacks
  float bulletsScatterX = 0.02f, bulletsScatterY = 0.02f;
  float flightSpeed = 20;
  float GrenadeExplosionTime = 3;
  float attackDistance = 50;
  float CrosshairSize = 25;
  float attackNoiseRadiusMultiplier = 2;
  // Flames count seconds of fire, so the amounts are real numbers.
  float curAmmo = 12, maxAmmo = 12, inventoryAmmo = 24;
  // How thick a wall this attack shoots through, as a factor on the surface's width.
  float penetrationMultiplier = 1;
  int weapon_damage = 10;
  int inspectorTab = 0;
  int currentBulletType = 0;  // 0 single, 1 automatic
  // Middle, up, down, right, left.
  std::vector<engine::Vector2> crosshairPartsPositions{{0, 0}, {0, 30}, {0, -30}, {30, 0}, {-30, 0}};
  // Spare magazine copies; for rockets, the loaded rocket.
  std::vector<engine::Ref<engine::Node>> TempMagazine;
  // The magazine model; for rockets and launched grenades also the projectile template.
  engine::Ref<engine::Node> magazine;
  engine::Ref<engine::Node> Barrel;
  engine::Ref<engine::Node> MuzzleFlash;
  engine::Ref<engine::Node> Shell;
  engine::Ref<engine::Node> bulletTrail;
  engine::Ref<engine::Node> AttackSpawnPoint;
  engine::Ref<engine::Node> ShellPoint;
  engine::Ref<engine::Node> Explosion;
  engine::Ref<engine::BoxCollider> AttackCollider;
  std::vector<engine::Ref<engine::ParticleSystem>> attackEffects;
  std::shared_ptr<engine::AudioClip> AttackAudio, ReloadAudio, NoAmmoShotAudio;
  std::shared_ptr<engine::Texture> UpPart, DownPart, LeftPart, RightPart, MiddlePart;
  CrosshairType sightType = CrosshairType::OnePart;
  bool StickToObject = false;
  bool autoAttack = false;
  bool ExplodeWhenTouchGround = true;
  bool showTrajectory = true;
  bool spawnShellsImmediately = true;
  bool applyForce = true;
  bool applyGravity = true;
  bool useTakeAnimation = true;
  bool flashExplosion = false;
  std::string ammoName = "gun";
  // Which fire mode a bullet attack starts in (0 single, 1 automatic).
  int bulletTypeInspectorTab = 0;
};

// The weapon's hand poses for one settings slot.
struct WeaponInfo {
  BR_RECORD(WeaponInfo)
  engine::Vector3 WeaponSize, WeaponPosition, WeaponRotation;
  engine::Vector3 RightHandPosition, LeftHandPosition, RightHandRotation, LeftHandRotation;
  engine::Vector3 RightCrouchHandPosition, LeftCrouchHandPosition, RightCrouchHandRotation, LeftCrouchHandRotation;
  engine::Vector3 RightAimPosition, LeftAimPosition, RightAimRotation, LeftAimRotation;
  engine::Vector3 RightHandWallPosition, LeftHandWallPosition, RightHandWallRotation, LeftHandWallRotation;
  engine::Vector3 RightElbowPosition, LeftElbowPosition;
  float FingersRightX = 0, FingersLeftX = 0, FingersRightY = 0, FingersLeftY = 0, FingersRightZ = 0, FingersLeftZ = 0;
  float ThumbRightX = 0, ThumbLeftX = 0, ThumbRightY = 0, ThumbLeftY = 0, ThumbRightZ = 0, ThumbLeftZ = 0;
  bool disableIkInNormalState = false;
  bool disableIkInCrouchState = false;
  bool disableElbowIK = true;
  // Editor bookkeeping.
  std::string SaveTime, SaveDate;
  bool HasTime = false;
  float timeInHand_FPS = 0, timeBeforeCreating_FPS = 0, timeInHand_TPS = 0, timeBeforeCreating_TPS = 0;

  // Every pose field of the other entry (the editor bookkeeping stays).
  void Clone(const WeaponInfo& other);
};

// Which settings slot serves a character tag in each view.
struct IKSlot {
  BR_RECORD(IKSlot)
  int fpsSettingsSlot = 0, tpsSettingsSlot = 0, tdsSettingsSlot = 0;
  int currentTag = 0;
};

// The hand targets, the pose markers and the elbow hints of a weapon.
struct IKObjects {
  BR_RECORD(IKObjects)
  engine::Ref<engine::Node> RightObject, LeftObject;
  engine::Ref<engine::Node> RightAimObject, LeftAimObject;
  engine::Ref<engine::Node> RightCrouchObject, LeftCrouchObject;
  engine::Ref<engine::Node> RightWallObject, LeftWallObject;
  engine::Ref<engine::Node> RightElbowObject, LeftElbowObject;
};

struct WeaponAnimation {
  BR_RECORD(WeaponAnimation)
  engine::ClipRef idle, take, fpWalk, fpRun;
};

// ---- choosing clips ----

// A random index in [0, count), never the last one twice running: a repeat moves on to the next
// index (wrapping). The result becomes the last index. -1 for an empty list.
int GetRandomIndex(const std::vector<engine::ClipRef>& animations, int& lastAttackAnimationIndex);
// The clip switches the damage triggers itself ("MeleeColliders" events).
bool HasAnimationCollidersEvent(const engine::ClipRef& animationClip);
// Length in seconds; a missing clip counts as 0 (the caller warns once).
float ClipLength(const engine::ClipRef& clip);

// ---- the weapon on its character ----

// Local weapons: never in top-down or while the character is paused.
bool CanAim(bool isMultiplayerWeapon, const Controller& controller);
void MinigunBarrelRotation(WeaponController& weaponController);
void SetHandsSettingsSlot(int& settingsSlotIndex, int tag, int cameraType, const WeaponController& weaponController);
void ReplaceRunAnimation(Controller& controller, const engine::ClipRef& animation, float speedMultiplier,
                         bool resetAnimationSpeed, float aimAnimationMultiplier);
// The weapon's local scale (unless WeaponSize is zero), position and angles.
void PlaceWeapon(const WeaponInfo& weaponInfo, engine::Node& target);

// ---- inventory ----

// A copy of the template in slot index, held by the character; the copy starts inactive.
engine::Node* InstantiateWeapon(engine::Node& weapon, int index, InventoryManager& manager, Controller* controller);
void SetWeaponController(engine::Node& instance, engine::Node& original, InventoryManager& manager,
                         Controller* controller);

// ---- shots ----

// The point the current attack aims at, written to the weapon's hit and attackDirection. False
// only in the top-down modes when the ray hits nothing.
bool UpdateAttackDirection(WeaponController& script, engine::RaycastHit& raycastHit, bool& isHit);
// A visible bullet that flies from startPoint through targetPoint.
void InstantiateBullet(WeaponController& weaponController, const engine::Vector3& startPoint,
                       const engine::Vector3& targetPoint);
// A tracer from startPoint to targetPoint.
void CreateTrail(const engine::Vector3& startPoint, const engine::Vector3& targetPoint, engine::Node& trailPrefab);

// ---- grenades ----

// The world gravity's y for the current attack's flight, 0 when it flies straight.
float GrenadeGravity(const WeaponController& weaponController);
// The velocity a grenade of the current attack leaves startPoint with, by the owner's view.
engine::Vector3 GrenadeStartVelocity(WeaponController& weaponController, const engine::Vector3& startPoint);
// Draws the throw path from startPoint (fading in), or fades it out and hides it.
void ShowGrenadeTrajectory(bool enable, const engine::Vector3& startPoint, engine::LineRenderer* lineRenderer,
                           Controller* controller, WeaponController* weaponController,
                           engine::Transform& characterTransform);

// ---- hits ----

void CheckBulletRaycast(const engine::RaycastHit& raycastHit, WeaponController& weaponController);
void CheckBulletRaycast(engine::Collider* collider, const engine::Vector3& point, const engine::Vector3& normal,
                        WeaponController& weaponController);
// The routine itself: target is the struck node (none when nothing was hit).
void CheckBulletRaycast(engine::Node* target, const engine::Vector3& hitPoint, const engine::Vector3& hitNormal,
                        WeaponController& weaponController, bool isPenetration, bool isRicochet);
void BulletRicochet(const engine::Vector3& hitPoint, const engine::Vector3& hitNormal, WeaponController& weaponController,
                    const Surface& surface);
void BulletPenetration(const Surface& surface, WeaponController& weaponController, const engine::Vector3& hitPoint);
engine::Node* CreateSparks(const Surface& surface, const engine::Vector3& position, const engine::Quaternion& rotation,
                           engine::Node* parent);
void CreateHitPoint(const Surface& surface, const engine::Vector3& position, const engine::Quaternion& rotation,
                    engine::Node* parent);
engine::Node* CreateBlood(const engine::Node& bloodProjector, const engine::Vector3& position,
                          const engine::Quaternion& rotation, engine::Node* parent,
                          const std::vector<std::shared_ptr<engine::Texture>>& bloodHoles);
void InstantiateAdditionalBloodEffects(const std::vector<engine::Ref<engine::Node>>& effects,
                                       const engine::Vector3& position, const engine::Quaternion& rotation,
                                       engine::Node* parent);

}  // namespace WeaponsHelper
}  // namespace Brantwell::QFX::Scripts
