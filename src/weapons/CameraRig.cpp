#include "weapons/CameraRig.h"

#include "character/Controller.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"

namespace Brantwell::QFX::Scripts {

CameraRig::CameraRig(const Controller* controller) {
  if (controller) rig_ = dynamic_cast<engine::Component*>(controller->CameraController.object());
}

bool CameraRig::flag(std::string_view field) const {
  if (!rig_) return false;
  const engine::FieldInfo* f = rig_->typeInfo().findField(field);
  return f && f->get(*rig_) == "true";
}

engine::Node* CameraRig::node(std::string_view field) const {
  if (!rig_) return nullptr;
  const engine::FieldInfo* f = rig_->typeInfo().findField(field);
  return f ? dynamic_cast<engine::Node*>(f->target(*rig_)) : nullptr;
}

void CameraRig::call(std::string_view method) const {
  if (rig_) rig_->callMethod(method);
}

}  // namespace Brantwell::QFX::Scripts
