#pragma once
// The procedural humanoid: bones as nodes named after the humanoid bones, drawn as capsules, with
// an animation controller whose rig is mapped. The player character's graph carries the
// parameter, state, layer and clip-slot names the character, camera and inventory code use.
#include <string>

#include "engine/anim/AnimGraph.h"
#include "engine/core/World.h"

namespace content {

struct HumanoidLook {
  engine::Color skin{0.86f, 0.67f, 0.52f, 1.0f};
  engine::Color shirt{0.22f, 0.35f, 0.55f, 1.0f};
  engine::Color trousers{0.2f, 0.21f, 0.24f, 1.0f};
  engine::Color boots{0.12f, 0.1f, 0.08f, 1.0f};
  engine::Color hair{0.15f, 0.1f, 0.07f, 1.0f};
};

// Layers of the character's graph.
constexpr int kBaseLayer = 0;       // "Base Layer": full body, feet IK
constexpr int kFpUpperLayer = 1;    // "FP Upper Body": first-person arms
constexpr int kTpUpperLayer = 2;    // "TP Upper Body": third-person and top-down weapon arms
constexpr int kWeaponDownLayer = 3; // "Weapon Down": the lowered weapon when hand IK is off

// The player character's graph (one shared instance).
engine::GraphRef characterGraph();

// A humanoid about 1.8 m tall standing at its node's origin, facing +z, built into `into` (a new
// root "Character" when null; a template root works too). With a null graph it plays
// characterGraph(). Root motion moves it unless a component takes the root motion.
engine::Node* buildHumanoid(engine::World& w, engine::Node* into = nullptr, const HumanoidLook& look = {},
                            engine::GraphRef graph = nullptr);

}  // namespace content
