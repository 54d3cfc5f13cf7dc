#pragma once
// The base graph of the framework's humanoid AI opponents: the parameters, states and clip slots
// their controller addresses (slots "_EnemyWalk", "_EnemyAttack", ...), filled with our humanoid
// clips until an opponent's own clips replace them through its override table.
#include "engine/anim/AnimGraph.h"

namespace content {

engine::GraphRef enemyHumanoidGraph();

}  // namespace content
