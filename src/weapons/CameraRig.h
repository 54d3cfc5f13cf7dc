#pragma once
// The character's camera rig as the weapons see it: a few flags, its aim point and its aim
// operations, read through the rig's type description by their names. A character without a
// rig reads as not paused, not occluded and not aimed, and the operations do nothing.
#include <string_view>

namespace engine {
class Component;
class Node;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Controller;

class CameraRig {
 public:
  explicit CameraRig(const Controller* controller);
  bool present() const { return rig_ != nullptr; }
  bool flag(std::string_view field) const;
  engine::Node* node(std::string_view field) const;
  void call(std::string_view method) const;

  bool paused() const { return flag("cameraPause"); }
  bool occlusion() const { return flag("cameraOcclusion"); }
  bool aimed() const { return flag("isCameraAimEnabled"); }
  engine::Node* bodyLookAt() const { return node("BodyLookAt"); }

 private:
  engine::Component* rig_ = nullptr;
};

}  // namespace Brantwell::QFX::Scripts
