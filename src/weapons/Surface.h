#pragma once
// What an object is made of, as far as hits and feet care: a shared parameters asset per
// material (metal, wood, road, grass) and the component on a struck or walked-on object that
// copies its effects and sounds.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Resources.h"

namespace engine {
class AudioClip;
}

namespace Brantwell::QFX::Scripts {

class ProjectSettings;

// The footstep clips of one character or enemy tag.
struct FootstepsSounds {
  std::vector<std::shared_ptr<engine::AudioClip>> FootstepsAudios;
};

class SurfaceParameters : public engine::Asset {
 public:
  engine::Ref<engine::Node> Sparks;  // impact effect template
  engine::Ref<engine::Node> Hit;     // bullet hole template
  std::shared_ptr<engine::AudioClip> HitAudio;
  std::vector<std::shared_ptr<engine::AudioClip>> ShellDropSounds;
  // Indexed by character tag and by enemy tag.
  std::vector<FootstepsSounds> CharacterFootstepsSounds;
  std::vector<FootstepsSounds> EnemyFootstepsSounds;
  int currentCharacterTag = 0, currentEnemyTag = 0, tagsCount = 0;
  int inspectorTab = 0, stepsTab = 0;
  int ricochetChance = 0;         // percent
  float penetrationWidth = 0;     // scene units
  bool stepsForAllEnemies = false;
  std::shared_ptr<ProjectSettings> projectSettings;
};

class Surface : public engine::Component {
  BR_COMPONENT(Surface)
 public:
  std::shared_ptr<SurfaceParameters> Material;
  engine::Ref<engine::Node> Sparks;
  engine::Ref<engine::Node> Hit;
  std::shared_ptr<engine::AudioClip> HitAudio;
  std::vector<std::shared_ptr<engine::AudioClip>> ShellDropSounds;
  std::vector<FootstepsSounds> CharacterFootstepsSounds;
  std::vector<FootstepsSounds> EnemyFootstepsSounds;
  engine::Ref<engine::Node> Shadow;

  // A surface with parameters takes its effects and sounds from them.
  void onCreate() override;
};

}  // namespace Brantwell::QFX::Scripts
