#pragma once
// The game's side of the host activity: adverts, service pages, account cancellation and the
// exit dialog. Each call logs its line and goes to the host; a failed call throws back to the
// caller, which makes it its last step. The host answers QuitCallBack on "AndroidObj".
#include <string_view>

#include "engine/core/World.h"

class ADController : public engine::Component {
  BR_COMPONENT(ADController)
 public:
  // Made on first use in the live world: the "AndroidObj" object, kept across scene loads.
  static ADController& instance();

  void InitInter();
  void ChaPing();
  void OnPanelCha();
  void GameVideo();
  void KeFu();
  void YinSi();
  void ZhuXiao();
  void QuitM();

  // Host message: the player chose to quit.
  void QuitCallBack();

 private:
  void CallHost(std::string_view method, std::string_view logLine);
};
