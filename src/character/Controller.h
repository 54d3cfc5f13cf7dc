#pragma once
// The player character: its view and movement mode, speeds, bones, health, noise, input state
// and the links to its inventory, camera rig and UI. One header; the behaviour is spread over
// Controller.cpp (creation, start, initialisation), ControllerInput.cpp (the actions and the
// movement input source), ControllerMotion.cpp (the frame: heights, movement input, turning,
// motion, root motion), ControllerPosture.cpp (jump, sprint, crouch, movement type,
// footsteps) and ControllerHealth.cpp (damage, the HUD's health, death).
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "character/CharacterHelper.h"
#include "character/IKHelper.h"
#include "character/InputHelper.h"
#include "common/Helper.h"
#include "common/Teams.h"
#include "engine/anim/AnimGraph.h"
#include "engine/anim/AnimOverrides.h"
#include "engine/core/Component.h"
#include "engine/core/WorldService.h"
#include "engine/physics/PhysicsTypes.h"
#include "weapons/BodyPartCollider.h"

namespace engine {
class AnimController;
class AudioClip;
class AudioSource;
class CharacterMover;
class EventSystem;
class Image;
class RawImage;
class SphereCollider;
class Text;
class Texture;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class CameraController;
class FixedTouchField;
class HitMarker;
class GameManager;
class InventoryManager;
class ProjectSettings;
class UIManager;

class Controller : public engine::Component {
  BR_COMPONENT(Controller)
 public:
  enum class Direction : int {
    Forward = 0,
    Backward = 1,
    Left = 2,
    Right = 3,
    Stationary = 4,
    ForwardLeft = 5,
    ForwardRight = 6,
    BackwardLeft = 7,
    BackwardRight = 8,
  };

