#pragma once
// Small stateless jobs that the whole framework repeats: angle arithmetic, arrival tests,
// ray-cast layer masks, camera near-plane corners and frustum tests, building plain objects,
// materials, canvases and UI elements, random names and a frame-counting wait.
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Math.h"

namespace engine {
class Node;
class Button;
class Camera;
class Sprite;
class Material;
class LineRenderer;
class Canvas;
class EventSystem;
class AnimClip;
class AnimController;
enum class PrimitiveType;
enum class Bone;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

namespace WeaponsHelper {
struct IKObjects;
struct WeaponInfo;
}  // namespace WeaponsHelper
class Controller;
class WeaponController;
class InventoryManager;
class UIManager;

class Helper {
 public:
  // The layers the framework uses by number: the overlay camera's layer (the held weapon drawn
  // over everything) and the character's noise sphere.
  static constexpr int OverlayLayer = 8;
  static constexpr int NoiseLayer = 12;

  // ---- shared value types ----

  // The four corners of a camera's near clip plane, in world space.
  struct ClipPlanePoints {
    engine::Vector3 UpperRight;
    engine::Vector3 UpperLeft;
    engine::Vector3 LowerRight;
    engine::Vector3 LowerLeft;
  };

  // Who dealt damage: with type "instanceID" the attacker's instance number, otherwise a
  // networked player number.
  struct ActorID {
    int actorID = 0;
    std::string type;
  };

  enum class NextPointAction : int { NextPoint = 0, RandomPoint = 1, ClosestPoint = 2, Stop = 3 };
  enum class RotationAxes : int { X = 0, Y = 1, Z = 2 };
  enum class AxisButtonValue : int { Plus = 0, Minus = 1, Both = 2 };
  enum class CubeSolid : int { Solid = 0, Wire = 1 };

  struct ChangeShaderMode {
    enum class BlendMode : int { Opaque = 0, Cutout = 1, Fade = 2, Transparent = 3 };
    // Sets the blend factors, depth writes, keywords and render queue of a "Standard" material.
    static void ChangeRenderMode(engine::Material& material, BlendMode blendMode);
  };

  // Layer culling of a camera, by mask or by layer name (an unknown name is an empty mask).
  struct CameraExtensions {
    static void LayerCullingShow(engine::Camera& cam, int layerMask);
    static void LayerCullingShow(engine::Camera& cam, std::string_view layer);
    static void LayerCullingHide(engine::Camera& cam, int layerMask);
    static void LayerCullingHide(engine::Camera& cam, std::string_view layer);
    static void LayerCullingToggle(engine::Camera& cam, int layerMask);
    static void LayerCullingToggle(engine::Camera& cam, std::string_view layer);
    // Shows when not yet included and isOn, hides when included and not isOn.
    static void LayerCullingToggle(engine::Camera& cam, int layerMask, bool isOn);
    static void LayerCullingToggle(engine::Camera& cam, std::string_view layer, bool isOn);
    // The overlap with the culling mask, read as a signed number, is above zero (so layer 31
    // alone never counts as included).
    static bool LayerCullingIncludes(const engine::Camera& cam, int layerMask);
    static bool LayerCullingIncludes(const engine::Camera& cam, std::string_view layer);
  };

  // The override table of an animation controller as (base clip, replacement) pairs, indexed by
  // the base clip's name. Fill it from the controller's overrides, write entries, apply it back.
  class AnimationClipOverrides : public std::vector<std::pair<std::shared_ptr<const engine::AnimClip>,
                                                              std::shared_ptr<const engine::AnimClip>>> {
   public:
    using ClipRef = std::shared_ptr<const engine::AnimClip>;
    using List = std::vector<std::pair<ClipRef, ClipRef>>;

    // One entry by name: reads the replacement, and writing replaces it in the first matching
    // pair. A name that no base clip bears reads as null and takes no writes.
    class Entry {
     public:
      Entry(AnimationClipOverrides& owner, std::string_view name) : owner_(owner), name_(name) {}
      operator ClipRef() const { return std::as_const(owner_).get(name_); }
      Entry& operator=(ClipRef clip) {
        owner_.set(name_, std::move(clip));
        return *this;
      }

     private:
      AnimationClipOverrides& owner_;
      std::string name_;
    };

    AnimationClipOverrides() = default;
    explicit AnimationClipOverrides(int capacity) { reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0); }

    using List::operator[];
    ClipRef operator[](std::string_view name) const { return get(name); }
    Entry operator[](std::string_view name) { return Entry(*this, name); }
    ClipRef get(std::string_view name) const;
    // False when no base clip bears the name (nothing is added then).
    bool set(std::string_view name, ClipRef clip);
  };

  // A frame-counting wait. Inside a routine: co_await Helper::WaitFor::Frames(3);
  // as a routine of its own: component.startRoutine(Helper::WaitFor::Frames(3)).
  struct WaitFor {
    int frameCount = 0;
    static WaitFor Frames(int frameCount) { return WaitFor{frameCount}; }

