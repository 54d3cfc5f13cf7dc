/*
 * Adds one masked layer of two states, entered through "hit" and left near the flinch's end.
 */
#include "content/actors/PursuerLayers.h"

namespace content {

void addHitLayer(engine::AnimGraph& g, engine::ClipRef flinch, std::vector<std::string> mask) {
  int l = g.addLayer("Hit", 1.0f, std::move(mask));
  g.addState(l, "Empty", nullptr);
  g.addState(l, "Hit", std::move(flinch));
  // toSelf lets a new hit restart a flinch already playing.
  g.addAnyTransition(l, "Hit").when("hit").duration(0.05f).toSelf();
  g.addTransition(l, "Hit", "Empty").exitTime(0.95f).duration(0.05f);
}

}  // namespace content
