// "WeaponLab": the weapon content on show. The seven weapons on racks, a humanoid holding the
// assault rifle with both hands and firing it at a steel plate (muzzle flash, tracer, sparks,
// holes, cases on the floor), impacts on road, ground and a dummy, an explosion every few
// seconds, and the weapon pictures along the bottom of the screen.
#include <string>

#include "content/actors/BodyParts.h"
#include "content/actors/Humanoid.h"
#include "content/scenes/SceneIndex.h"
#include "content/scenes/SceneUi.h"
#include "content/sounds/Sounds.h"
#include "content/weapons/Effects.h"
#include "content/weapons/WeaponModels.h"
#include "content/weapons/WeaponPictures.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace content {

using namespace engine;

// Plays the lab's effects on a timer, the way the weapon code will: copies of the templates.
class WeaponLabShow : public Component {
  BR_COMPONENT(WeaponLabShow)
 public:
  Ref<Node> muzzle;       // the held rifle's AttackSpawnPoint
  Ref<Node> ejector;      // its ShellPoint
  Ref<Node> leftGrip;     // where the left hand goes
  Ref<Node> plate;        // the steel target
  float rateOfFire = 0.16f;
  float explosionEvery = 3.0f;
  int shots = 0, explosions = 0;

  void onFirstFrame() override {
    flash_ = effectTemplate(world(), "Muzzle Flash");
    tracer_ = effectTemplate(world(), "Tracer");
    sparks_ = effectTemplate(world(), "Sparks Metal");
    road_ = effectTemplate(world(), "Sparks Road");
    ground_ = effectTemplate(world(), "Sparks Ground");
    flesh_ = effectTemplate(world(), "Sparks Flesh");
    blood_ = effectTemplate(world(), "Blood Splash");
    hole_ = effectTemplate(world(), "Bullet Hole");
    shell_ = effectTemplate(world(), "Shell Rifle");
    explosion_ = effectTemplate(world(), "Explosion");
    audio_ = node().get<AudioSource>();
    // The first blast at once, so a picture taken early shows one.
    explosionTimer_ = explosionEvery - 0.4f;
  }

  void onFrame() override {
    const float dt = time().delta();
    shotTimer_ += dt;
    explosionTimer_ += dt;
    impactTimer_ += dt;
    if (shotTimer_ >= rateOfFire) {
      shotTimer_ = 0;
      Fire();
    }
    if (impactTimer_ >= 0.45f) {
      impactTimer_ = 0;
      Impacts();
    }
    if (explosionTimer_ >= explosionEvery) {
      explosionTimer_ = 0;
      Explode();
    }
  }

  void onIK(int) override {
    auto* anim = node().get<AnimController>();
    if (!anim || !leftGrip) return;
    anim->setIKPosition(Limb::LeftHand, leftGrip->transform().position());
    anim->setIKRotation(Limb::LeftHand, leftGrip->transform().rotation());
    anim->setIKPositionWeight(Limb::LeftHand, 1.0f);
    anim->setIKRotationWeight(Limb::LeftHand, 1.0f);
  }

  void Fire() {
    if (!muzzle || !plate) return;
    World& w = world();
    ++shots;
    Vector3 from = muzzle->transform().position();
    // A little scatter over the plate's face.
    Vector3 face = plate->transform().position() + Vector3{0.06f, 0, 0};
    Vector3 to = face + Vector3{0, w.random().range(-0.35f, 0.35f), w.random().range(-0.45f, 0.45f)};
    Node* f = w.instantiate(*flash_, from, muzzle->transform().rotation(), muzzle.get());
    (void)f;
    Node* t = w.instantiate(*tracer_);
    auto* line = t->get<LineRenderer>();
    line->setPosition(0, to);
    line->setPosition(1, from);
    w.instantiate(*sparks_, to, Quaternion::lookRotation(Vector3::right()), nullptr);
    w.instantiate(*hole_, to, Quaternion::lookRotation(Vector3::left()), nullptr);
    if (ejector) {
      // Cases lie where they fell: the lab does not animate them.
      Vector3 drop = ejector->transform().position() + Vector3{w.random().range(0.2f, 0.6f), 0, w.random().range(-0.3f, 0.3f)};
      drop.y = 0.01f;
      Node* s = w.instantiate(*shell_, drop, Quaternion::euler(0, w.random().range(0.0f, 360.0f), 90.0f), nullptr);
      w.destroy(s, 4.0f);
    }
    if (audio_ && shots % 2 == 0) audio_->playOneShot(weaponShotSound("AssaultRifle"), 0.5f);
  }

