#include "game/autoplay/AutoPlayer.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "game/GunSelect.h"
#include "game/NewGameManager.h"
#include "inventory/InventoryManager.h"

using Brantwell::QFX::Scripts::CameraController;
using Brantwell::QFX::Scripts::Controller;
using engine::Node;
using engine::Vector2;

namespace {

// Real seconds between two clicks of the menus: each screen answers (and the host's cards come
// and go) before the next one.
constexpr float kClickPause = 0.4f;
// Real seconds the bot looks at the win or loss panel before it goes on.
constexpr float kEndPause = 1.0f;
constexpr int kLastLevel = NewGameManager::kLevelCount - 1;

bool isUnder(const Node* n, const Node* root) {
  for (; n; n = n->parent())
    if (n == root) return true;
  return false;
}

[[maybe_unused]] const bool consoleCommand = [] {
  engine::Console::addCommand(
      "autoplay", "on|off [keys|gamepad|touch] | weapon SLOT|best",
      [](engine::Console& con, const std::vector<std::string>& a, std::string& error) {
        AutoPlayer& bot = AutoPlayer::of(con.world());
        if (a.size() >= 2 && a[1] == "off") {
          bot.stop();
          return true;
        }
        if (a.size() >= 3 && a[1] == "weapon") {
          int slot = -1;
          if (a[2] != "best" && (!engine::FieldTraits<int>::parse(slot, a[2]) || slot < 0 || slot > 6)) {
            error = "a weapon slot is 0 to 6 (or best)";
            return false;
          }
          bot.preferredSlot = slot;
          return true;
        }
        if (a.size() >= 2 && a[1] == "on") {
          BotDevice device = bot.device();
          if (a.size() >= 3 && !botDeviceFromName(a[2], device)) {
            error = "no such device '" + a[2] + "' (keys, gamepad or touch)";
            return false;
          }
          bot.start(device);
          return true;
        }
        error = "usage: autoplay on|off [keys|gamepad|touch] | autoplay weapon SLOT|best";
        return false;
      },
      // The bot's own keys and clicks are what a recording keeps.
      /*replayed=*/false);
  return true;
}();

}  // namespace

std::string AutoPlayer::LevelResult::line() const {
  char buf[160];
  std::snprintf(buf, sizeof buf, "autoplay: level %d %s in %.1f s, coins %+d, health %g left", level,
                won ? "won" : "lost", static_cast<double>(seconds), coins, static_cast<double>(health));
  return buf;
}

