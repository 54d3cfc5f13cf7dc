/*
 * Builds the shooting range: an animation graph, key bindings, a character wired by hand, ground,
 * and an inactive node that holds the templates. Tests make weapons and walls with the helpers,
 * then move the world on through tap(), hold() and untilReady(). Bullet hits reach the fixture
 * through a global callback, which records them and passes some on to the struck node by method
 * name. The constructor runs no frame, so a test can still change the setup before the character
 * starts.
 */
#include "support/framework/ShooterScene.h"

#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "common/GameCallbacks.h"
#include "engine/core/Deliver.h"
#include "engine/anim/AnimController.h"
#include "engine/anim/AnimGraph.h"
#include "engine/anim/AnimOverrides.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "weapons/DestroyObject.h"

namespace testing_support {

using Brantwell::QFX::Scripts::ProjectSettings;
using Brantwell::QFX::Scripts::SurfaceParameters;
using engine::Node;
using engine::Vector3;

namespace {

engine::ClipRef clip(const char* name, float length, bool loop = false) {
  return std::make_shared<engine::AnimClip>(name, length, loop);
}

std::shared_ptr<engine::AudioClip> sound(const char* name, float seconds) {
  // Silent samples are enough, since tests count plays and never listen. At 8000 samples a second,
  // 30 s makes 240,000 zeros.
  auto c = std::make_shared<engine::AudioClip>(std::vector<float>(static_cast<size_t>(seconds * 8000), 0.0f), 8000);
  c->name = name;
  return c;
}

}  // namespace

// Hits are delivered by method name, so these strings must match the names used in the fixture's
// callback.
BR_DESCRIBE(HitCounter) {
  d.method("BodyDamage", &HitCounter::BodyDamage);
  d.method("ApplyDamage", &HitCounter::ApplyDamage);
  d.field("bodyHits", &HitCounter::bodyHits);
  d.field("applyHits", &HitCounter::applyHits);
}

// The callback is global and captures this fixture, so it must be cleared before the fixture is
// gone.
ShooterTest::~ShooterTest() { Brantwell::QFX::Scripts::gameCallbacks().bulletHit = nullptr; }

ShooterTest::ShooterTest() {
  // The game's side of bullet hits, as the game fills it: the boss's body and the pursuers take
  // them by method name.
  Brantwell::QFX::Scripts::gameCallbacks().bulletHit = [this](Node& hit, int damage) {
    // Recorded before any routing, so hits on plain walls appear in gameHits too.
    gameHits.emplace_back(hit.name, damage);
    if (hit.name == "TrainBody") engine::deliver(hit, "BodyDamage", damage);
    if (hit.compareTag("FlyEnemy") || hit.compareTag("DogEnemy")) engine::deliver(hit, "ApplyDamage", damage);
  };
  attackClip = clip("PistolShot", 0.2f);
  reloadClip = clip("PistolReload", 1.0f);
  takeClip = clip("PistolTake", 0.5f);
  // Long sounds, so a test can count them while they still play.
  shot = sound("shot", 30);
  reload = sound("reload", 30);
  empty = sound("empty", 30);

  // The character's graph: the upper-body layers hold the states the weapons drive, and the clip
  // slots carry the names the inventory overrides.
  auto g = std::make_shared<engine::AnimGraph>("ShooterRange");
  for (const char* b : {"Attack", "Reload", "Pause", "HasWeaponTaken", "CanWalkWithWeapon", "TakeWeapon", "NoWeapons",
                        "Aim", "Move"})
    g->addBool(b);
  g->addBool("OnFloor", true);
  for (const char* f : {"CameraAngle"}) g->addFloat(f);
  for (const char* f : {"RunAnimationMultiplier", "AimAnimationSpeed"}) g->addFloat(f, 1);
  g->addLayer("Base Layer", 1, {}, true);
  g->addLayer("FP Upper Body", 0, {}, true);
  g->addLayer("TP Upper Body", 0, {}, true);
  g->addState(0, "Main Idle", clip("Idle", 1, true));
  // The clips are made once, outside the loop, so both upper-body layers share the same objects.
  auto idle = clip("_WeaponIdle", 1, true), attack = clip("_WeaponAttack", 0.3f), reloadSlot = clip("_WeaponReload", 1),
       take = clip("_TakeWeapon", 0.5f), run = clip("_WeaponRun", 1, true);
  // 1 and 2 are the upper-body layers, in the order they were added after the base layer 0. Both
  // get the same states, so either camera view can drive them.
  for (int U : {1, 2}) {
    g->addState(U, "Idle", idle);
    g->addState(U, "Attack", attack);
    g->addState(U, "Reload", reloadSlot);
    g->addState(U, "Take Weapon", take);
    g->addState(U, "Run", run);
    g->addTransition(U, "Attack", "Idle").whenNot("Attack").duration(0.05f);
    // Take Weapon ends by its exit time, whereas Attack and Reload last until their flag is
    // cleared.
    g->addTransition(U, "Take Weapon", "Idle").exitTime(0.95f).duration(0.05f);
    g->addAnyTransition(U, "Reload").when("Reload").duration(0.05f);
    g->addTransition(U, "Reload", "Idle").whenNot("Reload").duration(0.05f);
  }

  settings = std::make_shared<ProjectSettings>();
  using K = Brantwell::QFX::Scripts::InputHelper::KeyboardCodes;
  auto& k = settings->keyboardButtonsInProjectSettings;
  // Fills every action first, so those not bound below share a key that has no other use here.
  // Filling later would wipe out the bindings.
  k.fill(K::Backspace);
  k[ProjectSettings::kKeyAttack] = K::LeftMouseButton;
  k[ProjectSettings::kKeyAim] = K::RightMouseButton;
  k[ProjectSettings::kKeyReload] = K::R;
  k[ProjectSettings::kKeyNextWeapon] = K::E;
  k[ProjectSettings::kKeyPreviousWeapon] = K::Q;
  k[ProjectSettings::kKeyDropWeapon] = K::G;
  k[ProjectSettings::kKeyChangeAttackType] = K::B;
  k[ProjectSettings::kKeyInventory] = K::Tab;
  settings->aimButtonInteraction = ProjectSettings::AimButtonInteraction::Click;
  // The character loads its settings by name when it starts.
  engine::Resources::registerAsset("Input", [s = settings] { return s; });

  {
    engine::World::BuildScope scope(world);
    player = world.createNode("Player");
    player->setTag("Player");
    anim = player->add<engine::AnimController>();
    inventory = player->add<Brantwell::QFX::Scripts::InventoryManager>();
    controller = player->add<Brantwell::QFX::Scripts::Controller>();
    camera = world.createNode("Camera");
    camera->transform().setPosition({0, 1.6f, 0});
    Node* hand = world.createNode("RightHand", player);
    hand->transform().setLocalPosition({0.25f, 1.3f, 0.3f});
    controller->BodyObjects.RightHand = hand;
  }
  // What the character needs is linked by hand here, before a frame can start it.
  controller->anim = anim;
  controller->thisCamera = camera;
  controller->projectSettings = settings;
  controller->ActiveCharacter = true;
  controller->inventoryManager = inventory;
  controller->characterAnimatorController = g;
  // The override set wraps the graph and has to exist before the animator is given it and before
  // the clip list is sized and filled from it.
  controller->newController = std::make_shared<engine::AnimOverrides>(g);
  anim->setGraph(controller->newController);
  controller->ClipOverrides = Brantwell::QFX::Scripts::Helper::AnimationClipOverrides(controller->newController->overridesCount());
  controller->newController->getOverrides(controller->ClipOverrides);
  inventory->Controller = controller;

  // Ground under the character's feet, so it stands where the tests put it.
  wall("Ground", {0, -0.5f, 0}, {40, 1, 40});
  templates = world.createNode("Templates");
  // Being under an inactive parent keeps the templates out of play while their own active flags
  // stay as they are.
  templates->setActive(false);
  syncPhysics();
}

Node* ShooterTest::weaponTemplate(const std::string& name, int damage, float rate) {
  engine::World::BuildScope scope(world);
  Node* root = world.createNode(name, templates);
  auto* source = root->add<engine::AudioSource>();
  source->playOnAwake = false;
  auto* w = root->add<WC>();
  Node* muzzle = world.createNode("AttackSpawnPoint", root);
  muzzle->transform().setLocalPosition({0, 0, 0.5f});
  auto& a = w->Attacks[0];
  a.AttackSpawnPoint = muzzle;
  a.AttackAudio = shot;
  a.ReloadAudio = reload;
  a.NoAmmoShotAudio = empty;
  // The same clip fills both places in all three lists, so the attack lasts 0.2 s whichever entry
  // or camera view is used.
  a.fpAttacks = {attackClip, attackClip};
  a.tpAttacks = {attackClip, attackClip};
  a.tdAttacks = {attackClip, attackClip};
  a.reloadAnimation = reloadClip;
  a.BulletsSettings[0] = {true, damage, rate, 0.0f, 0.0f, nullptr};
  // Differs from the first entry in its flag and in having half the rate: 0.1 for the default 0.2.
  a.BulletsSettings[1] = {false, damage, rate / 2, 0.0f, 0.0f, nullptr};
  w->weaponAnimations.take = takeClip;
  // Aim poses, so the weapon may be raised.
  w->WeaponInfos[0].RightAimPosition = {0.1f, 0.2f, 0.3f};
  return root;
}

Node* ShooterTest::wall(const std::string& name, const Vector3& center, const Vector3& size,
                        std::shared_ptr<SurfaceParameters> material) {
  engine::World::BuildScope scope(world);
  Node* n = world.createNode(name);
  n->transform().setPosition(center);
  // The size is the full extent, not half: the ground, centred at -0.5 with height 1, has its top
  // at 0.
  n->add<engine::BoxCollider>()->size = size;
  if (material) n->add<Brantwell::QFX::Scripts::Surface>()->Material = std::move(material);
  return n;
}

std::shared_ptr<SurfaceParameters> ShooterTest::material(int ricochetChance, float penetrationWidth, float sparkLife) {
  auto m = std::make_shared<SurfaceParameters>();
  // Both nodes are made under the inactive templates node, so their removal timers do not run on
  // the templates themselves.
  Node* sparks = world.createNode("Sparks", templates);
  sparks->add<Brantwell::QFX::Scripts::DestroyObject>()->destroyTime = sparkLife;
  Node* hole = world.createNode("Hole", templates);
  hole->add<Brantwell::QFX::Scripts::DestroyObject>()->destroyTime = sparkLife;
  m->Sparks = sparks;
  m->Hit = hole;
  m->ricochetChance = ricochetChance;
  m->penetrationWidth = penetrationWidth;
  return m;
}

ShooterTest::WC* ShooterTest::takeFirst(Node* weapon, int slot) {
  inventory->AddWeapon(*weapon, slot);
  // The character takes the first usable weapon when it starts.
  untilReady();
  // This is the held weapon's controller, which need not be the one just added if another slot is
  // taken first. It is null if nothing was taken in time.
  return inventory->WeaponController;
}

void ShooterTest::untilReady() {
  // The test comes before the frame, so a ready weapon costs no time. After 300 frames, 5 s at
  // 1/60 s each, it gives up silently, and a weapon that never gets ready shows up in the caller's
  // next check instead of hanging the run.
  for (int i = 0; i < 300; ++i) {
    if (inventory->WeaponController && inventory->WeaponController->canAttack && inventory->hasWeaponTaken) return;
    frames(1);
  }
}

void ShooterTest::tap(engine::Key key) {
  hold(key, true);
  hold(key, false);
}

void ShooterTest::hold(engine::Key key, bool down) {
  world.input().feedKey(key, down);
  // The frame lets the game see this change before the next one is fed; without it, tap() would
  // press and release within one frame. A key held down stays down until it is released by another
  // call.
  frames(1);
}

int ShooterTest::plays(const Node& n, const std::shared_ptr<engine::AudioClip>& clip) {
  int count = 0;
  for (auto* source : n.getAll<engine::AudioSource>()) {
    for (const auto& one : source->oneShots())
      if (one.clip == clip) ++count;
    // One-shots are counted one by one, but the source's own clip adds at most 1 however often it
    // was restarted.
    if (source->clip == clip && source->clipPlaying()) ++count;
  }
  return count;
}

int ShooterTest::countNamed(const std::string& name) const {
  int count = 0;
  std::vector<const Node*> stack(world.sceneRoots().begin(), world.sceneRoots().end());
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    // Skipping happens before the children are pushed, so everything below a destroyed node is
    // left out as well. Inactive nodes do count.
    if (n->isDestroyed()) continue;
    if (n->name == name) ++count;
    for (const Node* c : n->children()) stack.push_back(c);
  }
  return count;
}

void ShooterTest::aimCamera(const Vector3& at) { camera->transform().lookAt(at); }



}  // namespace testing_support