    bool await_ready() const noexcept { return frameCount <= 0; }
    void await_suspend(engine::Routine::Handle h) const;
    void await_resume() const noexcept {}
    // The same wait as a routine that yields once per frame, frameCount times.
    operator engine::Routine() const;
  };

  // ---- angles and numbers ----
  static float ClampAngle(float angle, float min, float max);
  static float ConvertAngle(float angle);
  static float AngleBetween(const engine::Vector3& direction1, const engine::Vector3& direction2);
  static engine::Vector2 AngleBetween(const engine::Vector3& direction1, const engine::Node* obj);
  // The same against a world rotation already at hand (the object's).
  static engine::Vector2 AngleBetween(const engine::Vector3& direction1, const engine::Quaternion& rotation);
  static float AngleBetween(const engine::Vector3& direction1, const engine::Vector3& position1,
                            std::string_view empty);
  static bool IsBetween(double testValue, double bound1, double bound2);
  static bool ReachedPositionAndRotation(const engine::Vector3& position1, const engine::Vector3& position2,
                                         const engine::Vector3& angles1, const engine::Vector3& angles2);
  static bool ReachedPositionAndRotation(const engine::Vector3& position1, const engine::Vector3& position2,
                                         float positionDelta);
  static bool ReachedPositionAndRotationAccurate(engine::Vector3& position1, const engine::Vector3& position2,
                                                 engine::Vector3& angles1, const engine::Vector3& angles2,
                                                 float rotationError, float positionError);
  static engine::Vector3 MoveObjInNewPosition(const engine::Vector3& position, const engine::Vector3& newPosition,
                                              float Speed);
  static engine::Vector2 RadianToVector2(float radian);
  static engine::Vector2 DegreeToVector2(float degree);
  static int GetRandomIndex(int& index, int count);
  static int Bit(int a, int b);
  static engine::Color GetAreaColor(int i);
  static std::string GenerateRandomString(int count);
  static std::string CorrectName(std::string_view currentName);
  static std::vector<bool> ButtonsStatus(int size);
  // Exact name match; no controller has no parameters.
  static bool HasParameter(std::string_view paramName, const engine::AnimController* animator);

  // ---- layers ----
  // The mask of a fixed set of layer names. Layers are named once, at start-up, and never
  // renamed, so once every name has its layer the mask is kept instead of looked up by name
  // again (the character, its camera and its weapons ask for theirs many times a frame).
  class NamedLayers {
   public:
    NamedLayers(std::initializer_list<std::string_view> names) : names_(names) {}
    int mask() const;

   private:
    std::vector<std::string_view> names_;
    mutable int mask_ = 0;
    mutable bool final_ = false;
  };
  static int LayerMask();
  static int MultiplayerLayerMask(bool isMultiplayerWeapon);
  static bool HasLayer(int layerMask, int layer);
  static std::array<bool, 32> HasLayers(int layerMask);
  static void ChangeLayersRecursively(engine::Node* node, std::string_view name);

  // ---- cameras ----
  static ClipPlanePoints NearPoints(const engine::Vector3& pos, const engine::Camera& camera);
  // The same with the camera's world rotation already at hand.
  static ClipPlanePoints NearPoints(const engine::Vector3& pos, const engine::Camera& camera,
                                    const engine::Quaternion& facing);
  // Only the object's pivot is tested against the six frustum planes (on a plane counts as seen).
  static bool canSeeObject(const engine::Node* go, const engine::Camera* camera);
  // type "GameManager" leaves the camera as it comes; any other type makes it the depth-only
  // overlay that draws layer 8 alone.
  static engine::Camera* NewCamera(std::string_view name, engine::Node* parent, std::string_view type);

  // ---- scene objects ----
  // An invisible marker primitive (renderer off, colour with alpha 0), scaled size / 100, on the
  // character layer. mode only matters to how the markers are shown in the settings.
  static engine::Node* NewObject(engine::Node* parent, std::string_view name, engine::PrimitiveType type,
                                 const engine::Color& color, float size, CubeSolid mode);
  static engine::Node* NewObject(engine::Node* parent, std::string_view name);
  // A "Standard" material in Fade mode.
  static std::shared_ptr<engine::Material> NewMaterial(const engine::Color& color);
  // The grenade path line: off until used, 50 points, thin, no shadows.
  static void SetLineRenderer(engine::LineRenderer*& lineRenderer, engine::Node* parent,
                              std::shared_ptr<engine::Material> trailMaterial);
  static void EnableAllParents(engine::Node* childObject);
  // World pose of src onto dst, then down the tree through children of the same name.
  static void CopyTransformsRecurse(const engine::Node* src, engine::Node* dst);

