#pragma once

namespace engine {

// Counters of the last render, for the benchmark and the tests.
struct RenderStats {
  // The parts of a camera's drawing whose pixels can be counted.
  enum Pass { kOpaque, kSky, kDecals, kBlended, kScreenEffects, kPassCount };
  static const char* passName(Pass p);
  int cameras = 0;
  int drawCalls = 0;
  int instances = 0;
  int particles = 0;
  long long triangles = 0;  // submitted, before clipping and back-face culling
  int programChanges = 0, textureChanges = 0;
  // Pixels each pass wrote (passed the depth test), over every camera; zero unless counted.
  long long pixels[kPassCount] = {};
};

}  // namespace engine