AutoPlayer::AutoPlayer(engine::World& world) : world_(world) {
  report = [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
}

AutoPlayer::~AutoPlayer() {
  // The world is going: let go quietly.
  if (running_) world_.removeHook(hook_);
}

void AutoPlayer::start(BotDevice device) {
  if (running_ && device == device_) return;
  stop();
  device_ = device;
  hands_ = BotHands::make(device, world_);
  // After everything of the frame, the way a player reacts to the frame on the screen; what it
  // feeds arrives with the next frame.
  hook_ = world_.addHook(engine::Phase::EndOfFrame, [this] { step(); });
  running_ = true;
  engine::Log::info("autoplay: on, playing with " + std::string(botDeviceName(device)));
}

void AutoPlayer::stop() {
  if (!running_) return;
  hands_->release();
  world_.removeHook(hook_);
  hook_ = 0;
  running_ = false;
  engine::Log::info("autoplay: off");
}

void AutoPlayer::onSceneUnloaded() {
  if (hands_) hands_->release();
  manager_ = nullptr;
  body_ = nullptr;
  managerLooked_ = false;
  inLevel_ = levelEnded_ = prepared_ = false;
  fight_ = Fight{};
  weaponOf_.clear();
}

void AutoPlayer::step() {
  if (!running_) return;
  clickCooldown_ -= world_.time().unscaledDelta;
  BotIntent intent;
  BotView view;
  view.screen = world_.service<engine::UiSystem>().screenSize();
  if (NewGameManager* gm = levelManager())
    levelFrame(*gm, intent, view);
  else
    menus(intent);
  hands_->apply(intent, view);
}

// ---- the screens ----

bool AutoPlayer::visibleAt(std::string_view path, Vector2& at, Node** cover) {
  if (cover) *cover = nullptr;
  Node* n = world_.findAny(path);
  if (!n || !n->activeInHierarchy()) return false;
  engine::UiSystem& ui = world_.service<engine::UiSystem>();
  for (const engine::UiDrawItem& d : ui.drawList()) {
    if (&d.widget->node() != n || !d.canvas->isScreenSpace()) continue;
    at = {d.screenRect.x + d.screenRect.width * 0.5f, d.screenRect.y + d.screenRect.height * 0.5f};
    engine::Widget* top = ui.raycast(at);
    if (top && isUnder(&top->node(), n)) return true;
    if (cover && top) *cover = &top->node();
    return false;
  }
  return false;
}

bool AutoPlayer::clickPath(std::string_view path, BotIntent& intent) {
  if (clickCooldown_ > 0) return false;
  Vector2 at;
  Node* cover = nullptr;
  if (!visibleAt(path, at, &cover)) {
    // A host card in front of everything goes away with a tap anywhere on it.
    if (!cover || cover->path().rfind("HostOverlay", 0) != 0) return false;
    Vector2 cardAt;
    if (!visibleAt("HostOverlay/Card", cardAt, nullptr)) return false;
    at = cardAt;
  }
  intent.click = true;
  intent.clickAt = at;
  clickCooldown_ = kClickPause;
  return true;
}

int AutoPlayer::chooseLevel() const {
  engine::KeyValueStore& store = world_.store();
  const int unlocked = std::clamp(store.getInt("LevelAcess"), 0, kLastLevel);
  if (lastLevel_ < 0) return unlocked;
  int next = lastWon_ ? lastLevel_ + 1 : lastLevel_;
  // After the last level the campaign starts over.
  if (next > kLastLevel) next = 0;
  return std::min(next, unlocked);
}

void AutoPlayer::menus(BotIntent& intent) {
  Vector2 at;
  if (visibleAt("HostOverlay/Card", at, nullptr)) {
    clickPath("HostOverlay/Card", intent);
    return;
  }
  const std::string& scene = world_.scenes().activeName();
  if (scene == "MainMenu") {
    clickPath("Canvas/StartButton", intent);
  } else if (scene == "WeaponSelect") {
    // The dearest weapon it can pay for that beats the best one it has; then on.
    engine::KeyValueStore& store = world_.store();
    GunSelect* shop = world_.findObjectOfType<GunSelect>();
    const int coins = store.getInt("Coin");
    int best = 0;
    for (int n = 1; n <= GunSelect::kWeaponCount; ++n)
      if (store.getInt("Weapon0" + std::to_string(n)) == 1) best = n;
    for (int n = GunSelect::kWeaponCount; n > best && shop; --n) {
      const int price = n - 1 < static_cast<int>(shop->piece.size()) ? shop->piece[static_cast<size_t>(n - 1)] : 0;
      if (price > 0 && coins >= price) {
        clickPath("Canvas/Weapons/Weapon" + std::to_string(n) + "/BuyButton", intent);
        return;
      }
    }
    clickPath("Canvas/GoOnButton", intent);
  } else if (scene == "LevelSelect") {
    if (visibleAt("Canvas/Story/Card/StartButton", at, nullptr)) {
      clickPath("Canvas/Story/Card/StartButton", intent);
      return;
    }
    clickPath("Canvas/Levels/Level" + std::to_string(chooseLevel() + 1), intent);
  }
  // The splash and the loading screen move on by themselves.
}

NewGameManager* AutoPlayer::levelManager() {
  // Looked for on the first frames of each scene; scenes do not grow a level manager later.
  if (!manager_ && !managerLooked_) {
    manager_ = world_.findObjectOfType<NewGameManager>();
    managerLooked_ = world_.time().frameCount > 2;
  }
  return manager_.get();
}

void AutoPlayer::levelFrame(NewGameManager& level, BotIntent& intent, BotView& view) {
  NewGameManager* gm = &level;
  Controller* c = gm->inventoryManager ? gm->inventoryManager->Controller.get() : nullptr;
  if (!prepared_) {
    // What the level is and what the purse holds before anything is paid.
    prepared_ = true;
    level_ = world_.store().getInt("Cur_Level");
    coinsAtStart_ = world_.store().getInt("Coin");
  }
  Vector2 at;
  if (visibleAt("HostOverlay/Card", at, nullptr)) {
    clickPath("HostOverlay/Card", intent);
    return;
  }
  auto panelButton = [&](const engine::Ref<Node>& panel, const char* button) {
    if (!panel) return;
    clickPath(panel->path() + "/Card/" + button, intent);
  };
  const bool won = gm->WinPanel && gm->WinPanel->activeInHierarchy();
  const bool lost = gm->LosePanel && gm->LosePanel->activeInHierarchy();
  if (won || lost) {
    if (inLevel_ && !levelEnded_) endLevel(won);
    if (world_.quitRequested()) return;
    endWait_ += world_.time().unscaledDelta;
    // On to the shop, where the coins just won may buy something better (or the same again).
    if (endWait_ >= kEndPause) panelButton(won ? gm->WinPanel : gm->LosePanel, repeatLevel ? "RestartButton" : "ShopButton");
    return;
  }
  if (gm->PausePanel && gm->PausePanel->activeInHierarchy()) {
    panelButton(gm->PausePanel, "ResumeButton");
    return;
  }
  if (gm->StartGame && gm->StartGame->activeInHierarchy()) {
    panelButton(gm->StartGame, "StartButton");
    return;
  }
  if (!inLevel_) {
    // The level runs (the start panel closed, by us or by a script).
    inLevel_ = true;
    levelEnded_ = false;
    levelSeconds_ = 0;
    endWait_ = 0;
    fight_ = Fight{};
  }
  levelSeconds_ += world_.time().frameDelta;
  if (c) fight(*c, intent, view);
}

void AutoPlayer::endLevel(bool won) {
  levelEnded_ = true;
  NewGameManager* gm = manager_.get();
  Controller* c = gm && gm->inventoryManager ? gm->inventoryManager->Controller.get() : nullptr;
  LevelResult r;
  r.level = level_;
  r.won = won;
  r.seconds = levelSeconds_;
  // A purse edited from outside may hold anything: the difference is taken wide and held to an int.
  const long long earned = static_cast<long long>(world_.store().getInt("Coin")) - coinsAtStart_;
  r.coins = static_cast<int>(std::clamp<long long>(earned, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  r.health = c ? std::max(0.0f, c->health) : 0.0f;
  results_.push_back(r);
  lastLevel_ = level_;
  lastWon_ = won;
  hands_->release();
  if (report) report(r.line());
  if (quitAfterLevels > 0 && static_cast<int>(results_.size()) >= quitAfterLevels) world_.quit();
}
