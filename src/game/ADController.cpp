/*
 * Passes the game's requests to the host by method name, through one controller that instance()
 * finds or makes for the current world. The request methods differ in the name and log line they
 * give CallHost. Quitting takes two steps: QuitM asks the host, and the world quits when
 * QuitCallBack is called.
 */
#include "game/ADController.h"

#include "engine/core/Log.h"
#include "engine/host/HostBridge.h"

BR_DESCRIBE(ADController) {
  d.method("InitInter", &ADController::InitInter);
  d.method("ChaPing", &ADController::ChaPing);
  d.method("OnPanelCha", &ADController::OnPanelCha);
  d.method("GameVideo", &ADController::GameVideo);
  d.method("KeFu", &ADController::KeFu);
  d.method("YinSi", &ADController::YinSi);
  d.method("ZhuXiao", &ADController::ZhuXiao);
  d.method("QuitM", &ADController::QuitM);
  d.method("QuitCallBack", &ADController::QuitCallBack);
}

ADController& ADController::instance() {
  // Tied to its world like the progress store: a later world never sees a dead object.
  static engine::Ref<ADController> current;
  engine::World& w = engine::World::current();
  // The cached controller must still exist, belong to the current world and sit on a node not
  // marked destroyed; otherwise the search below starts afresh.
  if (ADController* a = current.get(); a && &a->world() == &w && !a->node().isDestroyed()) return *a;
  for (engine::Node* root : w.persistentRoots())
    if (!root->isDestroyed() && root->name == "AndroidObj")
      if (auto* a = root->get<ADController>()) {
        // Caching the find spares later calls the walk over the roots.
        current = a;
        return *a;
      }
  engine::Log::info("初始化");
  engine::Node* n = w.createNode("AndroidObj");
  // Being kept also puts the node among the persistent roots searched above.
  w.keepAcrossLoads(n);
  ADController* a = n->add<ADController>();
  current = a;
  // Set just when a controller is made here, not when one is found.
  w.setTargetFrameRate(60);
  return *a;
}

void ADController::CallHost(std::string_view method, std::string_view logLine) {
  engine::Log::info(logLine);
  // The bridge logs the exchange and throws on failure; we let it travel to our caller.
  engine::HostBridge::of(world()).call(method);
}

void ADController::InitInter() { CallHost("InitInter", "初始化接口"); }
void ADController::ChaPing() { CallHost("ChaPing", "一个普通的插屏"); }
void ADController::OnPanelCha() { CallHost("OnPanelCha", "暂停插屏"); }
void ADController::GameVideo() { CallHost("GameVideo", "视频广告"); }
void ADController::KeFu() { CallHost("KeFu", "联系客服或者更多精彩"); }
void ADController::YinSi() { CallHost("YinSi", "隐私政策"); }
void ADController::ZhuXiao() { CallHost("ZhuXiao", "注销"); }
void ADController::QuitM() { CallHost("QuitM", "退出"); }

void ADController::QuitCallBack() { world().quit(); }