  // ---- UI construction ----
  // Screen-space overlay canvas scaled from a reference resolution, taking pointer input.
  static engine::Canvas* NewCanvas(std::string_view name, const engine::Vector2& size, engine::Node* parent);
  // World-space canvas without a scaler.
  static engine::Canvas* NewCanvas(std::string_view name, engine::Node* parent);
  static engine::EventSystem* CreateEventManager(engine::Node* parent);
  static engine::Node* NewUIElement(std::string_view name, engine::Node* parent, const engine::Vector2& position,
                                    const engine::Vector2& size, const engine::Vector3& scale);

  // ---- the character's rig and the on-screen controls ----
  // Hit colliders on the character's eleven body entries (0 and 1 body, 2 head, 3 to 6 legs,
  // 7 to 10 arms) with the character's multipliers; their bodies stay kinematic while it lives.
  // Entry 0 keeps the lasting contacts. A shorter list gives what it has.
  static void ManageBodyColliders(const std::vector<engine::Ref<engine::Node>>& BodyParts, Controller& controller);
  // bodyPartType: 0 head, 1 hands, 2 legs, 3 body.
  static void ManageBodyCollider(engine::Node* bodyPart, Controller& controller, int bodyPartType, float multiplier);
  // The noise sphere under parent: a kinematic trigger on layer 12 with no gravity, stored in
  // the character's noiseCollider.
  static void CreateNoiseCollider(engine::Node* parent, Controller& script);
  // The ten hand, aim, crouch, wall and elbow markers of a weapon under parent, without their
  // colliders; outside the adjustment scene only the hand markers keep a renderer, and those
  // too when hidden.
  static void CreateObjects(WeaponsHelper::IKObjects& IkObjects, engine::Node* parent, bool adjusment, bool hide,
                            float size, CubeSolid mode);
  // Shows (value false) or hides an IK marker: its renderer, its activation, and whether object
  // listings leave it out (flag).
  static void HideIKObjects(bool value, bool flag, engine::Node* obj);
  static void HideAllObjects(const WeaponsHelper::IKObjects& IkObjects);
  // The hands on the weapon, from the inventory's IK pass: elbow hints where the weapon has them,
  // the markers re-parented once the hands are placed (the left one pinned to the right for a
  // two-handed weapon), then both hands' goals at the markers with weight value (none when
  // value is negative).
  static void HandsIK(Controller& controller, WeaponController& weaponController, InventoryManager& weaponManager,
                      engine::Node* LeftIKObject, engine::Node* RightIKObject, engine::Node* leftParent,
                      engine::Node* rightParent, float value, bool pinObj);
  // Bends one finger bone by angle degrees about axis, on top of its rotation; the IK pass
  // writes it too.
  static void FingersRotation(engine::AnimController& anim, float angle, engine::Bone finger,
                              const engine::Vector3& axis);
  // The weapon settings' finger bends, built on this frame's animated pose (so the same every
  // frame): type "Weapon" both hands, "Grenade" the left hand only, "Null" every finger as
  // animated; any other type nothing.
  static void FingersRotate(const WeaponsHelper::WeaponInfo& weaponInfo, engine::AnimController& anim,
                            std::string_view type);
  // Axis "X", "Y" or "Z" (anything else: no axis). Every finger bone of the right hand (unless
  // type is "Grenade"), then of the left.
  static void RotateFingersByAxis(std::string_view axis, float leftAngle, float rightAngle, float leftThumbAngle,
                                  float rightThumbAngle, engine::AnimController& anim, std::string_view type);
  // A colour-tint button's normal colour, or a sprite-swap button's sprite (when given).
  static void ChangeButtonColor(engine::Button* button, const engine::Color& color,
                                const std::shared_ptr<engine::Sprite>& sprite);
  // An inventory slot button: type "norm" restores its normal look, any other shows it selected.
  static void ChangeButtonColor(UIManager& uiManager, int slot, std::string_view type);
  // Wires the UI manager's on-screen buttons to the inventory's and the character's actions.
  // Each button's code listeners and trigger entries are cleared first, so wiring twice never
  // doubles a press.
  static void AddButtonsEvents(const std::array<engine::Ref<engine::Button>, 17>& buttons, InventoryManager& manager,
                               Controller& controller);
  // A press-and-release pair on the button: "Attack", "Sprint", "Crouch" or "Inventory".
  static void addEventTriger(engine::Button* button, InventoryManager& manager, Controller& controller,
                             std::string_view type);

  // ---- network ----
  // HTTP GET with a 5000 ms time-out; true only for status 200. Blocks the caller.
  static bool CheckConnection(std::string_view URL);
  static bool CheckConnection(std::string_view URL, long timeoutMs);
  // "connected" when the device has any network to reach the internet through, else "".
  static std::string GetHtmlFromUrl(std::string_view resource);

 private:
  // Shortest signed turn from a to b, in (-180, 180].
  static float DeltaAngle(float a, float b);
};

}  // namespace Brantwell::QFX::Scripts
