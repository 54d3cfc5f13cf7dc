#pragma once
// The hit layer the dog and the flyer share: an empty state, and a flinch fired by "hit" that
// plays over the layers below without stopping an attack.
#include <string>
#include <vector>

#include "engine/anim/AnimGraph.h"

namespace content {

void addHitLayer(engine::AnimGraph& g, engine::ClipRef flinch, std::vector<std::string> mask);

}  // namespace content
