#pragma once
// The host activity on the desktop. There is no advert network here: interstitials become a
// small card with a gameplay tip, the rewarded video a five-second countdown, and the service
// pages, account cancellation and quit dialog are cards of our own. Cards show one at a time,
// in the order they were asked for, and run on real time (the game may be paused under them).
// They never touch the game except through the host's answers.
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/host/HostBridge.h"

namespace engine {

class Node;

struct DesktopHostConfig {
  // What the initialisation call answers with.
  std::string initText = "1";
  // The objects the answers go to: the splash scene's controller, the weapon shop's controller
  // and the game's own host bridge. These names are the host's side of the contract.
  std::string initTarget = "Splash";
  std::string videoTarget = "GunSelect";
  std::string bridgeTarget = "AndroidObj";
  float tipSeconds = 3.0f;
  float videoSeconds = 5.0f;
};

class DesktopHost : public HostActivity {
 public:
  enum class CardKind { Tip, Video, Page, Confirm };
  struct Card {
    CardKind kind = CardKind::Tip;
    std::string method{};  // the host method that asked for it
    std::string title{}, body{};
    float remaining = -1.0f;  // seconds until it closes by itself; negative: it waits for the player
    std::string confirmLabel{}, cancelLabel{};
    std::function<void()> onConfirm{};
  };

  DesktopHost(World& world, DesktopHostConfig config);
  ~DesktopHost() override;
  std::string_view kind() const override { return "desktop"; }
  void invoke(std::string_view method) override;
  void frame(float unscaledDt) override;

  const DesktopHostConfig& config() const { return config_; }
  // The card on screen; nullptr when none.
  const Card* card() const { return cards_.empty() ? nullptr : &cards_.front(); }
  size_t cardCount() const { return cards_.size(); }

  // The player's answers to the card on screen. A tip or a page closes on dismiss; a video
  // cannot be skipped; a dialog closes on confirm (running its action) or cancel.
  void dismiss();
  void confirm();
  void cancel();

  // The seconds shown on the video card.
  static int countdownSeconds(float remaining);

 private:
  void push(Card card);
  void closeCard();
  void tipCard(std::string method);
  std::string privacyText();
  // The on-screen view of the card (DesktopHostView.cpp).
  void showView();
  void hideView();

  World& world_;
  DesktopHostConfig config_;
  std::deque<Card> cards_;
  int nextTip_ = 0;
  Ref<Node> view_;
};

}  // namespace engine
