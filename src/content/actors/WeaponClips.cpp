/*
 * Makes weapon clip sets by stretching shared humanoid clips to a given pace and adding events at
 * chosen moments. Each set lives in static storage and is handed out by reference: one per weapon
 * name, plus one for the grenade. Idle, walk and run clips are shared with the humanoid, not
 * copied.
 */
#include "content/actors/WeaponClips.h"

#include <map>
#include <memory>

#include "content/actors/HumanoidClips.h"

namespace content {

std::shared_ptr<engine::AnimClip> retimed(const engine::AnimClip& clip, std::string name, float length) {
  auto c = std::make_shared<engine::AnimClip>(std::move(name), length, clip.loop());
  // Scales every key and event time: a 0.5 s clip stretched to 2 s has k = 4, so a key at 0.2 s
  // moves to 0.8 s. A source of zero length keeps its times instead of dividing by zero.
  const float k = clip.length() > 0 ? length / clip.length() : 1.0f;
  for (const auto& t : clip.tracks()) {
    for (size_t i = 0; i < t.rotationTimes.size(); ++i) c->addRotationKey(t.bone, t.rotationTimes[i] * k, t.rotations[i]);
    for (size_t i = 0; i < t.positionTimes.size(); ++i) c->addPositionKey(t.bone, t.positionTimes[i] * k, t.positions[i]);
  }
  for (const auto& curve : clip.curves())
    for (size_t i = 0; i < curve.times.size(); ++i) c->addCurveKey(curve.name, curve.times[i] * k, curve.values[i]);
  for (const auto& e : clip.events()) c->addEvent(e.time * k, e.method, e.arg);
  // Root motion is carried over as it is; only times are multiplied by k.
  c->rootVelocity = clip.rootVelocity;
  c->rootTurnSpeed = clip.rootTurnSpeed;
  return c;
}

const WeaponClips& weaponClips(const std::string& weapon, const WeaponPace& pace) {
  static std::map<std::string, WeaponClips> made;
  // The name alone is the key, so pace counts only on the first call for a weapon; later calls get
  // the first set whatever pace they pass.
  auto it = made.find(weapon);
  if (it != made.end()) return it->second;
  const HumanoidClips& h = humanoidClips();
  WeaponClips k;
  k.attack = retimed(*h.rifleAttack, weapon + " Fire", pace.attack);

  // The old magazine comes out and falls a quarter in; the new one is in place past half way
  // (for the launcher: the next rocket, so it can fire again).
  auto reload = retimed(*h.rifleReload, weapon + " Reload", pace.reload);
  // Added after the retiming, so these times are already in the new length: a 2 s reload raises
  // them at 0.5 s and 1.1 s.
  reload->addEvent(pace.reload * 0.25f, "DropMagazine");
  reload->addEvent(pace.reload * 0.55f, "ChangeMagazineVisibility", std::string("hideAndCreate"));
  k.reload = reload;

  // The weapon is in the right hand from the first frame of the take.
  auto take = retimed(*h.rifleTake, weapon + " Take", pace.take);
  take->addEvent(0.0f, "ChangeParent", std::string("right"));
  k.take = take;
  k.idle = h.rifleIdle;
  k.walk = h.rifleWalk;
  k.run = h.rifleRun;
  // A std::map never moves its entries, so references handed out earlier stay valid as more
  // weapons are added.
  return made.emplace(weapon, std::move(k)).first->second;
}

const WeaponClips& grenadeClips() {
  static const WeaponClips k = [] {
    const HumanoidClips& h = humanoidClips();
    WeaponClips g;
    g.throwFullBody = h.grenadeThrow;
    g.throwCrouch = h.grenadeThrowCrouch;
    g.throwHands = h.grenadeThrowHands;
    g.attack = h.grenadeThrowHands;
    auto take = retimed(*h.rifleTake, "Grenade Take", 0.6f);
    take->addEvent(0.0f, "ChangeParent", std::string("right"));
    g.take = take;
    g.idle = h.handsIdle;
    g.walk = h.handsWalk;
    g.run = h.handsRun;
    return g;
  }();
  return k;
}

}  // namespace content
