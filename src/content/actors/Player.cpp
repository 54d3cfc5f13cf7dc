#include "content/actors/Player.h"

#include "character/Controller.h"
#include "content/actors/Humanoid.h"
#include "content/actors/Ragdoll.h"
#include "content/sounds/Sounds.h"
#include "content/weapons/Effects.h"
#include "content/weapons/WeaponPictures.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "inventory/InventoryManager.h"

namespace content {

using Brantwell::QFX::Scripts::Controller;
using engine::Bone;
using engine::Node;
using engine::Vector3;

namespace {

void setLayer(Node* n, int layer) {
  n->layer = layer;
  for (Node* c : n->children()) setLayer(c, layer);
}

}  // namespace

Controller* buildPlayer(engine::World& w, const Vector3& position, float yaw) {
  engine::World::BuildScope scope(w);
  Node* player = w.createNode("Player");
  player->setTag("Player");
  player->transform().setPosition(position);
  player->transform().setEulerAngles({0, yaw, 0});
  buildHumanoid(w, player);
  auto* anim = player->get<engine::AnimController>();
  auto bone = [&](Bone b) { return anim->boneTransform(b) ? &anim->boneTransform(b)->node() : nullptr; };

  // The capsule's own values are set by the character when it initialises.
  player->add<engine::CharacterMover>();
  auto* inventory = player->add<Brantwell::QFX::Scripts::InventoryManager>();
  auto* c = player->add<Controller>();
  // Also set when the character wakes; set now so the scene can hand it on before that.
  c->inventoryManager = inventory;
  c->characterAnimatorController = characterGraph();
  // Bare hands on the HUD, and the dotted throw path of grenades.
  inventory->FistIcon = fistIcon(w);
  inventory->trailMaterial = trajectoryLineMaterial();

  Node* feet = w.createNode("Feet", player);
  auto* feetAudio = feet->add<engine::AudioSource>();
  feetAudio->playOnAwake = false;
  feetAudio->spatialBlend = 1.0f;
  feetAudio->minDistance = 2.0f;
  feetAudio->maxDistance = 30.0f;
  c->FeetAudioSource = feetAudio;

  // Pivots of the aim and of the hands, riding on the upper chest.
  Node* direction = w.createNode("DirectionObject", bone(Bone::UpperChest));
  direction->transform().setLocalPosition({0, 0.1f, 0});
  c->DirectionObject = direction;
  Node* hands = w.createNode("handDirectionObject", direction);
  c->handDirectionObject = hands;

  auto& b = c->BodyObjects;
  b.RightHand = bone(Bone::RightHand);
  b.LeftHand = bone(Bone::LeftHand);
  b.TopBody = bone(Bone::Spine);
  b.Head = bone(Bone::Head);
  b.Hips = bone(Bone::Hips);
  b.Chest = bone(Bone::Chest);

  // Hit zones: 0 and 1 body, 2 head, 3 to 6 legs, 7 to 10 hands.
  const Bone parts[11] = {Bone::Hips,         Bone::Chest,         Bone::Head,         Bone::LeftUpperLeg,
                          Bone::LeftLowerLeg, Bone::RightUpperLeg, Bone::RightLowerLeg, Bone::LeftUpperArm,
                          Bone::LeftForearm,  Bone::RightUpperArm, Bone::RightForearm};
  std::array<Node*, kRagdollParts> zones{};
  for (size_t i = 0; i < kRagdollParts; ++i) c->BodyParts[i] = zones[i] = bone(parts[i]);
  // Each hit zone carries a body and a joint: at death the skeleton falls as a ragdoll.
  buildRagdoll(*player, zones);

  // The character's own first audio source grunts at a strike; damage thuds play on it too.
  auto* voice = player->add<engine::AudioSource>();
  voice->playOnAwake = false;
  voice->clip = hurtSound();
  voice->spatialBlend = 0.0f;
  c->damageSounds = damageSounds();
  c->playDamageSoundsDelay = 0;

  // The whole character on "Character", so its own casts and shots pass through it; the head
  // on "Head", which first person hides and head shots look for.
  setLayer(player, engine::layers::nameToLayer("Character"));
  setLayer(bone(Bone::Head), engine::layers::nameToLayer("Head"));
  return c;
}

}  // namespace content
