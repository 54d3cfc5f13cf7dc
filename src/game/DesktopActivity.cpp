#include "game/DesktopActivity.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/host/DesktopHost.h"
#include "engine/host/TestHost.h"
#include "engine/store/KeyValueStore.h"

namespace {

using engine::DesktopHost;
using engine::HostBridge;
using CardKind = engine::DesktopHost::CardKind;

// The objects the answers go to: the splash scene's controller, the weapon shop's controller
// and the game's own host bridge. These names are the host's side of the contract.
constexpr const char* kInitTarget = "Splash";
constexpr const char* kVideoTarget = "GunSelect";
constexpr const char* kBridgeTarget = "AndroidObj";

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

std::string privacyText(engine::KeyValueStore& store) {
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

}  // namespace

std::unique_ptr<engine::HostActivity> makeDesktopActivity(engine::World& world, DesktopActivityConfig config) {
  auto host = std::make_unique<DesktopHost>(world);
  // Nothing to set up on the desktop; answer as the phone's activity does once it is ready.
  host->setMethod("InitInter", [text = config.initText](DesktopHost& h) {
    HostBridge::of(h.world()).answer(kInitTarget, "InitCallback", text);
  });
  // Our own counter, not the world's random numbers: a card must not change what the game rolls.
  auto nextTip = std::make_shared<int>(0);
  auto tip = [nextTip, seconds = config.tipSeconds](std::string method) {
    return [nextTip, seconds, method](DesktopHost& h) {
      // One at a time: pausing and playing on three times must not leave three tips queued
      // over the running game.
      if (h.hasCard(CardKind::Tip)) return;
      const char* text = kTips[*nextTip];
      *nextTip = (*nextTip + 1) % kTipCount;
      h.push({.kind = CardKind::Tip, .method = method, .title = "小提示", .body = text, .remaining = seconds,
              .cancelLabel = "点击继续"});
    };
  };
  host->setMethod("ChaPing", tip("ChaPing"));
  host->setMethod("OnPanelCha", tip("OnPanelCha"));
  host->setMethod("GameVideo", [seconds = config.videoSeconds](DesktopHost& h) {
    engine::World& w = h.world();
    h.push({.kind = CardKind::Video,
            .method = "GameVideo",
            .title = "视频广告",
            .remaining = seconds,
            .onFinished = [&w] { HostBridge::of(w).answer(kVideoTarget, "GameVideoCallBack"); }});
  });
  host->setMethod("KeFu", [](DesktopHost& h) {
    h.push({.kind = CardKind::Page,
            .method = "KeFu",
            .title = "联系客服",
            .body = "Boss Run 桌面版没有在线客服。\n"
                    "遇到问题或有建议，请把终端里以 log: 开头的几行\n"
                    "和你做了什么一起告诉开发者。\n"
                    "祝你早日打败第六关的首领！",
            .cancelLabel = "关闭"});
  });
  host->setMethod("YinSi", [](DesktopHost& h) {
    h.push({.kind = CardKind::Page, .method = "YinSi", .title = "隐私政策", .body = privacyText(h.world().store()),
            .cancelLabel = "关闭"});
  });
  host->setMethod("ZhuXiao", [](DesktopHost& h) {
    h.push({.kind = CardKind::Confirm,
            .method = "ZhuXiao",
            .title = "注销",
            .body = "确定要注销吗？\n"
                    "这会删除本机保存的全部进度：\n"
                    "金币、已购武器、已解锁关卡和设置。无法撤销。",
            .confirmLabel = "确定注销",
            .cancelLabel = "取消",
            .onConfirm =
                [&h] {
                  h.world().store().deleteAll();
                  engine::Log::info("host: local progress erased");
                  h.push({.kind = CardKind::Page,
                          .method = "ZhuXiao",
                          .title = "已注销",
                          .body = "本机保存的进度已全部删除。",
                          .cancelLabel = "关闭"});
                }});
  });
  host->setMethod("QuitM", [](DesktopHost& h) {
    engine::World& w = h.world();
    h.push({.kind = CardKind::Confirm,
            .method = "QuitM",
            .title = "退出",
            .body = "确定要退出游戏吗？",
            .confirmLabel = "退出",
            .cancelLabel = "取消",
            .onConfirm = [&w] { HostBridge::of(w).answer(kBridgeTarget, "QuitCallBack"); }});
  });
  return host;
}

std::unique_ptr<engine::HostActivity> makeHostActivity(std::string_view kind, engine::World& world, std::string initText) {
  if (kind == "test") return std::make_unique<engine::TestHost>();
  if (kind == "desktop") return makeDesktopActivity(world, {.initText = std::move(initText)});
  return nullptr;
}
