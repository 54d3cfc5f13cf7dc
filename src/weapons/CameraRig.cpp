#include "weapons/CameraRig.h"

#include "camera/CameraController.h"
#include "character/Controller.h"

namespace Brantwell::QFX::Scripts {

CameraRig::CameraRig(const Controller* controller) {
  if (controller) rig_ = controller->CameraController.get();
}

bool CameraRig::paused() const { return rig_ && rig_->cameraPause; }
bool CameraRig::occlusion() const { return rig_ && rig_->cameraOcclusion; }
bool CameraRig::aimed() const { return rig_ && rig_->isCameraAimEnabled; }
engine::Node* CameraRig::bodyLookAt() const { return rig_ ? rig_->BodyLookAt.get() : nullptr; }

// By name: the rig's aiming comes with view switching, which a build may not have yet.
void CameraRig::Aim() const {
  if (rig_) rig_->callMethod("Aim");
}
void CameraRig::DeepAim() const {
  if (rig_) rig_->callMethod("DeepAim");
}

}  // namespace Brantwell::QFX::Scripts
