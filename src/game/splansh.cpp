/*
 * Sets a two-second timer on the first frame that loads scene 1, and stores the host's start-up
 * text when it arrives.
 */
#include "game/splansh.h"

#include "engine/store/KeyValueStore.h"
#include "game/ADController.h"

BR_DESCRIBE(splansh) {
  d.method("loadNext", &splansh::loadNext);
  d.method("InitCallback", &splansh::InitCallback);
}

void splansh::onFirstFrame() {
  invoke("loadNext", 2.0f);
  ADController::instance().InitInter();
}

void splansh::loadNext() { world().scenes().load(1); }

void splansh::InitCallback(std::string str) { world().store().setString("init", str); }