  void Impacts() {
    World& w = world();
    ++impact_;
    const Quaternion up = Quaternion::lookRotation(Vector3::up(), Vector3::forward());
    switch (impact_ % 3) {
      case 0: w.instantiate(*road_, {w.random().range(-1.5f, -0.5f), 0.01f, 1.6f}, up, nullptr); break;
      case 1: w.instantiate(*ground_, {w.random().range(0.5f, 1.5f), 0.01f, 1.6f}, up, nullptr); break;
      case 2: {
        Vector3 at{-4.05f, w.random().range(0.9f, 1.5f), 1.2f};
        Quaternion toCamera = Quaternion::lookRotation(Vector3{0.3f, 0, -1}.normalized());
        w.instantiate(*flesh_, at, toCamera, nullptr);
        w.instantiate(*blood_, at, toCamera, nullptr);
        break;
      }
    }
  }

  // By name from the console: 0 the whole lab, 1 the shooter's hands and rifle up close,
  // 2 the racks up close.
  void View(int which) {
    Camera* cam = Camera::main(world());
    if (!cam) return;
    Transform& t = cam->transform();
    switch (which) {
      case 1:
        t.setPosition({1.55f, 1.55f, 1.45f});
        t.lookAt({1.45f, 1.35f, 2.6f});
        break;
      case 2:
        t.setPosition({-1.5f, 1.9f, -1.3f});
        t.lookAt({-1.5f, 1.8f, 1.0f});
        break;
      default:
        t.setPosition({-0.6f, 1.75f, -3.9f});
        t.lookAt({-0.6f, 1.25f, 1.0f});
        break;
    }
  }

  void Explode() {
    ++explosions;
    world().instantiate(*explosion_, {0.6f, 0.0f, 5.5f}, Quaternion::identity(), nullptr);
  }

 private:
  Node *flash_ = nullptr, *tracer_ = nullptr, *sparks_ = nullptr, *road_ = nullptr, *ground_ = nullptr,
       *flesh_ = nullptr, *blood_ = nullptr, *hole_ = nullptr, *shell_ = nullptr, *explosion_ = nullptr;
  AudioSource* audio_ = nullptr;
  float shotTimer_ = 0, explosionTimer_ = 0, impactTimer_ = 0;
  int impact_ = 0;
};

BR_DESCRIBE(WeaponLabShow) {
  d.field("muzzle", &WeaponLabShow::muzzle);
  d.field("ejector", &WeaponLabShow::ejector);
  d.field("leftGrip", &WeaponLabShow::leftGrip);
  d.field("plate", &WeaponLabShow::plate);
  d.field("rateOfFire", &WeaponLabShow::rateOfFire);
  d.field("explosionEvery", &WeaponLabShow::explosionEvery);
  d.field("shots", &WeaponLabShow::shots);
  d.field("explosions", &WeaponLabShow::explosions);
  d.method("Fire", &WeaponLabShow::Fire);
  d.method("Impacts", &WeaponLabShow::Impacts);
  d.method("Explode", &WeaponLabShow::Explode);
  d.method("View", &WeaponLabShow::View);
}

