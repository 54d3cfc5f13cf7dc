// The character's health in the Game scene: the boss's strike and the pursuers' bites land on
// its real damage entry point, the HUD and the level's flash show it, and a level left alone is
// lost: ragdoll, HUD and inputs off, the loss panel, the stored view and one advert.
#include <gtest/gtest.h>

#include "ChaseFixture.h"
#include "camera/CameraController.h"
#include "character/Controller.h"
#include "engine/core/Console.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"
#include "ui/UIManager.h"

namespace {

using Brantwell::QFX::Scripts::Controller;
using Brantwell::QFX::Scripts::UIManager;
using engine::Node;

// Fixture for the real Game scene, not the small chase scene. Each test calls load() first; it
// fills the pointers that the other members and the tests use.
class CharacterHealthGame : public game_test::GameTest {
 protected:
  // Anything that must be in the store, such as a bought weapon, has to be set before this call.
  // The HUD is fetched last, after two frames, because the character makes it itself. The function
  // returns void, as gtest's ASSERT macros require, and hands its results over through the
  // members.
  void load(int level) {
    manager = loadGame(level);
    character = world.findObjectOfType<Controller>();
    ASSERT_NE(character, nullptr);
    manager->CloseStart();
    frames(2);
    ui = character->UIManager.get();
    ASSERT_NE(ui, nullptr);
  }
  // Runs the lines in order, expects each to succeed, and returns what they printed. A command
  // that prints nothing adds no entry, so the indexes of the result can differ from those of the
  // lines.
  std::vector<std::string> console(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    engine::Console con(world, [this] { frames(1); });
    con.sink = [&](const std::string& l) { out.push_back(l); };
    for (const auto& l : lines) EXPECT_TRUE(con.execute(l)) << l;
    return out;
  }
  // Counts the advert calls recorded by the test host since the test began, so a second advert
  // shows up as 2.
  int interstitials() const {
    int n = 0;
    for (const auto& call : host->calls()) n += call == "OnPanelCha" ? 1 : 0;
    return n;
  }
  NewGameManager* manager = nullptr;
  Controller* character = nullptr;
  UIManager* ui = nullptr;
};

// The HUD's canvas needs the lower sort order, otherwise it would be drawn over the level's own
// panels, the loss panel among them.
TEST_F(CharacterHealthGame, TheCharacterMakesItsHudFromTheTemplateBelowTheLevelsPanels) {
  load(0);
  EXPECT_EQ(ui->node().name, "UI Manager");
  auto* canvas = ui->node().getInChildren<engine::Canvas>(true);
  ASSERT_NE(canvas, nullptr);
  auto* gameCanvas = world.find("Canvas")->get<engine::Canvas>();
  ASSERT_NE(gameCanvas, nullptr);
  EXPECT_LT(canvas->sortOrder, gameCanvas->sortOrder);
  EXPECT_TRUE(ui->CharacterUI.Health->node().activeInHierarchy());
  EXPECT_EQ(ui->CharacterUI.Health->text, "100");
  EXPECT_FLOAT_EQ(ui->CharacterUI.HealthBar->fillAmount(), 1.0f);
  EXPECT_FALSE(ui->UIButtonsMainObject->activeInHierarchy());  // not a phone
}

// A strike of 25 from 100 must read the same everywhere: 75 in the field and the text, 0.75 in the
// bar. Six commands give five lines, because the call itself prints nothing. The looks at 0.45 s
// and about 0.55 s bracket the half second of the flash.
TEST_F(CharacterHealthGame, AStrikeThroughTheConsoleShowsOnTheHudAndFlashesHalfASecond) {
  load(0);
  auto out = console({"call Player Damage 25", "get Player Controller health",
                      "get \"UI Manager/Canvas/Character UI/Health/Health Text\" Text text",
                      "get \"UI Manager/Canvas/Character UI/Health/Health Bar\" Image fillAmount",
                      "get \"UI Manager/Canvas/Character UI/Health/Health Bar\" Image color", "active DamagePanel"});
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], "Player Controller health = 75");
  EXPECT_EQ(out[1], "UI Manager/Canvas/Character UI/Health/Health Text Text text = 75");
  EXPECT_EQ(out[2], "UI Manager/Canvas/Character UI/Health/Health Bar Image fillAmount = 0.75");
  EXPECT_EQ(out[3], "UI Manager/Canvas/Character UI/Health/Health Bar Image color = RGBA(0, 1, 0, 1)");
  EXPECT_EQ(out[4], "DamagePanel active = true");
  seconds(0.45f);
  EXPECT_TRUE(manager->DamagePanel->activeSelf());
  seconds(0.1f);
  EXPECT_FALSE(manager->DamagePanel->activeSelf());
}

