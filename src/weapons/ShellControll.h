#pragma once
// An ejected shell casing: it flies out of the shell port, falls, sounds on the first surface it
// touches, freezes half a second later and is removed 10 s after that contact.
#include "engine/core/Component.h"

namespace engine {
class AudioSource;
class RigidBody;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class ShellControll : public engine::Component {
  BR_COMPONENT(ShellControll)
 public:
  engine::Ref<engine::Node> ShellPoint;

  void onFirstFrame() override;
  void onTriggerEnter(engine::Collider& other) override;

 private:
  engine::Routine Freeze();
  engine::Ref<engine::AudioSource> _audio;
  engine::Ref<engine::RigidBody> _rigidbody;
  bool touched_ = false;
};

}  // namespace Brantwell::QFX::Scripts
