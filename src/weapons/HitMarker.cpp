/*
 * Holds one damage marker at the angle between the player's view and targetPosition, then fades it
 * out. onCreate measures the screen and starts two routines: one makes the image opaque, the other
 * sets fading_, which onFrame acts on. onFirstFrame either restarts a marker already shown at a
 * near angle and removes this one, or enters this one in player->hitMarkers. player, enemy and
 * targetPosition have to be set before that first frame.
 */
#include "weapons/HitMarker.h"

#include <algorithm>
#include <cmath>

#include "character/Controller.h"
#include "common/Helper.h"
#include "engine/core/World.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

namespace Brantwell::QFX::Scripts {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;

// Signed turn from a to b in degrees, above -180 and up to 180. From 170 to -170, fmod gives -340
// and adding 360 makes it 20.
float shortestTurn(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

Vector2 screenSize(engine::World& w) { return w.service<engine::UiSystem>().screenSize(); }

}  // namespace

// The change at 60 degrees fits a 16:9 screen, whose corner lies near 60.6. With half sizes 960
// and 540, 60 degrees gives 540 / cos 60 = 1080, and 90 gives 960.
float HitMarker::BorderDistance(float a, float halfWidth, float halfHeight) {
  const float m = std::fabs(a);
  if (m > 0 && m <= 60) return halfHeight / std::cos(m * kDeg);
  if (m > 60 && m <= 90) return halfWidth / std::cos((90 - m) * kDeg);
  if (m > 90 && m <= 120) return halfWidth / std::cos((m - 90) * kDeg);
  if (m > 120 && m <= 180) return halfHeight / std::cos((180 - m) * kDeg);
  return 0;
}

float HitMarker::SizeFor(float distance, float current) {
  if (distance < 10) return 1.5f;
  if (distance < 30) return 1.3f;
  if (distance > 60) return 0.8f;
  return current;
}

void HitMarker::onCreate() {
  if (!image) image = node().get<engine::Image>();
  const Vector2 screen = screenSize(world());
  center = screen * 0.5f;
  halfHeightScreen = screen.y / 2;
  halfWeightScreen = screen.x / 2;
  fadeRoutine_ = startRoutine(FadeOutLater());
  startRoutine(FadeIn());
}

engine::Routine HitMarker::FadeIn() {
  co_await engine::WaitSeconds{0.1f};
  if (image) image->color.a = 1;
}

engine::Routine HitMarker::FadeOutLater() {
  co_await engine::WaitSeconds{2.5f};
  fading_ = true;
}

void HitMarker::Restart() {
  // The old timer has to stop first, or it would start the fade less than 2.5 s after this hit.
  stopRoutine(fadeRoutine_);
  fading_ = false;
  fadeRoutine_ = startRoutine(FadeOutLater());
  // Tested before the alpha is restored: a marker still well visible keeps its size instead of
  // jumping.
  if (image && image->color.a < 0.3f) CalculateSize();
  if (image) image->color.a = 1;
}

void HitMarker::CalculateSize() {
  if (!enemy || !player) return;
  const float d = Vector3::distance(player->transform().position(), enemy->transform().position());
  const float s = SizeFor(d, transform().localScale().x);
  transform().setLocalScale({s, s, 1});
}

float HitMarker::Angle() const {
  engine::Node* camera = player ? player->thisCamera.get() : nullptr;
  if (!camera) return 0;
  const bool lockedTopDown = player->TypeOfCamera == CharacterHelper::CameraType::TopDown && player->CameraParameters.lockCamera;
  // A camera looking straight down has no horizontal forward, so its up vector gives the heading.
  Vector3 look = lockedTopDown ? camera->transform().up() : camera->transform().forward();
  Vector3 to = targetPosition - player->transform().position();
  look.y = 0;
  to.y = 0;
  return Helper::AngleBetween(look, to);
}

void HitMarker::Remove() {
  if (player) {
    auto& list = player->hitMarkers;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& m) { return !m || m.get() == this; }),
               list.end());
  }
  world().destroy(&node());
}

void HitMarker::onFirstFrame() {
  angleBetweenEnemyAndPlayer = Angle();
  if (player) {
    for (auto& other : player->hitMarkers) {
      if (!other || other.get() == this) continue;
      if (std::fabs(shortestTurn(other->angleBetweenEnemyAndPlayer, angleBetweenEnemyAndPlayer)) <= 50) {
        // Damage from nearly the same direction keeps the marker already shown.
        other->Restart();
        // Remove edits the list this loop walks, so the return must follow at once.
        Remove();
        return;
      }
    }
    player->hitMarkers.emplace_back(this);
  }
  CalculateSize();
  setPosition = true;
}

void HitMarker::onFrame() {
  if (node().isDestroyed()) return;
  if (!player || !player->thisCamera || player->health <= 0) {
    Remove();
    return;
  }
  if (fading_ && image) {
    // The alpha loses a share of itself each frame and never reaches zero, so 0.1 ends it, about
    // 2.3 s after a full marker starts to fade.
    image->color.a += (0.0f - image->color.a) * std::clamp(world().time().frameDelta, 0.0f, 1.0f);
    if (std::fabs(image->color.a) <= 0.1f) {
      Remove();
      return;
    }
  }
  angleBetweenEnemyAndPlayer = Angle();
  if (!setPosition) return;

  auto& rect = engine::uiRectOf(node());
  const float a = angleBetweenEnemyAndPlayer;
  // Sine for x and cosine for y put 0 degrees on the +y axis and 90 on +x.
  Vector2 direction = Vector2{std::sin(a * kDeg), std::cos(a * kDeg)}.normalized();
  float r = BorderDistance(a, halfWeightScreen, halfHeightScreen);
  // A radius of 300 becomes 600 on a screen 2160 pixels high.
  if (circleRadius != -1) r = screenSize(world()).y / 1080.0f * static_cast<float>(circleRadius);
  const Vector2 screen = screenSize(world());
  Vector2 p = center + direction * r;
  p.x = std::clamp(p.x, 0.0f, screen.x);
  p.y = std::clamp(p.y, 0.0f, screen.y);
  rect.setScreenPosition(p);
  // The marker points at the screen centre.
  const Vector2 toCenter = center - p;
  // At the exact centre there is no direction to turn to.
  if (toCenter.sqrMagnitude() > 0)
    transform().setLocalEulerAngles({0, 0, std::atan2(toCenter.y, toCenter.x) / kDeg});
}

BR_DESCRIBE(HitMarker) {
  d.field("targetPosition", &HitMarker::targetPosition);
  d.field("player", &HitMarker::player);
  d.field("enemy", &HitMarker::enemy);
  d.field("center", &HitMarker::center);
  d.field("halfHeightScreen", &HitMarker::halfHeightScreen);
  d.field("halfWeightScreen", &HitMarker::halfWeightScreen);
  d.field("angleBetweenEnemyAndPlayer", &HitMarker::angleBetweenEnemyAndPlayer);
  d.field("circleRadius", &HitMarker::circleRadius);
  d.field("setPosition", &HitMarker::setPosition);
}

}  // namespace Brantwell::QFX::Scripts