// Both attacks are sent by method name to the attacker's node, with no wait for an animation. The
// boss takes 25. The dog's bite is read from the dog itself and must be above zero, or the health
// check after it would pass without any bite.
TEST_F(CharacterHealthGame, TheBossesStrikeAndADogsBiteReachTheCharacter) {
  load(0);
  world.sendMessage(manager->Boss->node(), "AttackPlayer");
  EXPECT_FLOAT_EQ(character->health, 75);
  Node* dog = world.findObjectOfType<EnemyPool>()->GetEnemy(EnemyType::RunE, manager->Boss->DogEnemy);
  ASSERT_NE(dog, nullptr);
  const float bite = dog->get<DogEnemy>()->Damage;
  EXPECT_GT(bite, 0.0f);
  world.sendMessage(*dog, "AttakPlayer");
  EXPECT_FLOAT_EQ(character->health, 75 - bite);
  EXPECT_TRUE(manager->DamagePanel->activeSelf());
}

// Nobody plays, so the boss and the pursuers have to bring the health down on their own; the loop
// stops at the death or after two minutes of frames.
TEST_F(CharacterHealthGame, ALevelLeftAloneIsLost) {
  load(0);
  for (int i = 0; i < 60 * 120 && character->health > 0; ++i) frames(1);
  ASSERT_LE(character->health, 0.0f) << "still alive after two minutes";
  frames(1);
  EXPECT_TRUE(manager->LosePanel->activeSelf());
  EXPECT_EQ(world.time().timeScale, 0.0f);
  // A kinematic body ignores forces and gravity, so each part has to be released for the ragdoll
  // to fall.
  for (const auto& part : character->BodyParts) EXPECT_FALSE(part->get<engine::RigidBody>()->isKinematic);
  EXPECT_FALSE(ui->CharacterUI.MainObject->activeSelf());
  EXPECT_FALSE(character->enabled());
  EXPECT_FALSE(character->CameraController->enabled());
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(world.store().getInt("CameraType", -1), 0);
  EXPECT_EQ(interstitials(), 1);

  // Later strikes change no progress: no second loss, no second advert.
  const int coins = world.store().getInt("Coin", 0);
  // One more strike on a character already dead: adverts and coins must both stay as they were.
  world.sendMessage(manager->Boss->node(), "AttackPlayer");
  frames(2);
  EXPECT_EQ(interstitials(), 1);
  EXPECT_EQ(world.store().getInt("Coin", 0), coins);
}

// Damage of 100 kills at once. Hips and head must both end below 0.45 m, so the body lies down and
// does not stay upright.
TEST_F(CharacterHealthGame, TheRagdollFallsToTheRoadWhenTimeRuns) {
  load(0);
  character->Damage(100);
  // Losing sets the time scale to 0, and the ragdoll would hang where it is unless time is started
  // again.
  world.time().timeScale = 1;
  seconds(3);
  Node* hips = character->BodyParts[0].get();
  Node* head = character->BodyParts[2].get();
  EXPECT_LT(hips->transform().position().y, 0.45f);
  EXPECT_LT(head->transform().position().y, 0.45f);
  EXPECT_GT(head->transform().position().y, -0.1f);  // on the road, not through it
}

// The rifle is put in the store before the scene loads, so the character starts with it bought.
TEST_F(CharacterHealthGame, TheSnipersScopeDrawsIntoItsLensNotOverTheScreen) {
  world.store().setInt("Weapon04", 1);
  load(0);
  frames(60);
  // Key down, one frame, key up: a single press, after which slot 4 must be in hand. The 120
  // frames that follow give the change time to finish.
  world.input().feedKey(engine::Key::E, true);
  frames(1);
  world.input().feedKey(engine::Key::E, false);
  frames(120);
  auto* inventory = character->inventoryManager.get();
  ASSERT_EQ(inventory->currentSlot, 4);
  ASSERT_NE(inventory->WeaponController, nullptr);
  EXPECT_EQ(inventory->WeaponController->node().name, "SniperRifle");
  ASSERT_NE(inventory->WeaponController->ScopeScreen, nullptr);
  // Checked before the comparison at the end, since two null textures would compare equal and
  // prove nothing.
  ASSERT_NE(inventory->ScopeScreenTexture, nullptr);
  engine::Camera* aim = character->CameraController->AimCamera.get();
  ASSERT_NE(aim, nullptr);
  EXPECT_TRUE(aim->node().activeInHierarchy());
  EXPECT_EQ(aim->targetTexture, inventory->ScopeScreenTexture);
}

}  // namespace