  // ---- fields, in declaration order ----
  // The engine's capsule mover on this object (found or added at initialisation).
  engine::Ref<engine::CharacterMover> characterMover;
  engine::Ref<InventoryManager> inventoryManager;
  // Multiplayer synchronisation; absent in this game.
  engine::Ref<engine::Component> CharacterSync;
  engine::Ref<Scripts::UIManager> UIManager;
  // Optional vehicle interaction; only its presence and tooltip are read.
  engine::Ref<engine::Component> interactionWithCars;
  engine::Ref<engine::EventSystem> eventSystem;
  engine::Ref<Scripts::GameManager> gameManager;
  // Plays the damage sounds.
  engine::Ref<engine::AudioSource> audioSource;
  Teams multiplayerTeam = Teams::Null;
  CanKillOthers canKillOthers = CanKillOthers::OnlyOpponents;
  CharacterHelper::CameraType TypeOfCamera = CharacterHelper::CameraType::ThirdPerson;
  CharacterHelper::CameraType PreviousTypeOfCamera = CharacterHelper::CameraType::ThirdPerson;
  CharacterHelper::CameraParameters CameraParameters;
  CharacterHelper::MovementType movementType = CharacterHelper::MovementType::Standard;
  engine::Ref<engine::AnimController> anim;
  // The graph given to anim at initialisation, under a per-character override table.
  engine::GraphRef characterAnimatorController;
  engine::Ref<engine::AudioSource> FeetAudioSource;
  Helper::AnimationClipOverrides ClipOverrides;
  CharacterHelper::CharacterOffset CharacterOffset;
  CharacterHelper::Speeds FPSpeed, TPSpeed, TDSpeed;
  // Scales the animation's own root motion in third person.
  float TPspeedOffset = 1;
  float health = 100;
  // Noise radii per posture, metres.
  float CrouchIdleNoise = 0, CrouchMovementNoise = 0, SprintMovementNoise = 0, MovementNoise = 0, IdleNoise = 0;
  float bodyRotationUpLimit_y = 0, bodyRotationDownLimit_y = 0, bodyRotationUpLimit_x = 0, bodyRotationDownLimit_x = 0;
  // Hips height above the ground, measured 0.1 s after initialisation; -1 until then.
  float defaultHeight = -1;
  float changeCameraTypeTimeout = 0;
  float currentCharacterControllerCenter = 0;
  // Every speed is divided by it.
  float speedDivider = 1;
  float headMultiplier = 1, bodyMultiplier = 1, handsMultiplier = 1, legsMultiplier = 1;
  float changeSprintStateTimeout = 0;
  float noiseRadius = 0;
  float CurrentSpeed = 0;
  // Index into the project's character tags: picks the footstep set and the weapon hand slot.
  int characterTag = 0;
  // How far the capsule centre moves when crouching in first person.
  float CrouchHeight = 0.5f;
  float defaultCharacterCenter = 0;
  float middleAngleX = 0;
  // Navigation area mask under the character; -1 off the navigation mesh.
  int currentNavMeshArea = -1;
  bool bodyLimit = false;
  bool smoothHandsMovement = true;
  bool oneShotOneKill = false;
  bool ActiveCharacter = false;
  bool isRemoteCharacter = false;
  bool activeJump = true;
  bool isPause = false;
  bool DebugMode = false;
  bool AdjustmentScene = false;
  bool SmoothCameraWhenMoving = true;
  bool CameraFollowCharacter = true;
  bool hasMoveButtonPressed = false;
  bool emulateTDModeLikeTP = false;
  bool onNavMesh = false;
  bool inGrass = false;
  int currentGrassID = 0;
  bool inCar = false;
  bool isAlwaysTpAimEnabled = false;
  CharacterHelper::BodyObjects BodyObjects;
  IKHelper::FeetIKVariables IKVariables;
  // Hit zones in fixed order: 0 and 1 body, 2 head, 3 to 6 legs, 7 to 10 hands.
  std::vector<engine::Ref<engine::Node>> BodyParts = std::vector<engine::Ref<engine::Node>>(11);
  // Aiming pivot on the upper body, and the pivot of the hands' direction.
  engine::Ref<engine::Node> DirectionObject;
  engine::Ref<engine::Node> handDirectionObject;
  // Hidden child "ColliderToCheckObjects" of TopBody, made at start.
  engine::Ref<engine::Node> ColliderToObjectsDetection;
  // The melee attackers touching the character's body colliders.
  std::vector<Attacker> colliderAttackers;
  engine::Ref<engine::Node> thisCamera;
  engine::Ref<engine::SphereCollider> noiseCollider;
  engine::Ref<Scripts::CameraController> CameraController;
  std::vector<std::shared_ptr<engine::Texture>> BloodHoles = std::vector<std::shared_ptr<engine::Texture>>(1);
  std::vector<engine::Ref<engine::Node>> additionalHitEffects;
  std::vector<std::shared_ptr<engine::AudioClip>> damageSounds;
  engine::Ref<engine::Image> healthBarImage;
  engine::Ref<engine::Text> nickNameText;
  engine::Ref<engine::Node> multiplayerStatsBackground;
  engine::Ref<engine::RawImage> blipRawImage;
  std::shared_ptr<engine::Texture> blipMainTexture, blipMultiplayerTexture, blipDeathTexture;
  Direction MoveDirection = Direction::Forward;
  // Raw movement input this frame: x sideways, z forward.
  engine::Vector3 directionVector;
  // World movement per second.
  engine::Vector3 MoveVector;
  engine::Vector3 BodyLocalEulerAngles;
  engine::Quaternion RotationAngle, CurrentRotation;
  engine::OverridesRef newController;
  std::shared_ptr<ProjectSettings> projectSettings;
  // The live on-screen hit direction markers.
  std::vector<engine::Ref<HitMarker>> hitMarkers;
  std::string multiplayerNickname;
  bool isObstacle = false, CanMove = false;
  bool isSprint = false, isJump = false, isCrouch = false;
  bool flyingUp = false;
  // A crouch change is allowed (false for 1 s after one).
  bool crouchTimeOut = true;
  bool firstSceneStart = true;
  bool clickMoveButton = false;
  float SmoothIKSwitch = 1;
  float JumpPosition = 0;
  float hipsAngleX = 0, spineAngleX = 0;
  float headHeight = -1;
  // Vertical speed applied every frame, and the engine's gravity (negative).
  float currentGravity = -9.81f, defaultGravity = -9.81f;
  float newJumpHeight = 0;
  float healthPercent = 100;
  float checkOnNavMeshTimer = 0;
  float currentDamageSoundsDelay = 0;
  int playDamageSoundsDelay = 0;
  float smoothHandsMovementValue = 10;
  float angleBetweenCharacterAndCamera = 0;
  int touchId = -1;
  int currentAnimatorLayer = 0;
  engine::Vector3 CheckCollisionVector;
  engine::Vector2 MobileMoveStickDirection, MobileTouchjPointA, MobileTouchjPointB;
  bool isCharacterInLobby = false;
  engine::RoutineId setHandsAfterJumpTimeout = 0;
  engine::Ref<FixedTouchField> FixedM;

  // ---- operations ----
  void InitializeParameters();
  // Posture actions: the input dispatch calls them; type is "press" (held) or "click" (toggle).
  void Jump();
  void Sprint(bool active, std::string_view type);
  void ActivateSprint();
  void DeactivateSprint();
  void Crouch(bool active, std::string_view type);
  void ActivateCrouch();
  // False when the ceiling keeps the character crouched.
  bool DeactivateCrouch();
  void ChangeMovementType();
  // Footstep events of the movement clips.
  void PlayStepSound(float volume);
  // The speed of the classified direction and posture for one view's speeds.
  float MoveSpeed(const CharacterHelper::Speeds& speeds) const;
  // Direction of the input in the character's frame (x right, z forward) by the keyboard rule.
  static Direction ClassifyDirection(const engine::Vector3& input);

