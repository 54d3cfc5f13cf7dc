#pragma once
// Small stateless jobs that the whole framework repeats: angle arithmetic, arrival tests,
// ray-cast layer masks, camera near-plane corners and frustum tests, building plain objects,
// materials, canvases and UI elements, random names and a frame-counting wait.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/math/Math.h"

namespace engine {
class Node;
class Camera;
class Material;
class LineRenderer;
class Canvas;
class EventSystem;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Helper {
 public:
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

  // ---- layers ----
  static int LayerMask();
  static int MultiplayerLayerMask(bool isMultiplayerWeapon);
  static bool HasLayer(int layerMask, int layer);
  static std::array<bool, 32> HasLayers(int layerMask);
  static void ChangeLayersRecursively(engine::Node* node, std::string_view name);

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
