#include "engine/host/DesktopHost.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"

namespace engine {

namespace {
// Shown where a phone would show an interstitial advert.
const char* const kTips[] = {
    "瞄准首领的身体开火，每一次命中都有金币。",
    "越快打败首领，时间奖励越高：30 秒内获胜奖励 2000 金币。",
    "手雷的爆炸对首领造成 100 点伤害。",
    "打倒一只狗得 15 金币，打下一只飞行怪得 10 金币。",
    "在武器商店看一段视频可得 3000 金币。",
    "第一次通关会解锁下一关。",
    "首领冲到身边会发动攻击，趁它后退时集中火力。",
};
constexpr int kTipCount = sizeof(kTips) / sizeof(kTips[0]);
}  // namespace

DesktopHost::DesktopHost(World& world, DesktopHostConfig config) : world_(world), config_(std::move(config)) {}

DesktopHost::~DesktopHost() = default;

int DesktopHost::countdownSeconds(float remaining) {
  return remaining <= 0.0f ? 0 : static_cast<int>(std::ceil(remaining - 1e-4f));
}

void DesktopHost::invoke(std::string_view method) {
  if (method == "InitInter") {
    // Nothing to set up on the desktop; answer as the phone's activity does once it is ready.
    HostBridge::of(world_).answer(config_.initTarget, "InitCallback", config_.initText);
  } else if (method == "ChaPing" || method == "OnPanelCha") {
    tipCard(std::string(method));
  } else if (method == "GameVideo") {
    push({.kind = CardKind::Video, .method = "GameVideo", .title = "视频广告", .remaining = config_.videoSeconds});
  } else if (method == "KeFu") {
    push({.kind = CardKind::Page,
          .method = "KeFu",
          .title = "联系客服",
          .body = "Boss Run 桌面版没有在线客服。\n"
                  "遇到问题或有建议，请把终端里以 log: 开头的几行\n"
                  "和你做了什么一起告诉开发者。\n"
                  "祝你早日打败第六关的首领！",
          .cancelLabel = "关闭"});
  } else if (method == "YinSi") {
    push({.kind = CardKind::Page, .method = "YinSi", .title = "隐私政策", .body = privacyText(), .cancelLabel = "关闭"});
  } else if (method == "ZhuXiao") {
    push({.kind = CardKind::Confirm,
          .method = "ZhuXiao",
          .title = "注销",
          .body = "确定要注销吗？\n"
                  "这会删除本机保存的全部进度：\n"
                  "金币、已购武器、已解锁关卡和设置。无法撤销。",
          .confirmLabel = "确定注销",
          .cancelLabel = "取消",
          .onConfirm =
              [this] {
                world_.store().deleteAll();
                Log::info("host: local progress erased");
                push({.kind = CardKind::Page,
                      .method = "ZhuXiao",
                      .title = "已注销",
                      .body = "本机保存的进度已全部删除。",
                      .cancelLabel = "关闭"});
              }});
  } else if (method == "QuitM") {
    push({.kind = CardKind::Confirm,
          .method = "QuitM",
          .title = "退出",
          .body = "确定要退出游戏吗？",
          .confirmLabel = "退出",
          .cancelLabel = "取消",
          .onConfirm = [this] { HostBridge::of(world_).answer(config_.bridgeTarget, "QuitCallBack"); }});
  } else {
    throw HostError("the desktop host has no method " + std::string(method));
  }
}

void DesktopHost::tipCard(std::string method) {
  // Our own counter, not the world's random numbers: a card must not change what the game rolls.
  const char* tip = kTips[nextTip_];
  nextTip_ = (nextTip_ + 1) % kTipCount;
  push({.kind = CardKind::Tip,
        .method = std::move(method),
        .title = "小提示",
        .body = tip,
        .remaining = config_.tipSeconds,
        .cancelLabel = "点击继续"});
}

std::string DesktopHost::privacyText() {
  KeyValueStore& store = world_.store();
  std::string where = store.inMemory() ? std::string("只在内存中（本次运行结束即消失）") : store.path();
  std::string keys;
  for (const std::string& k : store.keys()) keys += (keys.empty() ? "" : "、") + k;
  if (keys.empty()) keys = "（目前没有）";
  return "本游戏只在这台电脑上保存你的进度，不收集、不发送任何数据，\n"
         "也不连接任何广告或统计服务。\n"
         "保存位置：" + where + "\n"
         "保存的内容：" + keys + "\n"
         "（关卡进度、金币、已购武器和设置，都是整数或短文字。）\n"
         "在主菜单选择注销即可删除这些数据。";
}

void DesktopHost::push(Card card) {
  Log::info("host: card " + card.method + " \"" + card.title + "\"");
  cards_.push_back(std::move(card));
  if (cards_.size() == 1) showView();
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
  Card& c = cards_.front();
  if (c.remaining < 0.0f) return;
  int shownBefore = countdownSeconds(c.remaining);
  c.remaining -= unscaledDt;
  if (c.remaining > 1e-4f) {
    if (c.kind == CardKind::Video && countdownSeconds(c.remaining) != shownBefore) showView();
    return;
  }
  if (c.kind == CardKind::Video) HostBridge::of(world_).answer(config_.videoTarget, "GameVideoCallBack");
  closeCard();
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

void DesktopHost::cancel() {
  if (cards_.empty()) return;
  if (cards_.front().kind == CardKind::Video) return;
  closeCard();
}

}  // namespace engine