  // Health. The boss and the pursuers strike through the one-argument form, which also plays
  // the hurt sound and flashes the level's damage panel; framework hits name their attack type
  // ("bullet", "headshot", "melee", "fire") and the attacker, when known (nullptr: none).
  void Damage(float damage);
  void Damage(float damage, const std::string& attackType, const Helper::ActorID* attackerActorNumber);
  // A melee or fire trigger of another character touched this one's body.
  void TakingDamageFromColliders(engine::Node* attacker, const std::string& type);
  void TakingDamage(float damage, const std::string& attackType, bool syncInMultiplayer,
                    const Helper::ActorID* attackerActorID);
  // Brings the HUD's health up to date, and dies at 0 or below.
  void ControlHealth(const std::string& attackType, const Helper::ActorID* attackerActorID);
  void Death(const std::string& attackType, const Helper::ActorID* killerActor);
  // The HUD's text of a health value: whole points, halves away from zero; "0" below zero.
  static std::string HealthText(float health);

  // Views. The view key cycles third person -> first person -> top-down -> third person over the
  // active views, at most once a second; the numbered form (0, 1 or 2) goes straight there.
  void ChangeCameraType();
  void ChangeCameraType(int type);
  // The upper body turns toward the rig's aim point within its limits (after the camera moved).
  void BodyLookAt(engine::Node* bodyLookAt);
  // The authored offsets of the upper-body bone, on top of the pose.
  void TopBodyOffset();
  // Follows the upper body: its angles, and in first person the body turns once the view is more
  // than 50 degrees off.
  void CharacterRotation();

  void onCreate() override;
  void onEnable() override;
  void onFirstFrame() override;
  void onFrame() override;
  void onDestroy() override;
  bool wantsRootMotion() const override { return true; }
  void onRootMotion() override;

 private:
  engine::Routine MeasureHeights();
  engine::Routine CrouchTimeout();
  engine::Routine BodyHeight();
  // Waits until the weapon's aiming hands are placed, then switches to type.
  engine::Routine ChangeCameraTimeout(CharacterHelper::CameraType type);
  void ChooseView();
  void BindControls();
  void CharacterActions();
  void ReadMovementInput();
  // speedDivider, read as 1 (with one warning) when it is not above 0.
  float SpeedDivider() const;
  void CheckHeights();
  // The ground is under the capsule: where the last fall came to rest on something, while the
  // capsule is still there, else a sphere cast (CharacterHelper::CheckIfGrounded).
  bool Grounded() const;
  // The fall of the frame: gravity, and the mover's motion when it moves the character.
  void Fall(const engine::Vector3& motion);
  void Land();
  void ProcessMovementInput(float dt);
  void CurrentMoveDirection();
  void SnapAlignCharacterWithCamera(float dt);
  void ProcessMotion(float dt);
  void ProbeObstacle(float slope);
  void JumpRiseAndFall(float dt);
  void CheckNavMesh(float dt);
  // Finds the scene's UI manager or makes one from the template, and puts the HUD up.
  void FindUIManager();
  const CharacterHelper::Speeds& CurrentSpeeds() const;
  // Where the camera looks, and its rotation; the character's own without a camera.
  engine::Vector3 CameraForward() const;
  engine::Quaternion CameraRotation() const;
  // Where the camera rig's pivot faces (the camera without a rig), as ControllerMotion's headingOf.
  engine::Vector2 PivotHeading() const;
  bool TopDownLocked() const;
  // From the character to the rig's aim point (straight ahead without a rig).
  engine::Vector3 ToAimPoint() const;
  bool IsStartState() const;

  // The crouch change last refused by the ceiling started its timeout already.
  bool crouchRefusalTimed_ = false;
  std::vector<engine::RoutineId> changeCameraRoutines_;
  InputHelper::DeviceChangeSubscription deviceChanges_;
  mutable bool warnedDivider_ = false;
  // The last fall stopped on something below with the capsule's centre here, on a capsule of
  // this radius and centre height; any move or change of the capsule since makes it void.
  bool restsOnGround_ = false;
  engine::Vector3 restCentre_;
  float restRadius_ = 0, restCenterY_ = 0;
};

// The characters of a world that came to life (an active object's Controller is created) and
// were not destroyed since: any character a query can hit is among them.
class CharacterRoster : public engine::WorldService {
 public:
  explicit CharacterRoster(engine::World&) {}
  void add(const Controller* c) { live_.push_back(c); }
  void remove(const Controller* c) { std::erase(live_, c); }
  // Whether any character but this one is alive in the world.
  bool anyBut(const Controller* c) const { return live_.size() > (std::find(live_.begin(), live_.end(), c) != live_.end() ? 1u : 0u); }

 private:
  std::vector<const Controller*> live_;
};

}  // namespace Brantwell::QFX::Scripts
