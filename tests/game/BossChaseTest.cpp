// The boss: its approach, sideways drift, hits, death and win, its attack through the clip's
// events, and its spawn routines.
#include <gtest/gtest.h>

#include <cmath>

#include "ChaseFixture.h"
#include "game/ChaseLinks.h"

namespace chase_test {
// Registers the member under the name "Damage", the name a strike is sent by. The chase tests then
// read what arrived from the receiver's strikes list.
BR_DESCRIBE(StrikeReceiver) { d.method("Damage", &StrikeReceiver::Damage); }
}  // namespace chase_test

namespace {

using chase_test::Chase;
using chase_test::ChaseOptions;
using chase_test::ChaseTest;
using engine::Vector3;

// One hit and the coins it must pay. The rows sit on both sides of the step: 20 still pays 2, 21
// already pays 5, and 100 pays no more than 21.
struct HitRow {
  int damage, coins;
};
class BossHitCoins : public ChaseTest, public ::testing::WithParamInterface<HitRow> {};

// The hit goes in through the body part rather than the boss, so the link from DamageTrain to its
// boss is covered as well.
TEST_P(BossHitCoins, AHitOnTheBodyPaysByItsSize) {
  Chase c = build();
  begin(c);
  c.body->get<DamageTrain>()->BodyDamage(GetParam().damage);
  EXPECT_EQ(coins(), GetParam().coins);
}
INSTANTIATE_TEST_SUITE_P(Damage, BossHitCoins, ::testing::Values(HitRow{1, 2}, HitRow{20, 2}, HitRow{21, 5}, HitRow{100, 5}),
                         [](const auto& i) { return "damage" + std::to_string(i.param.damage); });

// The boss has 400 health here, so a hit of 100 leaves 300 and the bar at 0.75. Face and speed are
// looked at after 0.45 s and again after about 0.55 s, which brackets a recovery of half a second.
// The speed goes from -1 (backwards) to 0.3, whatever it was before the hit.
TEST_F(ChaseTest, AHitFlashesTheFacePushesTheBossBackAndShowsTheBarUntilItRecovers) {
  Chase c = build();
  begin(c);
  c.boss->AppDamage(100);
  EXPECT_EQ(c.boss->Face->color(), BossMgr::kFaceHit);
  EXPECT_FLOAT_EQ(c.boss->BossSpeed, -1.0f);
  EXPECT_FLOAT_EQ(c.boss->Bosshealth, 300.0f);
  EXPECT_TRUE(c.healthPanel->activeSelf());
  EXPECT_FLOAT_EQ(c.healthbar->value(), 0.75f);
  seconds(0.45f);
  EXPECT_EQ(c.boss->Face->color(), BossMgr::kFaceHit);
  seconds(0.1f);
  EXPECT_EQ(c.boss->Face->color(), BossMgr::kFaceNormal);
  EXPECT_FLOAT_EQ(c.boss->BossSpeed, 0.3f);
}

// The bar shows health divided by the maximum, and a maximum of zero has no such ratio. The
// separate NaN check only makes a failure easier to read, since NaN would fail the comparison with
// 0 too.
TEST_F(ChaseTest, ABossWithoutAMaximumShowsAnEmptyBar) {
  Chase c = build();
  c.boss->BossMaxHealth = 0.0f;
  begin(c);
  c.boss->AppDamage(10);
  EXPECT_FALSE(std::isnan(c.healthbar->value()));
  EXPECT_EQ(c.healthbar->value(), 0.0f);
}

// A boss x and the range its sideways choice must fall in. Outside 27 to 33 the choice is fixed at
// -2 or 2, so low equals high; the edges 27.0 and 33.0 still belong to the band and allow anything
// from -1 to 1.
struct SidewaysRow {
  float x, low, high;
};
class BossSideways : public ChaseTest, public ::testing::WithParamInterface<SidewaysRow> {};

// Inside the band only the limits of the choice are promised, not its value, so it is made twenty
// times and each result is held against them.
TEST_P(BossSideways, TheSidewaysChoiceFollowsTheBossX) {
  Chase c = build();
  Vector3 p = c.boss->transform().position();
  c.boss->transform().setPosition({GetParam().x, p.y, p.z});
  for (int i = 0; i < 20; ++i) {
    c.boss->HorMove();
    EXPECT_GE(c.boss->Hor_move, GetParam().low);
    EXPECT_LE(c.boss->Hor_move, GetParam().high);
  }
}
INSTANTIATE_TEST_SUITE_P(X, BossSideways,
                         ::testing::Values(SidewaysRow{26.9f, -2, -2}, SidewaysRow{33.1f, 2, 2}, SidewaysRow{30.0f, -1, 1},
                                           SidewaysRow{27.0f, -1, 1}, SidewaysRow{33.0f, -1, 1}),
                         [](const auto& i) { return "x" + std::to_string(static_cast<int>(i.param.x * 10)); });

// At x = 25 the boss is below the band, so the choice has to be -2. A full second at 2 m/s would
// bring it to 27; the bound of 26.5 leaves a quarter of a second for the choice to be made.
TEST_F(ChaseTest, DriftingOutOfTheBandBringsTheBossBackTowardsTheMiddle) {
  Chase c = build({.bossDistance = 60.0f});
  begin(c);
  Vector3 p = c.boss->transform().position();
  c.boss->transform().setPosition({25.0f, p.y, p.z});
  // Moves the timer on so that a new sideways choice falls within the second that follows.
  c.boss->timer = 2.0f;
  seconds(1.0f);
  EXPECT_EQ(c.boss->Hor_move, -2.0f);
  EXPECT_GT(c.boss->transform().position().x, 26.5f);  // 2 m/s along its own right, which is -x
}

// From 40 m at 3 m/s the boss is still at about 37 m after one second and crosses 34 m after two.
// There it drops to 0.2 once and onlyChangSpeed stays set, which is why the 3.0 written back later
// survives although the boss is still within 34 m.
TEST_F(ChaseTest, TheBossSlowsOnceOnItsFirstApproachAndAttacksWithinEightMetres) {
  Chase c = build({.bossDistance = 40.0f});
  c.boss->BossSpeed = 3.0f;
  begin(c);
  seconds(1.0f);
  EXPECT_FLOAT_EQ(c.boss->BossSpeed, 3.0f);
  seconds(2.5f);  // within 34 m now
  EXPECT_TRUE(c.boss->onlyChangSpeed);
  EXPECT_FLOAT_EQ(c.boss->BossSpeed, 0.2f);
  c.boss->BossSpeed = 3.0f;  // a later approach is not slowed again
  seconds(0.5f);
  EXPECT_FLOAT_EQ(c.boss->BossSpeed, 3.0f);
  EXPECT_FALSE(c.boss->isAttack);
  EXPECT_EQ(countOf("攻击后退"), 0);
  Vector3 p = c.boss->transform().position();
  // Puts the boss just inside the attack distance instead of waiting for it to walk there.
  c.boss->transform().setPosition({p.x, p.y, ChaseTest::kPlayerZ + 7.9f});
  frames(2);
  EXPECT_TRUE(c.boss->isAttack);
  EXPECT_GE(countOf("攻击后退"), 1);
}

// The scene starts as if the first approach were over: the flag is set and the speed is the slowed
// 0.2. The models are needed because the strike and the push-off are fired by events in the attack
// clip.
TEST_F(ChaseTest, TheAttackRunsFromTheClipsEventsAndThePushOffCarriesTheBossWellClear) {
  Chase c = build({.models = true, .bossDistance = 8.3f});
  c.boss->BossSpeed = 0.2f;
  c.boss->onlyChangSpeed = true;
  begin(c);
  // Within 8 m in about 1.5 s; the strike, the push-off and the recovery follow from the clip.
  float nearest = 100.0f, furthest = 0.0f;
  // The push-off speed of -30 lasts only part of the attack and is back to 0.1 at the end, so it
  // has to be looked for on each frame.
  bool sawPushOff = false;
  for (int i = 0; i < 60 * 5; ++i) {
    frames(1);
    nearest = std::min(nearest, bossDistance(c));
    sawPushOff = sawPushOff || c.boss->BossSpeed == -30.0f;
    // Distance counts only once the strike has landed, so the 14 m must come from the push-off.
    if (!c.receiver->strikes.empty()) furthest = std::max(furthest, bossDistance(c));
  }
  ASSERT_EQ(c.receiver->strikes.size(), 1u);
  EXPECT_EQ(c.receiver->strikes[0], 25.0f);
  EXPECT_TRUE(sawPushOff);
  EXPECT_LT(nearest, 8.0f);
  EXPECT_GT(furthest, 14.0f);
  EXPECT_FALSE(c.boss->isAttack);
  EXPECT_FLOAT_EQ(c.boss->BossSpeed, 0.1f);
  EXPECT_FALSE(c.boss->node().get<engine::AnimController>()->getBool("Attack"));
}

// A hit of 400 takes the whole health and pays 5 like any large hit. The one of 30 a second later
// pays 5 more, and the win, due two seconds after the death, adds 3000 to those 10.
TEST_F(ChaseTest, DeathStopsTheFlyersAndWinsTwoSecondsLaterWhileLaterHitsStillPay) {
  Chase c = build({.models = true});
  c.boss->CreatFly = true;
  begin(c);
  c.boss->AppDamage(400);
  EXPECT_EQ(coins(), 5);
  EXPECT_FALSE(c.boss->CreatFly);
  EXPECT_TRUE(c.boss->node().get<engine::AnimController>()->getBool("Death"));
  seconds(1.0f);
  c.boss->AppDamage(30);
  EXPECT_EQ(coins(), 10);
  EXPECT_FALSE(c.winPanel->activeSelf());
  seconds(1.05f);
  EXPECT_TRUE(c.winPanel->activeSelf());
  EXPECT_EQ(coins(), 10 + 1000 + 2000);
  // The dead boss recedes.
  EXPECT_FLOAT_EQ(c.boss->BossSpeed, -10.0f);
}

// Three hits land before a frame passes, the first of them fatal. The later two pay 2 and 5 but
// must not each start a win of their own, or the 3000 would be paid more than once. The direct
// GameWin() at the end checks that a repeated win pays nothing either.
TEST_F(ChaseTest, HitsAfterDeathInOneFrameWinOnlyOnce) {
  Chase c = build();
  begin(c);
  c.boss->AppDamage(400);
  // A bullet and an explosion reach the dead body in the same frame.
  c.body->get<DamageTrain>()->BodyDamage(20);
  c.body->get<DamageTrain>()->BodyDamage(100);
  seconds(2.2f);
  EXPECT_EQ(coins(), 5 + 2 + 5 + 1000 + 2000);
  EXPECT_EQ(world.store().getInt("LevelAcess"), 0);  // level 99 unlocks nothing, however often it wins
  c.boss->GameWin();
  EXPECT_EQ(coins(), 5 + 2 + 5 + 1000 + 2000);
}

// With at most 9 s between dogs, six are out by 0.5 + 6 * 9 = 54.5 s, so a minute is enough for
// the count below. The 0.05 s in the checks is slack for the frame step.
TEST_F(ChaseTest, DogsComeBetweenTheirBoundsWithTheirLogLineAndLevelZeroFlyersNever) {
  Chase c = build();
  c.gm->DogMin = 5.0f;
  c.gm->DogMax = 9.0f;
  c.boss->CreatDog = true;
  c.boss->CreatFly = false;
  begin(c);
  std::vector<double> spawned;
  size_t seen = 0;
  while (world.time().time < 60.0) {
    frames(1);
    size_t n = c.enemies->children().size();
    // A spawn is seen as growth in the number of children. The log lines counted below must match
    // the number seen, so a spawn missed here would fail the test.
    if (n > seen) {
      seen = n;
      spawned.push_back(world.time().time);
    }
  }
  ASSERT_GE(spawned.size(), 6u);
  EXPECT_GE(spawned[0], 0.5 + 5.0 - 0.05);
  for (size_t i = 1; i < spawned.size(); ++i) {
    EXPECT_GE(spawned[i] - spawned[i - 1], 5.0 - 0.05);
    EXPECT_LE(spawned[i] - spawned[i - 1], 9.0 + 0.05);
  }
  EXPECT_EQ(countOf("取值！！5:9"), static_cast<int>(spawned.size()));
  // The tag check also covers the flyers: one among the children would not be a DogEnemy.
  for (engine::Node* dog : c.enemies->children()) {
    EXPECT_TRUE(dog->compareTag("DogEnemy"));
    Vector3 p = dog->transform().position();
    EXPECT_GE(p.x, 26.0f - 7.0f);  // placed in [26, 36], then run and home in
  }
  EXPECT_EQ(countOf("创造了！！"), static_cast<int>(spawned.size()));
}

// Equal bounds fix the wait at 1 s, so the first flyer is due at 0.5 + 1 = 1.5 s and is looked at
// just after, before it has flown far. It may start on either side, 8 m or 5 m from the boss. At
// 80 m the boss is far from its slowing and attack distances.
TEST_F(ChaseTest, FlyersComeFromBesideTheBossAtTheBossDepth) {
  Chase c = build({.bossDistance = 80.0f});
  c.gm->FlyMin = 1.0f;
  c.gm->FlyMax = 1.0f;
  c.boss->CreatFly = true;
  begin(c);
  seconds(1.52f);
  ASSERT_EQ(c.enemies->children().size(), 1u);
  engine::Node* fly = c.enemies->children()[0];
  Vector3 p = fly->transform().position(), b = c.boss->transform().position();
  EXPECT_TRUE(std::fabs(p.x - (b.x + 8.0f)) < 0.01f || std::fabs(p.x - (b.x - 5.0f)) < 0.01f) << p.x;
  EXPECT_GE(p.y, 0.0f);
  EXPECT_LE(p.y, 1.8f);
  EXPECT_NEAR(p.z, b.z, 0.5f);  // placed at the boss's depth, then a step or so of flight
}

// Each row has a zero bound and so must log the error. Whether dogs come depends on max alone: 0
// to 3 spawns, while 2 to 0 does not.
struct BoundsRow {
  float min, max;
  bool spawns;
};
class DogBounds : public ChaseTest, public ::testing::WithParamInterface<BoundsRow> {};

// Six seconds leave room for the longest wait, 0.5 + 3 s, and for further draws, yet the error
// must be logged once only.
TEST_P(DogBounds, AZeroBoundIsAnErrorAndNoPositiveUpperBoundEndsTheRoutine) {
  Chase c = build();
  c.gm->DogMin = GetParam().min;
  c.gm->DogMax = GetParam().max;
  c.boss->CreatDog = true;
  begin(c);
  seconds(6.0f);
  EXPECT_EQ(countOf("取值错误"), 1);
  if (GetParam().spawns) {
    EXPECT_GE(c.enemies->children().size(), 1u);
  } else {
    EXPECT_EQ(c.enemies->children().size(), 0u);
  }
}
INSTANTIATE_TEST_SUITE_P(Bounds, DogBounds,
                         ::testing::Values(BoundsRow{0, 0, false}, BoundsRow{-2, 0, false}, BoundsRow{0, -1, false},
                                           BoundsRow{0, 3, true}, BoundsRow{2, 0, false}),
                         [](const auto& i) {
                           // Negative bounds bring a minus sign, which a gtest name may not
                           // contain, so the text goes through rowName.
                           return game_test::rowName(std::to_string(static_cast<int>(i.param.min)) + "_" +
                                                     std::to_string(static_cast<int>(i.param.max)));
                         });

// Hits still count without the manager: 400 - 30 - 30 = 340. No coins are paid, and the hits must
// not repeat the warning the spawn routines already gave.
TEST_F(ChaseTest, AMissingPoolOrLevelManagerIsOneWarningAndThatFeatureOff) {
  Chase c = build({.manager = false, .pool = false});
  c.boss->CreatDog = true;
  frames(1);
  seconds(1.0f);
  EXPECT_EQ(countOf("[NewGameManager]"), 1);  // the spawn routines need its bounds
  c.boss->AppDamage(30);
  c.boss->AppDamage(30);
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(countOf("[NewGameManager]"), 1);
  EXPECT_FLOAT_EQ(c.boss->Bosshealth, 340.0f);
}

// At one second between dogs several spawns would fall due in five seconds, so a single warning
// shows that the routine gave up instead of trying again.
TEST_F(ChaseTest, WithoutAPoolTheDogsAreOffAfterOneWarning) {
  Chase c = build({.pool = false});
  c.gm->DogMin = c.gm->DogMax = 1.0f;
  c.boss->CreatDog = true;
  begin(c);
  seconds(5.0f);
  EXPECT_EQ(countOf("[EnemyPool]"), 1);
  EXPECT_TRUE(world.findObjectsOfType<DogEnemy>().empty());
}

// The scene is put together by hand with none of the parts the fixture would supply. The links are
// set inside the build scope, before the first frame runs. A hit of 21 then still pays 5 and
// leaves 100 - 21 = 79.
TEST_F(ChaseTest, ABossMissingItsPartsSaysSoOnceEachAndStillTakesHits) {
  world.store().setInt("Cur_Level", 99);
  BossMgr* boss = nullptr;
  {
    engine::World::BuildScope scope(world);
    auto* gm = world.createNode("GameManager")->add<NewGameManager>();
    boss = world.createNode("Boss")->add<BossMgr>();
    boss->Bosshealth = boss->BossMaxHealth = 100.0f;
    gm->Boss = boss;
    world.createNode("TrainBody")->add<DamageTrain>()->bossM = boss;
  }
  frames(1);
  for (const char* part : {"[AnimController]", "[Face]", "[Player]", "[blood]", "[HealthPanel]"})
    EXPECT_EQ(countOf(part), 1) << part;
  world.find("TrainBody")->get<DamageTrain>()->BodyDamage(21);
  EXPECT_EQ(coins(), 5);
  EXPECT_FLOAT_EQ(boss->Bosshealth, 79.0f);
  // No check follows, because returning from the call is the result wanted.
  boss->AttackPlayer();  // nobody to strike: nothing happens
}

// StrikePlayer's result says whether somebody took the strike. Two misses share one warning, and
// the receiver added afterwards holds only the third strike, so missed ones are not kept for
// later. A null player counts as a miss.
TEST_F(ChaseTest, AStrikeThatNobodyTakesWarnsOncePerScene) {
  engine::Node* player = world.createNode("Player");
  EXPECT_FALSE(StrikePlayer(player, 25.0f));
  EXPECT_FALSE(StrikePlayer(player, 5.0f));
  EXPECT_EQ(countOf("takes Damage"), 1);
  auto* receiver = player->add<chase_test::StrikeReceiver>();
  EXPECT_TRUE(StrikePlayer(player, 5.0f));
  EXPECT_EQ(receiver->strikes, std::vector<float>{5.0f});
  EXPECT_FALSE(StrikePlayer(nullptr, 5.0f));
}

}  // namespace
