#pragma once
// The host activity on the desktop: there is no advert network or app shell here, so the host
// shows cards of its own (a tip, a countdown where a phone would play a video, a page, a yes/no
// dialog). What each host method shows is the game's to say (setMethod); this class runs the
// cards: one at a time, in the order they were asked for, on real time (the game may be paused
// under them). They never touch the game except through the host's answers.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/host/HostBridge.h"

namespace engine {

class Node;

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
    // Runs when a card that closes by itself has run its time (a video that played to its end).
    std::function<void()> onFinished{};
  };
  // What a host method does: show cards, answer the game (through the bridge), or both.
  using Method = std::function<void(DesktopHost&)>;

  explicit DesktopHost(World& world);
  ~DesktopHost() override;
  std::string_view kind() const override { return "desktop"; }
  // Runs the method; one nobody set is a HostError.
  void invoke(std::string_view method) override;
  void frame(float unscaledDt) override;

  void setMethod(std::string name, Method method);
  World& world() const { return world_; }
  // Queues a card; it shows when those before it have closed.
  void push(Card card);

  // The card on screen; nullptr when none.
  const Card* card() const { return cards_.empty() ? nullptr : &cards_.front(); }
  size_t cardCount() const { return cards_.size(); }
  // Whether a card of that kind is on screen or waiting for its turn.
  bool hasCard(CardKind kind) const;

  // The player's answers to the card on screen. A tip or a page closes on dismiss; a video
  // cannot be skipped; a dialog closes on confirm (running its action) or cancel.
  void dismiss();
  void confirm();
  void cancel();
  // The player backs out of the card on screen (Escape): a tip or a page closes, a dialog is
  // cancelled, and a video closes before its end without running its finish (no reward).
  void back();

  // The seconds shown on the video card.
  static int countdownSeconds(float remaining);

 private:
  void closeCard();
  // The on-screen view of the card (DesktopHostView.cpp).
  void showView();
  void hideView();

  World& world_;
  std::map<std::string, Method, std::less<>> methods_;
  std::deque<Card> cards_;
  Ref<Node> view_;
};

}  // namespace engine
