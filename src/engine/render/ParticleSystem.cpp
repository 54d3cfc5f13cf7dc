/*
 * Runs a particle effect from its first emission to the death of its last particle. simulate
 * drives it: step ages and moves the live particles, then spends the time on the start delay and
 * on cycles that turn the emission rate and the bursts into counts for spawn, and
 * runStopActionWhenDone then disables or destroys the node if asked to. Playback state sits in
 * rt_, which play, stop and pause change and step reads. A one-shot system that has ended its
 * cycle stays Playing, with stoppedEmitting set, until its particles are gone.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

BR_DESCRIBE_DERIVED(ParticleSystem, Renderer) {
  d.field("duration", &ParticleSystem::duration);
  d.field("looping", &ParticleSystem::looping);
  d.field("playOnAwake", &ParticleSystem::playOnAwake);
  d.field("startDelay", &ParticleSystem::startDelay);
  d.field("startLifetime", &ParticleSystem::startLifetime);
  d.field("startSpeed", &ParticleSystem::startSpeed);
  d.field("startSize", &ParticleSystem::startSize);
  d.field("startColor", &ParticleSystem::startColor);
  d.field("startRotation", &ParticleSystem::startRotation);
  d.field("startLifetimeSpread", &ParticleSystem::startLifetimeSpread);
  d.field("startSpeedSpread", &ParticleSystem::startSpeedSpread);
  d.field("startSizeSpread", &ParticleSystem::startSizeSpread);
  d.field("gravityModifier", &ParticleSystem::gravityModifier);
  d.field("simulationSpace", &ParticleSystem::simulationSpace);
  d.field("maxParticles", &ParticleSystem::maxParticles);
  d.field("simulationSpeed", &ParticleSystem::simulationSpeed);
  d.field("stopAction", &ParticleSystem::stopAction);
  d.field("emissionEnabled", &ParticleSystem::emissionEnabled);
  d.field("emissionRate", &ParticleSystem::emissionRate);
  d.field("shape", &ParticleSystem::shape);
  d.field("shapeRadius", &ParticleSystem::shapeRadius);
  d.field("shapeAngle", &ParticleSystem::shapeAngle);
  d.field("shapeBox", &ParticleSystem::shapeBox);
  d.field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
  d.method("Play", &ParticleSystem::play);
  d.method("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::stopEmitting));
  d.method("Pause", &ParticleSystem::pause);
  d.method("Clear", &ParticleSystem::clear);
  d.method("Emit", &ParticleSystem::emit);
}

namespace {
constexpr float kGravity = 9.81f;
}

ParticleSystem::ParticleSystem() { shadowCasting = ShadowCasting::Off; }

// Bursts are copied and sorted here, so an edit to bursts takes effect at the next cycle; the
// stable sort keeps bursts of equal time in their listed order.
void ParticleSystem::startCycle() {
  rt_.time = 0.0f;
  rt_.emitCarry = 0.0f;
  rt_.nextBurst = 0;
  rt_.sortedBursts = bursts;
  std::stable_sort(rt_.sortedBursts.begin(), rt_.sortedBursts.end(),
                   [](const Burst& a, const Burst& b) { return a.time < b.time; });
}

// Resuming from a pause keeps the clock, the delay and the burst position. A call while already
// emitting changes nothing but the flag that lets the stop action run. In other cases, such as a
// one-shot waiting for its last particles, a new cycle begins and live particles stay.
void ParticleSystem::play() {
  rt_.stopActionDue = true;
  if (rt_.state == State::Paused) {
    rt_.state = State::Playing;
    return;
  }
  if (rt_.state == State::Playing && !rt_.stoppedEmitting) return;
  rt_.state = State::Playing;
  rt_.stoppedEmitting = false;
  rt_.delayLeft = std::max(0.0f, startDelay);
  startCycle();
}

// Particles left alive here keep moving and ageing, since step returns early for Paused but not
// for Stopped.
void ParticleSystem::stop(StopBehavior behavior) {
  rt_.state = State::Stopped;
  rt_.stoppedEmitting = true;
  if (behavior == StopBehavior::StopEmittingAndClear) rt_.particles.clear();
}

void ParticleSystem::stopEmitting() { stop(StopBehavior::StopEmitting); }

void ParticleSystem::pause() {
  if (rt_.state == State::Playing) rt_.state = State::Paused;
}

void ParticleSystem::clear() { rt_.particles.clear(); }

void ParticleSystem::emit(int count) { spawn(count); }

bool ParticleSystem::isEmitting() const { return rt_.state == State::Playing && !rt_.stoppedEmitting; }

bool ParticleSystem::isAlive() const { return isEmitting() || !rt_.particles.empty(); }

Vector3 ParticleSystem::worldPosition(const Particle& p) const {
  return simulationSpace == SimulationSpace::World ? p.position : transform().transformPoint(p.position);
}

void ParticleSystem::spawn(int count) {
  if (count <= 0 || !node().activeInHierarchy()) return;
  Random& rnd = world().random();
  // Particles beyond the room left are dropped, not put off; max keeps room at zero when
  // maxParticles has been lowered below the live count.
  int room = std::max(0, maxParticles - particleCount());
  count = std::min(count, room);
  // With base 1 and spread 3 the draw lies between -2 and 4, and anything below zero becomes 0.
  // Without a spread the base is passed on as it is and no random number is used.
  auto spread = [&](float base, float s) { return s > 0.0f ? std::max(0.0f, base + rnd.range(-s, s)) : base; };
  auto unitSphere = [&] {
    // Uniform on the sphere: height and azimuth drawn evenly.
    float z = rnd.range(-1.0f, 1.0f), a = rnd.range(0.0f, 2.0f * kPi);
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vector3(r * std::cos(a), r * std::sin(a), z);
  };
  // The emitter's placement, read once for the whole burst (transformPoint and rotation walk
  // the parents for each particle): the same sums as transformPoint's.
  const bool worldSpace = simulationSpace == SimulationSpace::World;
  Vector3 at, scale;
  Quaternion turn;
  if (worldSpace && count > 0) {
    at = transform().position();
    turn = transform().rotation();
    scale = transform().lossyScale();
  }
  for (int i = 0; i < count; ++i) {
    Vector3 pos, dir = Vector3::forward();
    switch (shape) {
      case EmitterShape::Point: dir = unitSphere(); break;
      case EmitterShape::Sphere:
      case EmitterShape::Hemisphere: {
        dir = unitSphere();
        if (shape == EmitterShape::Hemisphere && dir.z < 0) dir.z = -dir.z;
        // Volume grows with the cube of the radius, so the cube root fills the ball evenly: a draw
        // of 0.125 lands at half the radius.
        pos = dir * (shapeRadius * std::cbrt(rnd.value()));
        break;
      }
      case EmitterShape::Cone: {
        float a = rnd.range(0.0f, 2.0f * kPi);
        // Area grows with the square of the radius, so a draw of 0.25 lands at half the radius.
        // The same angle serves both place and direction, which makes the particles lean outwards.
        float r = shapeRadius * std::sqrt(rnd.value());
        pos = {r * std::cos(a), r * std::sin(a), 0};
        float tilt = rnd.range(0.0f, std::clamp(shapeAngle, 0.0f, 90.0f)) * kDeg2Rad;
        dir = {std::sin(tilt) * std::cos(a), std::sin(tilt) * std::sin(a), std::cos(tilt)};
        break;
      }
      case EmitterShape::Box:
        pos = {rnd.range(-0.5f, 0.5f) * shapeBox.x, rnd.range(-0.5f, 0.5f) * shapeBox.y,
               rnd.range(-0.5f, 0.5f) * shapeBox.z};
        break;
    }
    Particle p;
    float speed = spread(startSpeed, startSpeedSpread);
    if (worldSpace) {
      // The node's scale stretches the spawn offset but not the velocity, which is only turned.
      p.position = turn * Vector3::scale(scale, pos) + at;
      p.velocity = turn * dir * speed;
    } else {
      p.position = pos;
      p.velocity = dir * speed;
    }
    p.startLifetime = std::max(1e-3f, spread(startLifetime, startLifetimeSpread));
    p.remainingLifetime = p.startLifetime;
    p.startSize = spread(startSize, startSizeSpread);
    p.startColor = startColor;
    p.rotation = startRotation;
    rt_.particles.push_back(p);
  }
}

void ParticleSystem::simulate(float dt) {
  step(dt);
  runStopActionWhenDone();
}

// isAlive is false for a paused system without particles, hence the separate test. The flag is
// cleared first so that the action runs once and then waits for another play.
void ParticleSystem::runStopActionWhenDone() {
  if (!rt_.stopActionDue || isAlive() || isPaused()) return;
  rt_.stopActionDue = false;
  if (stopAction == ParticleStopAction::Disable) node().setActive(false);
  else if (stopAction == ParticleStopAction::Destroy && !node().isDestroyed()) world().destroy(&node());
}

void ParticleSystem::step(float dt) {
  if (rt_.state == State::Paused || dt <= 0.0f) return;
  dt *= std::max(0.0f, simulationSpeed);

  // Existing particles first, so that the ones born this step start at age zero. Gravity is
  // turned into the system's space only when there are particles for it to pull, and left out
  // when there is none (adding nothing changes no velocity).
  auto& ps = rt_.particles;
  if (!ps.empty()) {
    const bool pulled = gravityModifier != 0.0f;
    Vector3 gravity(0, -kGravity * gravityModifier, 0);
    if (simulationSpace == SimulationSpace::Local && pulled) gravity = transform().inverseTransformDirection(gravity);
    const Vector3 pull = gravity * dt;
    for (size_t i = 0; i < ps.size();) {
      Particle& p = ps[i];
      p.remainingLifetime -= dt;
      if (p.remainingLifetime <= 0.0f) {
        // The last particle fills the gap and i stays put, so the moved one is handled in this
        // same step; the order of particles is not kept.
        p = ps.back();
        ps.pop_back();
        continue;
      }
      if (pulled) p.velocity += pull;
      p.position += p.velocity * dt;
      ++i;
    }
  }

  if (rt_.state != State::Playing) return;
  if (rt_.stoppedEmitting) {
    // A finished one-shot system stops playing when its last particle dies.
    if (ps.empty()) rt_.state = State::Stopped;
    return;
  }
  float step = dt;
  if (rt_.delayLeft > 0.0f) {
    float used = std::min(rt_.delayLeft, step);
    rt_.delayLeft -= used;
    step -= used;
    if (step <= 0.0f) return;
  }
  float cycle = std::max(duration, 1e-3f);
  // A step is cut at the cycle's end so that each cycle fires its own bursts: at 4.9 s of a
  // looping 5 s cycle, a 0.3 s step becomes slices of 0.1 s and 0.2 s.
  while (step > 0.0f) {
    bool reachesEnd = step >= cycle - rt_.time;
    float slice = reachesEnd ? cycle - rt_.time : step;
    step -= slice;
    rt_.time = reachesEnd ? cycle : rt_.time + slice;
    int count = 0;
    if (emissionEnabled && emissionRate > 0.0f) {
      // At 10 per second and slices of 0.016 s the carry grows by 0.16, so the seventh slice
      // reaches 1.12, emits one particle and leaves 0.12.
      rt_.emitCarry += emissionRate * slice;
      int whole = static_cast<int>(rt_.emitCarry);
      rt_.emitCarry -= static_cast<float>(whole);
      count += whole;
    }
    while (emissionEnabled && rt_.nextBurst < rt_.sortedBursts.size() && rt_.sortedBursts[rt_.nextBurst].time <= rt_.time)
      count += rt_.sortedBursts[rt_.nextBurst++].count;
    spawn(count);
    if (reachesEnd) {
      if (!looping) {
        rt_.time = cycle;
        rt_.stoppedEmitting = true;
        if (ps.empty()) rt_.state = State::Stopped;
        return;
      }
      // startCycle zeroes the carry; putting it back keeps the fraction owed from being lost at
      // each loop.
      float carry = rt_.emitCarry;
      startCycle();
      rt_.emitCarry = carry;
    }
  }
}

Bounds ParticleSystem::worldBounds() const {
  if (rt_.particles.empty()) return Renderer::worldBounds();
  Bounds b(worldPosition(rt_.particles[0]), Vector3::zero());
  float maxSize = 0;
  for (const Particle& p : rt_.particles) {
    b.encapsulate(worldPosition(p));
    maxSize = std::max(maxSize, sizeOf(p));
  }
  b.expand(maxSize);
  return b;
}

void ParticleSystem::onEnable() {
  Renderer::onEnable();
  // Disabling leaves rt_ alone, so a system switched off midway carries on when enabled again,
  // while one that has finished starts over.
  if (playOnAwake && isStopped() && rt_.particles.empty()) play();
}

}  // namespace engine
