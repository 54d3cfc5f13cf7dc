#pragma once
// The character's camera rig as the weapons and the inventory see it. A character without a rig
// reads as not paused, not occluded and not aimed, and the operations do nothing.
namespace engine {
class Node;
}

namespace Brantwell::QFX::Scripts {

class CameraController;
class Controller;

class CameraRig {
 public:
  explicit CameraRig(const Controller* controller);
  bool present() const { return rig_ != nullptr; }
  CameraController* get() const { return rig_; }

  bool paused() const;
  bool occlusion() const;
  bool aimed() const;
  engine::Node* bodyLookAt() const;
  // The rig's aim toggles, where the rig carries them (view switching and aiming).
  void Aim() const;
  void DeepAim() const;

 private:
  CameraController* rig_ = nullptr;
};

}  // namespace Brantwell::QFX::Scripts
