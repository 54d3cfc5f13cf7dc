#pragma once
// A CPU particle system: emits over time and in bursts, moves particles with gravity and ages
// them. Deterministic under the world's seeded random numbers. Draws as camera-facing quads.
#include <vector>

#include "engine/render/Curve.h"
#include "engine/render/Renderer.h"

namespace engine {

enum class SimulationSpace { Local, World };
enum class EmitterShape { Point, Sphere, Hemisphere, Cone, Box };
enum class StopBehavior { StopEmitting, StopEmittingAndClear };
// What happens to the node once a played system has stopped and its last particle is gone:
// one-shot effects (explosions, sparks) clean up after themselves this way.
enum class ParticleStopAction { None, Disable, Destroy };

// Size and colour are not kept: only a drawing needs them, and they follow from the age
// (ParticleSystem::sizeOf, colorOf), so a step does not work them out for every particle.
struct Particle {
  Vector3 position;  // in the simulation space
  Vector3 velocity;
  float rotation = 0;          // degrees about the view axis
  float remainingLifetime = 0;
  float startLifetime = 0;
  float startSize = 1;
  Color startColor;
  // 0 at birth, 1 at death.
  float normalizedAge() const { return startLifetime > 0 ? 1.0f - remainingLifetime / startLifetime : 1.0f; }
};

struct Burst {
  float time = 0;  // seconds into the cycle
  int count = 0;
};

class ParticleSystem : public Renderer {
  BR_COMPONENT(ParticleSystem)
 public:
  ParticleSystem();

  // ---- main settings ----
  float duration = 5.0f;
  bool looping = true;
  bool playOnAwake = true;
  ParticleStopAction stopAction = ParticleStopAction::None;
  float startDelay = 0.0f;
  float startLifetime = 5.0f;
  float startSpeed = 5.0f;
  float startSize = 1.0f;
  Color startColor = Color::white();
  float startRotation = 0.0f;
  // Random spread added to the start values: each in [-x, +x], never taking them below zero.
  float startLifetimeSpread = 0.0f, startSpeedSpread = 0.0f, startSizeSpread = 0.0f;
  float gravityModifier = 0.0f;  // times 9.81 m/s^2 downwards
  SimulationSpace simulationSpace = SimulationSpace::Local;
  int maxParticles = 1000;
  float simulationSpeed = 1.0f;

  // ---- emission ----
  bool emissionEnabled = true;
  float emissionRate = 10.0f;  // particles per second
  std::vector<Burst> bursts;

  // ---- shape ----
  EmitterShape shape = EmitterShape::Cone;
  float shapeRadius = 1.0f;
  float shapeAngle = 25.0f;  // cone half angle, degrees
  Vector3 shapeBox{1, 1, 1};

  // ---- over lifetime ----
  Curve sizeOverLifetime;  // multiplier by normalised age; no keys = 1
  ColorRange colorOverLifetime;  // multiplier from start to end of life

  // ---- control ----
  void play();
  void stop(StopBehavior behavior = StopBehavior::StopEmitting);
  void stopEmitting();
  void pause();
  void clear();
  // Emits count particles now, playing or not.
  void emit(int count);
  bool isPlaying() const { return rt_.state == State::Playing; }
  bool isPaused() const { return rt_.state == State::Paused; }
  bool isStopped() const { return rt_.state == State::Stopped; }
  bool isEmitting() const;
  // Playing and emitting, or particles still alive.
  bool isAlive() const;
  // Seconds into the current cycle.
  float time() const { return rt_.time; }
  int particleCount() const { return static_cast<int>(rt_.particles.size()); }
  const std::vector<Particle>& particles() const { return rt_.particles; }
  // World-space position of a particle.
  Vector3 worldPosition(const Particle& p) const;
  // A particle's size and colour at its age: its start values through the over-lifetime curves.
  float sizeOf(const Particle& p) const {
    return p.startSize * (sizeOverLifetime.keys.empty() ? 1.0f : sizeOverLifetime.evaluate(p.normalizedAge()));
  }
  Color colorOf(const Particle& p) const { return p.startColor * colorOverLifetime.evaluate(p.normalizedAge()); }

  // Advances by dt seconds (scaled by simulationSpeed). The render service calls it every frame
  // with the scaled frame time; tests may call it directly.
  void simulate(float dt);

  Bounds worldBounds() const override;
  void onEnable() override;

 private:
  enum class State { Stopped, Playing, Paused };
  void spawn(int count);

  void startCycle();
  void step(float dt);
  void runStopActionWhenDone();

  // Playback state; a copy of the system (a template's clone) starts from scratch.
  struct Runtime {
    std::vector<Particle> particles;
    State state = State::Stopped;
    float time = 0.0f;       // within the cycle
    float delayLeft = 0.0f;
    float emitCarry = 0.0f;  // fractional particles owed by the emission rate
    bool stoppedEmitting = false;
    bool stopActionDue = false;  // played since the stop action last ran
    std::size_t nextBurst = 0;
    std::vector<Burst> sortedBursts;
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }
  };
  Runtime rt_;
};

}  // namespace engine
