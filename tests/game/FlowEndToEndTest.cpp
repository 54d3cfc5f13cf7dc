// Whole runs of bossrun --headless driven by console scripts, as a player would click through.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestWorld.h"

namespace {

using testing_support::makeTempDir;
using testing_support::runBossrun;

// A test's runs share one temporary directory, made in the constructor and removed in the
// destructor, so coins and unlocked levels from one test cannot reach another.
class FlowEndToEnd : public ::testing::Test {
 protected:
  FlowEndToEnd() : dir_(makeTempDir("flow")) {}
  ~FlowEndToEnd() override { std::filesystem::remove_all(dir_); }

  // The host text is pasted into the command line as it stands, so a caller can add options after
  // the name: "desktop --host-init 0" becomes "--host desktop --host-init 0".
  testing_support::RunResult run(const std::string& script, const std::string& host = "test") {
    return runBossrun(script, "--host " + host + " --data-dir " + dir_);
  }
  // Every wanted line appears, in this order.
  static void expectInOrder(const std::string& output, std::initializer_list<const char*> wanted) {
    // The ASSERT leaves only this helper, not the test that called it, so checks after the call
    // still run.
    size_t at = 0;
    for (const char* w : wanted) {
      size_t found = output.find(w, at);
      ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << w << "\n" << output;
      // The search goes on one character past the start of the match, so a text wanted twice in a
      // row, such as "Value Text text = 1" in the pause test, must be in the output twice.
      at = found + 1;
    }
  }

