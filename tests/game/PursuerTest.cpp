// The dogs, the flyers and the pool that hands them out.
#include <gtest/gtest.h>

#include <cmath>

#include "ChaseFixture.h"
#include "engine/core/Log.h"

namespace {

using chase_test::Chase;
using chase_test::ChaseOptions;
using chase_test::ChaseTest;
using engine::Node;
using engine::Vector3;

class PursuerTest : public ChaseTest {
 protected:
  // A pursuer out of the pool, placed; frames(1) lets it save its starting stats.
  Node* out(Chase& c, EnemyType type, Vector3 at) {
    // The template has to match the type asked for, so it is chosen here: the dog's for RunE, the
    // flyer's for anything else.
    Node* n = c.pool->GetEnemy(type, type == EnemyType::RunE ? c.dogTemplate : c.flyTemplate);
    n->transform().setPosition(at);
    return n;
  }
};

TEST_F(PursuerTest, KillsPayFifteenForADogAndTenForAFlyerAndTheDeadTakeNoMoreHits) {
  Chase c = build();
  begin(c);
  auto* dog = out(c, EnemyType::RunE, {30, 0, 60})->get<DogEnemy>();
  auto* fly = out(c, EnemyType::FlyE, {30, 1, 60})->get<FlyEnemy>();
  frames(1);
  // A dog starts with 40 health. 39 leaves it alive with 1 and pays nothing; the next single point
  // kills it and pays 15.
  dog->ApplyDamage(39);
  EXPECT_EQ(coins(), 0);
  dog->ApplyDamage(1);
  EXPECT_EQ(coins(), 15);
  // Death turns the speed negative, which carries the body away from the player along +z.
  EXPECT_FLOAT_EQ(dog->Speed, -10.0f);
  dog->ApplyDamage(50);
  EXPECT_EQ(coins(), 15);
  EXPECT_FLOAT_EQ(dog->health, 0.0f);
  // A flyer has 30 health, so this one hit kills it: 15 + 10 = 25 coins. The repeat below must not
  // pay again.
  fly->ApplyDamage(30);
  EXPECT_EQ(coins(), 25);
  fly->ApplyDamage(30);
  EXPECT_EQ(coins(), 25);
  EXPECT_FLOAT_EQ(fly->health, 0.0f);
}

TEST_F(PursuerTest, AFlyerHitThreeTimesLogsItsHealthEachTime) {
  Chase c = build();
  begin(c);
  auto* fly = out(c, EnemyType::FlyE, {30, 1, 60})->get<FlyEnemy>();
  // 30 health goes to 18, 6 and then -6. The log shows the value below zero, and only the third
  // hit pays the 10 coins.
  for (int i = 0; i < 3; ++i) fly->ApplyDamage(12);
  for (const char* line : {"FlyEnemy(Clone):18", "FlyEnemy(Clone):6", "FlyEnemy(Clone):-6"}) EXPECT_TRUE(log.contains(line)) << line;
  EXPECT_EQ(coins(), 10);
}

TEST_F(PursuerTest, ThePoolTakesFlyersBackWithinItsLimitAndDestroysTheRest) {
  Chase c = build();
  begin(c);
  std::vector<Node*> flyers;
  for (int i = 0; i < 4; ++i) flyers.push_back(out(c, EnemyType::FlyE, {30, 1, 60.0f + i}));
  // A Ref reads false once its node is destroyed, so it can be tested after the frame below, where
  // the raw pointer could not be used.
  engine::Ref<Node> fourth = flyers[3];
  for (Node* f : flyers) c.pool->PutEnemy(EnemyType::FlyE, f);
  // The queue held 0, 1 and 2 when the first three came; the fourth found 3 there.
  EXPECT_EQ(c.pool->Flyenemy_pools.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(flyers[static_cast<size_t>(i)]->activeSelf());
  frames(1);
  EXPECT_FALSE(fourth);
  // Dogs are never pooled.
  Node* dog = out(c, EnemyType::RunE, {30, 0, 60});
  // Putting a dog back changes nothing: it stays active and its queue stays empty.
  c.pool->PutEnemy(EnemyType::RunE, dog);
  EXPECT_TRUE(dog->activeSelf());
  EXPECT_TRUE(c.pool->DogEnemy_pools.empty());
}

TEST_F(PursuerTest, AReusedFlyerComesBackActiveWithItsStartingStatsAndAFreshAnimation) {
  Chase c = build({.models = true});
  begin(c);
  Node* first = out(c, EnemyType::FlyE, {30, 1, 60});
  // The message is logged once for each pursuer newly created, so its count tells a new one from a
  // reused one.
  EXPECT_EQ(countOf("创造了！！"), 1);
  // The starting stats are saved in this frame. It has to come before the damage, since these are
  // the values the flyer gets back on reuse.
  frames(1);
  auto* fly = first->get<FlyEnemy>();
  auto* anim = first->get<engine::AnimController>();
  fly->ApplyDamage(50);
  // Dead was set by the killing hit; Atk is set by hand so that the test sees both flags cleared
  // on reuse.
  anim->setBool("Atk", true);
  ASSERT_TRUE(anim->getBool("Dead"));
  c.pool->PutEnemy(EnemyType::FlyE, first);
  Node* again = c.pool->GetEnemy(EnemyType::FlyE, c.flyTemplate);
  EXPECT_EQ(again, first);
  EXPECT_EQ(countOf("创造了！！"), 1);
  EXPECT_TRUE(again->activeInHierarchy());
  EXPECT_FLOAT_EQ(fly->health, 30.0f);
  EXPECT_FLOAT_EQ(fly->Maxhealth, 30.0f);
  EXPECT_FLOAT_EQ(fly->Damage, 4.0f);
  EXPECT_FLOAT_EQ(fly->Speed, 6.0f);
  EXPECT_FALSE(anim->getBool("Dead"));
  EXPECT_FALSE(anim->getBool("Atk"));
}

TEST_F(PursuerTest, NoPooledKindNoTemplateOrADestroyedQueueEntryHandOutNothingWrong) {
  Chase c = build();
  begin(c);
  // NorE has no pool, so the result is null and one message is logged, even though a template is
  // given.
  EXPECT_EQ(c.pool->GetEnemy(EnemyType::NorE, c.dogTemplate), nullptr);
  EXPECT_EQ(countOf("返回为空"), 1);
  EXPECT_EQ(c.pool->GetEnemy(EnemyType::RunE, nullptr), nullptr);
  // Neither refused request may leave a half-made node under the enemies' parent.
  EXPECT_TRUE(c.enemies->children().empty());

  Node* a = out(c, EnemyType::FlyE, {30, 1, 60});
  Node* b = out(c, EnemyType::FlyE, {31, 1, 60});
  c.pool->PutEnemy(EnemyType::FlyE, a);
  c.pool->PutEnemy(EnemyType::FlyE, a);  // its attack and its death both put it back
  c.pool->PutEnemy(EnemyType::FlyE, b);
  // Three puts give two entries, because the second put of the same flyer is ignored. Otherwise
  // one flyer could be handed out twice.
  EXPECT_EQ(c.pool->Flyenemy_pools.size(), 2u);
  world.destroy(a);  // gone while it waited
  frames(1);
  // The destroyed entry at the front is skipped and the next living one is returned.
  EXPECT_EQ(c.pool->GetEnemy(EnemyType::FlyE, c.flyTemplate), b);
  // The queue is empty now, so this request creates a flyer. With the first two that makes three
  // creation messages.
  Node* fresh = c.pool->GetEnemy(EnemyType::FlyE, c.flyTemplate);
  EXPECT_NE(fresh, b);
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(countOf("创造了！！"), 3);
}

TEST_F(PursuerTest, ADogRunsAheadThenHomesInOnTheAttackPointAndLeaps) {
  Chase c = build();
  begin(c);
  Node* n = out(c, EnemyType::RunE, {32, 0, 60});
  auto* dog = n->get<DogEnemy>();
  seconds(2.0f);
  EXPECT_NEAR(n->transform().position().z, 60.0f - 7.0f * 2.0f, 0.2f);  // runs at its speed along -z
  while (n->transform().position().z > ChaseTest::kPlayerZ + 15.0f + 1.0f) frames(1);
  // Once the dog is within homing distance its own running speed drops to 0, and the homing alone
  // moves it.
  frames(30);
  EXPECT_FLOAT_EQ(dog->Speed, 0.0f);
  Vector3 before = n->transform().position();
  frames(6);  // 0.1 s: five steps of homing at 1 m/s
  // Five fixed steps of 0.02 m make 0.1 m. The tolerance allows one step more or less, as frames
  // and physics steps need not line up.
  EXPECT_NEAR(Vector3::distance(before, n->transform().position()), 0.1f, 0.021f);
  // Put close, it lands exactly on the point and starts its attack.
  n->transform().setPosition({30.01f, 0, Enemy::kAttackZ + 0.01f});
  frames(3);
  EXPECT_EQ(n->transform().position().x, Enemy::kAttackX);
  EXPECT_EQ(n->transform().position().z, Enemy::kAttackZ);
  // The three stages of the attack are called by hand, in order: the jump sets the speed and
  // jumpstate, the strike deals the dog's 5 damage, and landing clears jumpstate and throws the
  // dog back at -50.
  dog->AttakJump();
  EXPECT_TRUE(dog->jumpstate);
  EXPECT_FLOAT_EQ(dog->Speed, 8.0f);
  dog->AttakPlayer();
  EXPECT_EQ(c.receiver->strikes, std::vector<float>{5.0f});
  dog->AttackFloor();
  EXPECT_FLOAT_EQ(dog->Speed, -50.0f);
  EXPECT_FALSE(dog->jumpstate);
}

TEST_F(PursuerTest, TheRealDogLeapsAtThePlayerThroughItsClip) {
  Chase c = build({.models = true});
  begin(c);
  // Half a metre at the homing speed of 1 m/s takes about half a second, which leaves most of the
  // three seconds for the attack clip.
  Node* n = out(c, EnemyType::RunE, {30, 0, Enemy::kAttackZ + 0.5f});
  seconds(3.0f);
  ASSERT_FALSE(c.receiver->strikes.empty());
  // Only the first strike is checked, since the dog may strike again within the time run.
  EXPECT_EQ(c.receiver->strikes[0], 5.0f);
  EXPECT_LT(Vector3::distance(n->transform().position(), {30, 0, Enemy::kAttackZ}), 6.0f);  // it stays on the player
}

TEST_F(PursuerTest, AFlyerHomesInAttacksAndGoesBackToThePool) {
  Chase c = build({.models = true});
  begin(c);
  Node* n = out(c, EnemyType::FlyE, {30.5f, 1.5f, Enemy::kAttackZ + 0.5f});
  seconds(3.0f);
  ASSERT_FALSE(c.receiver->strikes.empty());
  EXPECT_EQ(c.receiver->strikes[0], 4.0f);
  // Nobody calls PutEnemy here: the flyer's own attack ends by returning it, inactive, to the
  // queue.
  EXPECT_FALSE(n->activeSelf());
  ASSERT_EQ(c.pool->Flyenemy_pools.size(), 1u);
  EXPECT_EQ(c.pool->Flyenemy_pools.front().get(), n);
}

TEST_F(PursuerTest, ADeadFlyerGoesBackToThePoolWhenItsDeathIsOver) {
  Chase c = build({.models = true});
  begin(c);
  Node* n = out(c, EnemyType::FlyE, {30, 1, 60});
  frames(1);
  // Exactly the flyer's full health. Its return to the pool is checked only after two seconds, so
  // that the death animation has time to run.
  n->get<FlyEnemy>()->ApplyDamage(30);
  seconds(2.0f);
  EXPECT_FALSE(n->activeSelf());
  EXPECT_EQ(c.pool->Flyenemy_pools.size(), 1u);
}

TEST_F(PursuerTest, ADeadDogRecedesWithTheRoadAndIsRemovedFarBehind) {
  Chase c = build();
  begin(c);
  Node* n = out(c, EnemyType::RunE, {30, 0, 100});
  frames(1);
  n->get<DogEnemy>()->ApplyDamage(40);
  seconds(2.0f);
  // From 100, two seconds at 10 m/s give 120.
  EXPECT_NEAR(n->transform().position().z, 120.0f, 0.5f);  // 10 m/s back, the way the road goes
  engine::Ref<Node> ref = n;
  // Nine seconds in all would carry the dog to about 190; it has to be destroyed before that, not
  // just hidden.
  seconds(7.0f);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(c.enemies->children().empty());
}

TEST_F(PursuerTest, TheFlyersDistanceGoesToTheDebugChannelOnly) {
  Chase c = build();
  begin(c);
  // The flyer starts 40 m out and comes closer, so the distances logged below have to lie between
  // 30 and 41.
  out(c, EnemyType::FlyE, {30, 1.85f, Enemy::kAttackZ + 40.0f});
  frames(3);
  for (const auto& l : log.lines()) EXPECT_NE(l.level, engine::LogLevel::Debug);
  engine::Log::setDebug(true);
  frames(3);
  // The switch is static, so it is turned off again at once to keep debug lines out of the tests
  // that follow.
  engine::Log::setDebug(false);
  int debugLines = 0;
  for (const auto& l : log.lines())
    if (l.level == engine::LogLevel::Debug) {
      ++debugLines;
      // The line has to begin with the distance itself, since stof throws on text that does not
      // start with a number.
      float d = std::stof(l.text);
      EXPECT_GT(d, 30.0f);
      EXPECT_LT(d, 41.0f);
    }
  EXPECT_GE(debugLines, 2);
}

TEST_F(PursuerTest, PursuersWithoutAPlayerRunOnAfterOneWarning) {
  Chase c = build({.player = false});
  begin(c);
  Node* a = out(c, EnemyType::RunE, {30, 0, 40});
  Node* b = out(c, EnemyType::RunE, {31, 0, 40});
  seconds(1.0f);
  // Two pursuers miss the player, yet the warning appears once. Both keep running at 7 m/s, from
  // 40 to 33 in a second.
  EXPECT_EQ(countOf("tagged Player"), 1);
  EXPECT_NEAR(a->transform().position().z, 33.0f, 0.2f);
  EXPECT_NEAR(b->transform().position().z, 33.0f, 0.2f);
}

}  // namespace

// The pursuers' range check gives exactly what the distance gives, on the edge too.
TEST(PursuerRange, WithinAgreesWithTheDistanceAroundTheEdge) {
  const Vector3 centre{30.0f, 1.85f, 24.61f};
  int near = 0;
  for (int i = 0; i < 20000; ++i) {
    // Points on rays in many directions, at distances that step across 15 one float apart.
    const float a = 0.37f * static_cast<float>(i), b = 0.11f * static_cast<float>(i);
    const Vector3 dir = Vector3{std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)}.normalized();
    // i % 41 - 20 runs from -20 to 20. Scaled by 1e-6 or 1e-4, it puts the points within 0.00002
    // or 0.002 of 15, on both sides.
    const float d = std::nextafter(15.0f, 0.0f) + static_cast<float>(i % 41 - 20) * 1e-6f * (i % 3 == 0 ? 1.0f : 100.0f);
    const Vector3 p = centre + dir * d;
    // The expected answer comes from the distance of the rounded point, not from d, because
    // building p can move it across the edge. Exactly 15 counts as outside.
    const bool expect = Vector3::distance(p, centre) < Enemy::kHomingDistance;
    EXPECT_EQ(Enemy::Within(p, centre, Enemy::kHomingDistance), expect) << i;
    // Counts the points that really landed next to the edge, so that the test cannot pass on easy
    // distances alone.
    near += std::fabs(Vector3::distance(p, centre) - 15.0f) < 1e-5f;
  }
  EXPECT_GT(near, 1000) << "the table reaches the edge";
  EXPECT_TRUE(Enemy::Within(centre, centre, Enemy::kHomingDistance));
  EXPECT_FALSE(Enemy::Within(centre + Vector3{0, 0, 40}, centre, Enemy::kHomingDistance));
}
