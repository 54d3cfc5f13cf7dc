#pragma once
// The character's editable settings and inventory records, and the static operations of the
// character that other parts of the framework share. Defaults are those a new character gets;
// a placed character takes the scene's values.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Helper.h"
#include "engine/core/Node.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {
class Collider;
class Texture;
class Node;
class Transform;
class Camera;
class CharacterMover;
class AnimController;
class AudioSource;
struct RaycastHit;
struct StateInfo;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Controller;
class InventoryManager;
class Surface;

namespace CharacterHelper {

// Stored by number: views are compared by number and the last one is saved at death.
enum class CameraType : int { ThirdPerson = 0, FirstPerson = 1, TopDown = 2 };
// Standard: the character turns toward where it walks. AllDirections: it keeps facing the
// camera's direction and strafes.
enum class MovementType : int { Standard = 0, AllDirections = 1 };

// Speeds of one view, metres per second unless stated.
struct Speeds {
  BR_RECORD(Speeds)
  float NormForwardSpeed = 4;
  float NormBackwardSpeed = 3;
  float NormLateralSpeed = 3;
  float RunForwardSpeed = 8;
  float RunBackwardSpeed = 6;
  float RunLateralSpeed = 6;
  float CrouchForwardSpeed = 2;
  float CrouchBackwardSpeed = 1.5f;
  float CrouchLateralSpeed = 1.5f;
  // The rise covers JumpSpeed * 0.1 * dt of the remaining height per frame.
  float JumpSpeed = 50;
  // Apex above the take-off height, metres.
  float JumpHeight = 2;
};

// Head-bobbing values of first person (the camera builds its curves from them).
struct BobbingValues {
  BR_RECORD(BobbingValues)
  // A weapon's own record defers to the character's.
  bool useCommonParameters = true;
  Helper::RotationAxes bobbingRotationAxis = Helper::RotationAxes::Z;
  float bobbingAmplitude = 0.7f;  // degrees
  float bobbingDuration = 1.3f;   // seconds
};

struct CameraParameters {
  BR_RECORD(CameraParameters)
  float tpAimDepth = 40;  // field of view while aiming, degrees
  float fpAimDepth = 40;
  float tpXMouseSensitivity = 10, tpYMouseSensitivity = 10;
  float tpAimXMouseSensitivity = 5, tpAimYMouseSensitivity = 5;
  float tpXLimitMin = -40, tpXLimitMax = 80;  // orbit pitch limits (third person and top-down)
  float tpSmoothX = 0.05f, tpSmoothY = 0.1f;  // smoothing times of the third-person camera
  float tdSmoothX = 0.1f;
  float fpAimXMouseSensitivity = 5, fpAimYMouseSensitivity = 5;
  float fpXMouseSensitivity = 10, fpYMouseSensitivity = 10;
  float fpXSmooth = 3, fpYSmooth = 3;  // first-person look smoothing divisors
  float fpXLimitMin = -80, fpXLimitMax = 80;
  float tdXLimitMin = -30, tdXLimitMax = 40;
  float tdXMouseSensitivity = 10;
  float switchCameraSpeed = 10;
  bool activeFP = true, activeTP = true, activeTD = true;
  bool lockCamera = false;
  bool lookAtCursor = false;
  bool alwaysTDAim = true;
  bool alwaysTPAimMode = false;
  std::shared_ptr<engine::Texture> CursorImage;
  BobbingValues bobbingValues;
};

// Offsets and distances of the camera rig.
struct CameraOffset {
  BR_RECORD(CameraOffset)
  float tpCameraOffsetX = 0, tpCameraOffsetY = 0;
  float normCameraOffsetX = 0, normCameraOffsetY = 0, normDistance = 0;
  float aimCameraOffsetX = 0, aimCameraOffsetY = 0, aimDistance = 0;
  float tdCameraOffsetX = 0, tdCameraOffsetY = 0;
  float tdLockCameraOffsetX = 0, tdLockCameraOffsetY = 0;
  float tdLockCameraAngle = 90;
  engine::Vector3 cameraObjPos, cameraObjRot;
  float TDLockCameraDistance = 0;
  float TD_Distance = 0;
  float Distance = 0;
  float TopDownAngle = 80;

  void Clone(const CameraOffset& cloneFrom) { *this = cloneFrom; }
};

struct CharacterOffset {
  BR_RECORD(CharacterOffset)
  engine::Vector3 directionObjRotation;
  engine::Vector3 handsDirectionObjRotation;
  float xRotationOffset = 0, yRotationOffset = 0, zRotationOffset = 0;
  // The capsule's centre height is set to its negation.
  float CharacterHeight = -0.51f;

