#include "engine/host/DesktopHost.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace engine {

DesktopHost::DesktopHost(World& world) : world_(world) {}

DesktopHost::~DesktopHost() = default;

int DesktopHost::countdownSeconds(float remaining) {
  return remaining <= 0.0f ? 0 : static_cast<int>(std::ceil(remaining - 1e-4f));
}

void DesktopHost::setMethod(std::string name, Method method) { methods_[std::move(name)] = std::move(method); }

void DesktopHost::invoke(std::string_view method) {
  auto it = methods_.find(method);
  if (it == methods_.end() || !it->second) throw HostError("the desktop host has no method " + std::string(method));
  // A copy: the method may set methods.
  Method m = it->second;
  m(*this);
}

void DesktopHost::push(Card card) {
  Log::info("host: card " + card.method + " \"" + card.title + "\"");
  cards_.push_back(std::move(card));
  if (cards_.size() == 1) showView();
}

bool DesktopHost::hasCard(CardKind kind) const {
  for (const Card& c : cards_)
    if (c.kind == kind) return true;
  return false;
}

void DesktopHost::closeCard() {
  if (cards_.empty()) return;
  cards_.pop_front();
  if (cards_.empty())
    hideView();
  else
    showView();
}

void DesktopHost::frame(float unscaledDt) {
  if (cards_.empty()) return;
  // Escape is the card's while one is up: it backs out of it, and the game beneath never sees
  // that press (the level's pause key would otherwise act under the card).
  Input& in = world_.input();
  if (in.keyDown(Key::Escape)) {
    in.takeKey(Key::Escape);
    back();
    return;
  }
  Card& c = cards_.front();
  if (c.remaining < 0.0f) return;
  int shownBefore = countdownSeconds(c.remaining);
  c.remaining -= unscaledDt;
  if (c.remaining > 1e-4f) {
    if (c.kind == CardKind::Video && countdownSeconds(c.remaining) != shownBefore) showView();
    return;
  }
  auto finished = std::move(c.onFinished);
  closeCard();
  if (finished) finished();
}

void DesktopHost::dismiss() {
  if (cards_.empty()) return;
  CardKind k = cards_.front().kind;
  if (k == CardKind::Tip || k == CardKind::Page) closeCard();
  // A rewarded video runs to its end; a dialog wants a yes or a no.
}

void DesktopHost::confirm() {
  if (cards_.empty()) return;
  Card& c = cards_.front();
  if (c.kind != CardKind::Confirm) {
    dismiss();
    return;
  }
  auto action = std::move(c.onConfirm);
  closeCard();
  if (action) action();
}

void DesktopHost::back() {
  if (cards_.empty()) return;
  switch (cards_.front().kind) {
    case CardKind::Tip:
    case CardKind::Page: closeCard(); break;
    case CardKind::Confirm: cancel(); break;
    case CardKind::Video:
      Log::info("host: " + cards_.front().method + " closed before its end: no reward");
      closeCard();
      break;
  }
}

void DesktopHost::cancel() {
  if (cards_.empty()) return;
  if (cards_.front().kind == CardKind::Video) return;
  closeCard();
}

}  // namespace engine
