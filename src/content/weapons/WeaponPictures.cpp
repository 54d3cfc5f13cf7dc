#include "content/weapons/WeaponPictures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "content/weapons/ModelKit.h"
#include "content/weapons/WeaponModels.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace content {

using namespace engine;

namespace {

constexpr int kWidth = 320, kHeight = 160;
// Far below every scene and beyond every scene camera's far plane.
const Vector3 kStudioAt{0.0f, -5000.0f, 0.0f};
constexpr float kStageSpacing = 12.0f;
// Frames the studio's cameras stay on: the picture is drawn after the first, and once more
// to be sure, before the studio switches off.
constexpr long long kFramesDrawn = 2;

// A clenched fist, knuckles turned towards the studio camera, a little of the sleeve behind.
void buildFist(World& w, Node* root) {
  Node* hand = w.createNode("Hand", root);
  hand->transform().setLocalRotation(Quaternion::euler(0, 55.0f, 0));
  model::Kit k(w, hand);
  const auto skin = paint({0.86f, 0.67f, 0.52f, 1});
  const auto crease = paint({0.62f, 0.44f, 0.33f, 1});
  const auto sleeve = paint({0.22f, 0.35f, 0.55f, 1});
  k.rod(hand, {0, 0, -0.13f}, {0, 0, -0.06f}, 0.04f, sleeve);                     // cuff
  k.box(hand, {0, 0, -0.015f}, {0.07f, 0.09f, 0.08f}, skin);                      // back of the hand
  k.box(hand, {0, 0, 0.03f}, {0.064f, 0.086f, 0.02f}, crease);                    // the dark between the fingers
  for (int i = 0; i < 4; ++i) {
    float y = 0.033f - 0.022f * static_cast<float>(i);
    k.box(hand, {0.002f, y, 0.045f}, {0.068f, 0.019f, 0.034f}, skin);             // curled fingers
  }
  k.box(hand, {0.03f, -0.012f, 0.052f}, {0.018f, 0.02f, 0.05f}, skin, Quaternion::euler(0, -35.0f, 0));  // thumb
}

class PictureStudio : public WorldService {
 public:
  explicit PictureStudio(World& w) : w_(w) {}
  ~PictureStudio() override {
    if (hook_) w_.removeHook(hook_);
  }

  std::shared_ptr<Texture> picture(const std::string& name) {
    if (!root_) build();
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : it->second;
  }

 private:
  void build() {
    pictures_.clear();
    Node* root = w_.createNode("Weapon Pictures");
    root->transform().setPosition(kStudioAt);
    w_.keepAcrossLoads(root);
    root_ = root;
    int i = 0;
    for (const char* name : kWeaponNames) stage(root, name, i++, [&](Node* into) { buildWeaponModel(w_, name, into, false); });
    stage(root, "Fist", i, [&](Node* into) { buildFist(w_, into); });
    builtAt_ = w_.time().frameCount;
    if (!hook_) hook_ = w_.addHook(Phase::Input, [this] { settle(); });
  }

  template <class Build>
  void stage(Node* root, const std::string& name, int index, const Build& buildModel) {
    World::BuildScope scope(w_);
    Node* stage = w_.createNode(name + " Stage", root);
    stage->transform().setLocalPosition({kStageSpacing * static_cast<float>(index), 0, 0});
    // Not the weapon's own name: a search for the weapon by name must never land here.
    Node* model = w_.createNode(name + " Model", stage);
    buildModel(model);

    Bounds b;
    bool any = false;
    for (MeshRenderer* r : model->getAllInChildren<MeshRenderer>(true)) {
      Bounds rb = r->worldBounds();
      if (!any) b = rb, any = true;
      else b.encapsulate(rb);
    }
    // Seen from its right side, a little from the front and above, the way shop pictures are.
    const Quaternion look = Quaternion::lookRotation(Vector3{-1.0f, -0.28f, -0.32f}.normalized());
    float halfW = 0, halfH = 0;
    for (int c = 0; c < 8; ++c) {
      Vector3 corner{c & 1 ? b.max().x : b.min().x, c & 2 ? b.max().y : b.min().y, c & 4 ? b.max().z : b.min().z};
      Vector3 local = Quaternion::inverse(look) * (corner - b.center);
      halfW = std::max(halfW, std::fabs(local.x));
      halfH = std::max(halfH, std::fabs(local.y));
    }
    const float aspect = static_cast<float>(kWidth) / kHeight;

    Node* eye = w_.createNode("Camera", stage);
    eye->transform().setPosition(b.center - look * Vector3::forward() * 5.0f);
    eye->transform().setRotation(look);
    auto* cam = eye->add<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = std::max(halfH, halfW / aspect) * 1.12f + 0.005f;
    cam->nearClipPlane = 0.5f;
    cam->farClipPlane = 10.0f;
    cam->cullingMask = 1 << kPictureLayer;
    cam->clearFlags = ClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0, 0};
    auto target = std::make_shared<RenderTexture>(kWidth, kHeight, 24);
    target->name = name + " Picture";
    cam->targetTexture = target;
    pictures_[name] = target;

    // A warm key light above the camera and a cool fill from below the other side.
    auto lamp = [&](const char* n, const Vector3& at, Color c, float intensity) {
      Node* l = w_.createNode(n, stage);
      l->transform().setPosition(at);
      auto* light = l->add<Light>();
      light->type = LightType::Point;
      light->color = c;
      light->intensity = intensity;
      light->range = 6.0f;
    };
    lamp("Key Light", b.center + Vector3{1.6f, 1.8f, 1.2f}, {1.0f, 0.96f, 0.9f, 1}, 2.2f);
    lamp("Fill Light", b.center + Vector3{1.2f, -0.8f, -1.6f}, {0.75f, 0.85f, 1.0f, 1}, 0.9f);

    setLayer(stage);
  }

  static void setLayer(Node* n) {
    n->layer = kPictureLayer;
    for (Node* c : n->children()) setLayer(c);
  }

  // Once the pictures are drawn the studio goes dark; a studio taken down by a world clear is
  // built again on the next request.
  void settle() {
    if (!root_) return;
    if (w_.time().frameCount >= builtAt_ + kFramesDrawn && root_->activeSelf()) root_->setActive(false);
  }

  World& w_;
  Ref<Node> root_;
  int hook_ = 0;
  long long builtAt_ = 0;
  std::map<std::string, std::shared_ptr<Texture>> pictures_;
};

}  // namespace

std::shared_ptr<Texture> weaponPicture(World& w, std::string_view weapon) {
  if (std::find_if(kWeaponNames.begin(), kWeaponNames.end(), [&](const char* n) { return weapon == n; }) ==
      kWeaponNames.end())
    return nullptr;
  return w.service<PictureStudio>().picture(std::string(weapon));
}

std::shared_ptr<Texture> fistIcon(World& w) { return w.service<PictureStudio>().picture("Fist"); }

}  // namespace content