namespace {

Node* block(World& w, const char* name, Vector3 at, Vector3 size, Color c) {
  Node* n = w.createNode(name);
  n->transform().setPosition(at);
  addBlock(w, n, {0, 0, 0}, size, paint(c));
  return n;
}

// Places a weapon so that its grip node coincides with the hand bone.
void holdInRightHand(Node* weapon, Node* hand) {
  Node* grip = weapon->transform().find("Right Hand Grip") ? &weapon->transform().find("Right Hand Grip")->node() : nullptr;
  if (!grip) return;
  Quaternion inv = Quaternion::inverse(grip->transform().localRotation());
  weapon->setParent(hand, false);
  weapon->transform().setLocalRotation(inv);
  weapon->transform().setLocalPosition(-(inv * grip->transform().localPosition()));
}

void buildWeaponLab(World& w) {
  Node* camera = w.createNode("Main Camera");
  camera->setTag("MainCamera");
  camera->transform().setPosition({-0.6f, 1.75f, -3.9f});
  camera->transform().lookAt({-0.6f, 1.25f, 1.0f});
  auto* cam = camera->add<Camera>();
  cam->fieldOfView = 55.0f;
  cam->clearFlags = ClearFlags::SolidColor;
  cam->backgroundColor = {0.36f, 0.45f, 0.56f, 1};
  camera->add<AudioListener>();

  Node* sun = w.createNode("Sun");
  sun->transform().setEulerAngles({50.0f, -30.0f, 0.0f});
  auto* light = sun->add<Light>();
  light->type = LightType::Directional;
  light->intensity = 1.1f;
  light->shadows = LightShadows::Soft;

  block(w, "Floor", {0, -0.05f, 2.0f}, {16, 0.1f, 12}, {0.42f, 0.44f, 0.4f, 1});
  block(w, "Road Patch", {-1.0f, 0.002f, 1.6f}, {1.4f, 0.004f, 0.8f}, {0.2f, 0.2f, 0.22f, 1});
  block(w, "Ground Patch", {1.0f, 0.002f, 1.6f}, {1.4f, 0.004f, 0.8f}, {0.35f, 0.27f, 0.17f, 1});
  Node* plate = block(w, "Steel Plate", {-3.2f, 1.3f, 2.6f}, {0.08f, 1.2f, 1.4f}, {0.45f, 0.48f, 0.5f, 1});
  block(w, "Dummy", {-4.3f, 1.1f, 1.3f}, {0.4f, 1.1f, 0.3f}, {0.7f, 0.62f, 0.5f, 1});

  // The racks: long guns above, short ones below; muzzles to the right, right sides to the camera.
  struct Rack {
    const char* name;
    Vector3 at;
  };
  const Rack racks[] = {
      {"AssaultRifle", {-3.0f, 2.2f, 0.5f}}, {"Shotgun", {-1.6f, 2.2f, 0.5f}}, {"SniperRifle", {-0.1f, 2.2f, 0.5f}},
      {"RocketLauncher", {1.5f, 2.2f, 0.5f}}, {"Pistol", {-3.1f, 1.35f, 0.5f}}, {"SMG", {-2.1f, 1.35f, 0.5f}},
      {"HandGrenade", {-1.0f, 1.35f, 0.5f}},
  };
  const Quaternion sideOn = Quaternion::euler(0, 90.0f, 0);
  for (const Rack& r : racks) {
    Node* weapon = buildWeaponModel(w, r.name);
    weapon->transform().setPosition(r.at);
    weapon->transform().setRotation(sideOn);
    block(w, (std::string(r.name) + " Rack").c_str(), r.at + Vector3{0, -0.12f, 0.08f}, {0.5f, 0.02f, 0.12f},
          {0.3f, 0.22f, 0.14f, 1});
  }

  // The shooter: the rifle in the right hand, the left hand on its fore-end, facing the plate.
  Node* shooter = w.createNode("Shooter");
  shooter->transform().setPosition({1.9f, 0.0f, 2.6f});
  shooter->transform().setEulerAngles({0, 270.0f, 0});
  buildHumanoid(w, shooter);
  auto* anim = shooter->get<AnimController>();
  anim->applyRootMotion = false;
  anim->setLayerWeight(kTpUpperLayer, 1.0f);
  Node* rifle = buildWeaponModel(w, "AssaultRifle");
  rifle->name = "Held Rifle";
  Node* hand = &anim->boneTransform(Bone::RightHand)->node();
  holdInRightHand(rifle, hand);
  auto* show = shooter->add<WeaponLabShow>();
  show->muzzle = &rifle->transform().find("AttackSpawnPoint")->node();
  show->ejector = &rifle->transform().find("ShellPoint")->node();
  show->leftGrip = &rifle->transform().find("Left Hand Grip")->node();
  show->plate = plate;
  auto* audio = shooter->add<AudioSource>();
  audio->playOnAwake = false;

  // The pictures along the bottom, as the shop and the HUD show them.
  Node* c = ui::canvas(w);
  Node* strip = ui::panel(w, c, "Pictures", {0.05f, 0.07f, 0.1f, 0.7f}, {{0.0f, 0.0f}, {1.0f, 0.0f}, {0, 62}, {0, 124}});
  int i = 0;
  for (const char* name : kWeaponNames) {
    float x = -560.0f + 140.0f * static_cast<float>(i++);
    ui::picture(w, strip, name, weaponPicture(w, name), ui::at(0.5f, 0.5f, x, 8, 136, 68));
    ui::label(w, strip, (std::string(name) + " Label").c_str(), name, 14, ui::colors::dim, TextAlign::MiddleCenter,
              ui::at(0.5f, 0.5f, x, -42, 136, 20));
  }
  ui::picture(w, strip, "Fist", fistIcon(w), ui::at(0.5f, 0.5f, -560.0f + 140.0f * 7.5f, 8, 120, 60));
  ui::label(w, strip, "Fist Label", "Fist", 14, ui::colors::dim, TextAlign::MiddleCenter,
            ui::at(0.5f, 0.5f, -560.0f + 140.0f * 7.5f, -42, 120, 20));
}

[[maybe_unused]] const bool registered = [] {
  Scenes::registerScene("WeaponLab", kWeaponLabIndex, buildWeaponLab);
  return true;
}();

}  // namespace

}  // namespace content