  void Clone(const CharacterOffset& cloneFrom) { *this = cloneFrom; }
};

// The bones the character's code turns and reads.
struct BodyObjects {
  BR_RECORD(BodyObjects)
  engine::Ref<engine::Node> RightHand, LeftHand;
  // The spine bone that the upper-body aim rotates.
  engine::Ref<engine::Node> TopBody;
  engine::Ref<engine::Node> Head, Hips, Chest;
};

// ---- inventory records ----

// A kit that adds health points or ammunition.
struct Kit {
  BR_RECORD(Kit)
  int AddedValue = 0;
  std::shared_ptr<engine::Texture> Image;
  std::string PickUpId;
  // Empty fits any weapon.
  std::string ammoType;
};

// One entry held in a slot: a weapon object, or bare hands.
struct Weapon {
  BR_RECORD(Weapon)
  engine::Ref<engine::Node> weapon;
  bool fistAttack = false;
  std::vector<Kit> WeaponAmmoKits;
};

// One entry of a slot as configured in the scene.
struct WeaponSlotInInventory {
  BR_RECORD(WeaponSlotInInventory)
  engine::Ref<engine::Node> weapon;
  bool fistAttack = false;
};

struct InventorySlot {
  BR_RECORD(InventorySlot)
  int currentWeaponInSlot = 0;
  std::vector<WeaponSlotInInventory> weaponSlotInInspector = std::vector<WeaponSlotInInventory>(1);
  std::vector<Weapon> weaponSlotInGame;
};

// ---- operations ----

// Index i when weapon i of the slot can be held, else -1 (also for a slot or index out of range).
int CheckWeapon(const std::vector<InventorySlot>& slots, int currentSlot, int i);
// The first usable index from currentWeaponIndex upward (plus) or downward; -1 when none.
int FindWeapon(const std::vector<InventorySlot>& slots, int currentSlot, int currentWeaponIndex, bool plus);
// Wires the inventory screen's buttons to the inventory, when there is a UI manager.
void SetInventoryUI(Controller& controller, InventoryManager& inventoryManager);
// The character's melee colliders never deal damage by themselves: they start disabled.
void SetMeleeCollider(engine::Collider* collider, Controller* controller, float damage, const std::string& type);
// A point drawn evenly inside the zone's footprint, dropped onto the ground beneath it.
engine::Vector3 GetRandomPointInRectangleZone(const engine::Node& spawnZone);

// A fixed set of state names, hashed once: the character asks after several of them every frame.
class StateNames {
 public:
  StateNames(std::initializer_list<std::string_view> names);
  // The state is one of them, by its own name or its "Layer.State" path (as StateInfo::isName).
  bool has(const engine::StateInfo& state) const;

 private:
  std::vector<std::uint32_t> hashes_;
};

// Layer 0 plays one of the crouched movements.
bool CrouchMovement(const engine::AnimController& anim);
// The ground is under the capsule: a sphere of its radius swept down from its centre.
bool CheckIfGrounded(const Controller& character, const engine::CharacterMover& mover, int layerMask);
// "Movement in All Directions" follows the movement mode and the always-aim mode.
void MovementInAllDirectionsStatus(Controller& controller);
// Something is above the capsule (within 100 m); the hit lands in hit.
bool CheckIfCeiling(const Controller& character, const engine::CharacterMover& mover, engine::RaycastHit& hit,
                    int layerMask);
// Plays one of the surface's footstep clips for the tag ("character" sets, else enemy sets).
void PlayStepSound(const Surface* surface, engine::AudioSource* source, int tagIndex, float volume,
                   const std::string& type);

// ---- hit markers ----

// A marker on the character's HUD of where damage came from (a copy of one of the HUD's marker
// templates, under the same parent); nullptr when the HUD has none.
engine::Node* CreateHitMarker(Controller& controller, engine::Node* enemy, const engine::Vector3& targetPosition);

// ---- view switching ----

// Leaves one view for another: the movement mode follows, a top-down target without aiming or a
// locked camera becomes third person emulating top-down, the weapon's animations are reset, and
// the new view is applied.
void SwitchCamera(CameraType curType, CameraType newType, Controller& controller);
// Applies a view to the character: animation flags and layers, capsule, weapon pose, limits; then
// the rig takes its offsets and sensitivities afresh. Top-down and first person apply only when
// active; third person always does.
void ChangeCameraType(CameraType curType, CameraType newType, Controller& controller);
void ResetCameraParameters(CameraType curType, CameraType newType, Controller& controller);
// The weapon's animations for the view, and the upper-body layers back to their idle state.
void ResetAnimations(Controller& controller, CameraType cameraType);
// Undoes the first-person crouch shift of the capsule, at once.
void SetFPCamera(Controller& controller);
// One step of the top-down modes: free (emulated) -> always aiming -> locked -> locked aiming at
// the cursor -> free.
void ChangeTDMode(Controller& controller);

// ---- camera rig placement ----

// Orbit point: above the character (at the head while jumping, else height + 2), then
// distance metres back along the rotation (pitch RotationX, yaw RotationY).
engine::Vector3 CalculatePosition(float RotationX, float RotationY, float distance, const Controller& thisController,
                                  float height, bool isJump);
// The same orbit at two distances along one turn (the camera's and its aim point's).
std::array<engine::Vector3, 2> CalculatePositions(float RotationX, float RotationY, float distance1, float distance2,
                                                  const Controller& thisController, float height, bool isJump);
// Top-down point: pitch tdAngle and height + 2, or level at height 0 for type "body".
engine::Vector3 CalculatePosition(float RotationY, float distance, const Controller& thisController, float tdAngle,
                                  float height, const std::string& type);
// Line casts from `from` to the four near-plane corners of the camera placed at `to` and to the
// point a near-clip distance behind it: the nearest hit distance, -1 when all are clear
// (triggers do not count). The listed objects get their renderers back first and leave the list.
float CheckCameraPoints(const engine::Vector3& from, const engine::Vector3& to,
                        std::vector<engine::Ref<engine::Node>>& disabledObjects, const engine::Transform& transform,
                        const engine::Camera& camera);

}  // namespace CharacterHelper
}  // namespace Brantwell::QFX::Scripts
