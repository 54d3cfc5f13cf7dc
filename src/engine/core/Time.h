#pragma once
// Frame and game time. Inside a fixed step, delta() is the fixed step.

namespace engine {

struct Time {
  static constexpr float kFixedStep = 0.02f;
  // A long frame (a breakpoint, a slow load) counts as at most this much game time.
  static constexpr float kMaxFrameTime = 1.0f / 3.0f;
  static constexpr int kMaxFixedStepsPerFrame = 16;

  float timeScale = 1.0f;
  float frameDelta = 0.0f;       // scaled time of this frame
  float unscaledDelta = 0.0f;    // real time of this frame
  double time = 0.0;             // game time since start (scaled)
  double unscaledTime = 0.0;     // real time since start
  double fixedTime = 0.0;
  long long frameCount = 0;
  bool inFixedStep = false;

  // The step to integrate with: the fixed step inside physics steps, else the frame's scaled time.
  float delta() const { return inFixedStep ? kFixedStep : frameDelta; }
  float fixedDelta() const { return kFixedStep; }
};

}  // namespace engine
