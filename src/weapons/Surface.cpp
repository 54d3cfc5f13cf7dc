/*
 * Copies a material's templates and sounds into the component once, on creation, so assigning the
 * material another clip later does not reach it.
 */
#include "weapons/Surface.h"

#include "engine/audio/AudioClip.h"

namespace Brantwell::QFX::Scripts {

void Surface::onCreate() {
  // Without a material the component's own values stay.
  if (!Material) return;
  Sparks = Material->Sparks.get();
  Hit = Material->Hit.get();
  HitAudio = Material->HitAudio;
  ShellDropSounds = Material->ShellDropSounds;
  CharacterFootstepsSounds = Material->CharacterFootstepsSounds;
  EnemyFootstepsSounds = Material->EnemyFootstepsSounds;
}

BR_DESCRIBE(Surface) {
  d.field("Sparks", &Surface::Sparks);
  d.field("Hit", &Surface::Hit);
  d.field("Shadow", &Surface::Shadow);
}

}  // namespace Brantwell::QFX::Scripts