 private:
  std::string dir_;
};

// A click that changes scene is followed by a frame, because the new scene is in place only then.
// The loading screen gets 60 + 240 = 300 frames, more than the 280 or fewer its bar needs to fill.
TEST_F(FlowEndToEnd, FreshStoreFirstLevelOpensTheStoryWhoseButtonLoadsLevelZero) {
  auto r = run(
      "frames 125\n"  // the splash hands over after 2 s
      "active MainMenu\n"
      "get Canvas/Services/ServiceButton/Text Text text\n"
      "click Canvas/StartButton\n"
      "frames 1\n"
      "active GunSelect\n"
      "click Canvas/GoOnButton\n"
      "frames 1\n"
      "click Canvas/Levels/Level1\n"
      "frames 1\n"
      "active Canvas/Story\n"
      "prefs get Cur_Level\n"
      "prefs get FirstJuqing\n"
      "click Canvas/Story/Card/StartButton\n"
      "frames 1\n"
      "active LoadingManager\n"
      "frames 60\n"
      "get Canvas/Percent Text text\n"
      "frames 240\n"
      "active GameManager\n"
      "prefs get Cur_Level\n"
      "active Canvas/StartGame\n"
      "get Boss BossMgr Bosshealth\n"
      "host calls\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Matches are by substring, so "text = 6" accepts a percentage in the sixties, where the bar
  // stands after 60 frames. Clicking Level1 only opens the story, so Cur_Level is unset at first
  // and becomes 0 once the story's button is clicked.
  expectInOrder(r.output, {"log: 初始化", "log: 初始化接口", "MainMenu active = true", "Text text = 联系客服",
                           "log: 一个普通的插屏", "GunSelect active = true", "Canvas/Story active = true",
                           "Cur_Level is not set", "FirstJuqing = 1", "LoadingManager active = true",
                           "Canvas/Percent Text text = 6", "log: 当前关卡0", "GameManager active = true",
                           "Cur_Level = 0", "Canvas/StartGame active = true", "Bosshealth = 400",
                           "host calls = InitInter ChaPing ChaPing"});
}

// The limit for the larger time bonus lies between the two waits. At 29.9 s the win pays 1000 +
// 2000 = 3000; at 30 s it pays 1000 + 1000, which brings the purse to 5000. The second win of the
// same level pays its level reward again but leaves LevelAcess at 1.
TEST_F(FlowEndToEnd, WinsJustUnderAndAtThirtySecondsPayTheirBonuses) {
  auto r = run(
      "prefs set Cur_Level 0\n"
      "scene Game\n"
      "click Canvas/StartGame/Card/StartButton\n"
      "wait 29.9\n"
      "call GameManager GameWin\n"
      "get Canvas/WinPanel/Card/LevelReward Text text\n"
      "get Canvas/WinPanel/Card/TimeReward Text text\n"
      "prefs get Coin\n"
      "prefs get LevelAcess\n"
      "wait 0.5\n"
      "click Canvas/WinPanel/Card/RestartButton\n"
      "frames 1\n"
      "click Canvas/StartGame/Card/StartButton\n"
      "wait 30\n"
      "call GameManager GameWin\n"
      "get Canvas/WinPanel/Card/TimeReward Text text\n"
      "prefs get Coin\n"
      "prefs get LevelAcess\n"
      "prefs get level01only\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  expectInOrder(r.output, {"LevelReward Text text = +1000", "TimeReward Text text = +2000", "Coin = 3000",
                           "LevelAcess = 1", "TimeReward Text text = +1000", "Coin = 5000", "LevelAcess = 1",
                           "level01only = 1"});
}

// Prices show in the purse: the video pays 3000, weapon 3 takes 2500 and leaves 500, and weapon 2
// takes exactly the 1500 set before it and leaves 0. Weapon 1, tried with no coins, opens the tips
// panel, which holds the video button. The wait of 5.1 s runs the video out.
TEST_F(FlowEndToEnd, TheVideoPaysAndCoinsExactlyEqualToThePriceBuyAWeapon) {
  // The desktop host: its cards cover the shop until they are dismissed or run out.
  auto r = run(
      "scene WeaponSelect\n"
      "host card\n"
      "click HostOverlay/Card\n"
      "host card\n"
      "click Canvas/Weapons/Weapon1/BuyButton\n"
      "active Canvas/Tips\n"
      "click Canvas/Tips/Card/VideoButton\n"
      "host card\n"
      "wait 5.1\n"
      "prefs get Coin\n"
      "click Canvas/Tips/Card/CloseButton\n"
      "click Canvas/Weapons/Weapon3/BuyButton\n"
      "prefs get Coin\n"
      "prefs set Coin 1500\n"
      "click Canvas/Weapons/Weapon2/BuyButton\n"
      "prefs get Coin\n"
      "prefs get Weapon02\n"
      "get Canvas/Weapons/Weapon2/BuyButton/Text Text text\n"
      "get Canvas/Weapons/Weapon4/BuyButton/Text Text text\n"
      "frames 1\n"
      "get Canvas/Purse/Coins Text text\n"
      "prefs set Cur_Level 0\n"
      "scene Game\n"
      "get Player InventoryManager slots\n",
      "desktop");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The SHUZHI number is one less than the weapon's number in the scene: Weapon1 logs 0, Weapon3
  // logs 2 and Weapon2 logs 1.
  expectInOrder(r.output, {"host card = tip ChaPing", "host card = none", "SHUZHI:0", "Canvas/Tips active = true",
                           "host card = video GameVideo \"视频广告\" 5", "host: answer GunSelect.GameVideoCallBack",
                           "Coin = 3000", "SHUZHI:2", "Coin = 500", "SHUZHI:1", "Coin = 0", "Weapon02 = 1",
                           "BuyButton/Text Text text = 已经获取", "BuyButton/Text Text text = 4000解锁",
                           "Coins Text text = 0"});
  // Bought weapons 2 and 3 wait in slots 2 and 3 of the next level.
  EXPECT_NE(r.output.find("Player/Shotgun"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Player/AssaultRifle"), std::string::npos) << r.output;
  // A weapon that was not bought must be absent, so here the search has to fail.
  EXPECT_EQ(r.output.find("Player/SMG"), std::string::npos) << r.output;
}

// The clock shows whole seconds. 90 frames are 1.5 s and show 1; the 120 paused frames must not
// count; 60 more make 2.5 s and show 2. If the pause counted, the second reading would be 3 and
// the last one 4.
TEST_F(FlowEndToEnd, PauseResumeAndBackToTheMenu) {
  auto r = run(
      "scene Game\n"
      "click Canvas/StartGame/Card/StartButton\n"
      "frames 90\n"
      "get Canvas/HUD/Time/Value Text text\n"
      "click Canvas/HUD/PauseButton\n"
      "active Canvas/PausePanel\n"
      "frames 120\n"
      "get Canvas/HUD/Time/Value Text text\n"
      "click Canvas/PausePanel/Card/ResumeButton\n"
      "active Canvas/PausePanel\n"
      "frames 60\n"
      "get Canvas/HUD/Time/Value Text text\n"
      "click Canvas/HUD/PauseButton\n"
      "click Canvas/PausePanel/Card/MenuButton\n"
      "frames 1\n"
      "active MainMenu\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  expectInOrder(r.output, {"Value Text text = 1", "log: 暂停插屏", "Canvas/PausePanel active = true",
                           "Value Text text = 1", "Canvas/PausePanel active = false", "Value Text text = 2",
                           "MainMenu active = true"});
}

// Each bad value is put in the store before the scene that reads it is opened. A level outside the
// table keeps the boss at 400 health and speed 0.3, text in LevelAcess opens no level, and a
// negative purse buys nothing and stays at -100.
TEST_F(FlowEndToEnd, BadInputIsAnErrorLineOrLeavesTheSceneAsAuthored) {
  auto r = run(
      "prefs set Cur_Level 9\n"
      "prefs set Coin -100\n"
      "prefs setstr LevelAcess lots\n"
      "scene Game\n"
      "get Boss BossMgr Bosshealth\n"
      "get Boss BossMgr BossSpeed\n"
      "scene LevelSelect\n"
      "get Canvas/Levels/Level2 Button interactable\n"
      "call LevelSelect levelSelect two\n"
      "scene WeaponSelect\n"
      "call GunSelect GunPiece 0\n"
      "active Canvas/Tips\n"
      "call GunSelect GunPiece 12\n"
      "prefs get Coin\n"
      "echo still running\n");
  // The unknown shop weapon 12 only writes a message; it does not count as a failed line. The last
  // echo shows that the script runs on after an error.
  EXPECT_EQ(r.exitCode, 1) << r.output;  // the wrong argument type is the one failed line
  expectInOrder(r.output, {"log: 当前关卡9", "Bosshealth = 400", "BossSpeed = 0.3", "interactable = false",
                           "error: call: LevelSelect.levelSelect takes an int", "Canvas/Tips active = true",
                           "no shop weapon 12", "Coin = -100", "still running"});
  // Level 9 must not fall into the branch of another level, so none of these level lines may be in
  // the log.
  for (const char* levelLine : {"第二关", "第三关", "第四关", "第五关", "第六关"})
    EXPECT_EQ(r.output.find(levelLine), std::string::npos) << levelLine;
}

// The text travels from the command line through the splash's callback into the store under init,
// where the main menu reads it. With "0" the button gets the other label than in the fresh store
// run.
TEST_F(FlowEndToEnd, TheDesktopHostsStartUpTextNamesTheServiceButton) {
  auto r = run(
      "frames 125\n"
      "prefs get init\n"
      "get Canvas/Services/ServiceButton/Text Text text\n",
      "desktop --host-init 0");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  expectInOrder(r.output, {"host: answer Splash.InitCallback \"0\"", "init = 0", "Text text = 更多精彩"});
}

// The call to InitInter throws inside the splash, yet the menu still opens on time. The account
// button logs before its host call fails. The exit code stays 0, so host failures are not counted
// as failed script lines.
TEST_F(FlowEndToEnd, AFailingHostNeverStopsTheGame) {
  auto r = run(
      "host fail all\n"
      "frames 125\n"
      "active MainMenu\n"
      "click Canvas/Services/AccountButton\n"
      "echo still running\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  expectInOrder(r.output, {"host: InitInter failed", "Exception in Splash", "MainMenu active = true", "log: 注销",
                           "host: ZhuXiao failed", "still running"});
}

}  // namespace
