/*
 * Checks Helper's clip override table and its lookup of animator parameters. The table is a list
 * of pairs, base clip and replacement, that can also be indexed by the base clip's name; it is
 * first filled by hand and then from an AnimOverrides object. That round trip has a fixed order:
 * getOverrides fills the table, an indexed write changes one pair, and applyOverrides hands the
 * pairs back. The parameter test needs a live controller, so it runs on a WorldTest fixture that
 * supplies the world and the log.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/Helper.h"
#include "engine/anim/AnimClip.h"
#include "engine/anim/AnimController.h"
#include "engine/anim/AnimGraph.h"
#include "engine/anim/AnimOverrides.h"
#include "support/TestWorld.h"

using Brantwell::QFX::Scripts::Helper;
using engine::AnimClip;
using ClipRef = Helper::AnimationClipOverrides::ClipRef;

namespace {

// Makes a new clip on each call. ClipRef compares by pointer, so two clips with the same name
// still count as different.
ClipRef clip(const char* name) { return std::make_shared<AnimClip>(name, 1.0f, true); }

TEST(HelperClipOverrides, ReadsAndWritesTheFirstPairOfThatBaseClipName) {
  ClipRef idle = clip("_WeaponIdle"), run = clip("_WeaponRun"), runAgain = clip("_WeaponRun");
  ClipRef sprint = clip("Sprint"), rifleIdle = clip("Rifle Idle");
  Helper::AnimationClipOverrides table(4);
  EXPECT_GE(table.capacity(), 4u);
  table.push_back({idle, rifleIdle});
  table.push_back({run, nullptr});
  table.push_back({runAgain, nullptr});

  // Indexing a non-const table gives an object that can be read or assigned through, so the cast
  // asks it for the clip it refers to.
  EXPECT_EQ(static_cast<ClipRef>(table["_WeaponIdle"]), rifleIdle);
  EXPECT_EQ(static_cast<ClipRef>(table["_WeaponRun"]), nullptr);
  table["_WeaponRun"] = sprint;
  EXPECT_EQ(table[1].first, run) << "the base clip stays";
  EXPECT_EQ(table[1].second, sprint);
  EXPECT_EQ(table[2].second, nullptr) << "only the first matching pair changes";
  const auto& readOnly = table;
  EXPECT_EQ(readOnly["_WeaponRun"], sprint);
  // Names compare exactly.
  EXPECT_EQ(readOnly["_weaponrun"], nullptr);
}

TEST(HelperClipOverrides, AnUnknownNameReadsNothingAndAddsNothing) {
  Helper::AnimationClipOverrides table(1);
  ClipRef idle = clip("_WeaponIdle");
  table.push_back({idle, nullptr});
  // No pair has this base name, so the write is dropped. Unlike std::map, indexing must not create
  // an entry, which the size check confirms.
  table["_FullbodyMeleeAttack"] = clip("Kick");
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].second, nullptr);
  EXPECT_EQ(static_cast<ClipRef>(table["_FullbodyMeleeAttack"]), nullptr);
  EXPECT_FALSE(table.set("Nothing", clip("x")));
}

TEST(HelperClipOverrides, RoundTripsThroughAControllersOverrideTable) {
  auto graph = std::make_shared<engine::AnimGraph>("Character");
  int layer = graph->addLayer("Base Layer");
  graph->addState(layer, "Idle", clip("_WeaponIdle"));
  graph->addState(layer, "Run", clip("_WeaponRun"));
  engine::AnimOverrides overrides(graph);

  Helper::AnimationClipOverrides table(overrides.overridesCount());
  overrides.getOverrides(table);
  ASSERT_EQ(table.size(), 2u);
  ClipRef pistolRun = clip("Pistol Run");
  table["_WeaponRun"] = pistolRun;
  overrides.applyOverrides(table);
  EXPECT_EQ(overrides.replacement("_WeaponRun"), pistolRun);
  EXPECT_EQ(overrides.replacement("_WeaponIdle"), nullptr);
}

class HelperAnimatorTest : public testing_support::WorldTest {};

TEST_F(HelperAnimatorTest, HasParameterMatchesNamesExactly) {
  auto graph = std::make_shared<engine::AnimGraph>("Character");
  graph->addBool("HasWeaponTaken");
  graph->addFloat("Horizontal");
  graph->addTrigger("Taking Damage");
  graph->addLayer("Base Layer");
  auto* anim = world.createNode("Character")->add<engine::AnimController>();
  anim->setGraph(graph);
  struct Case {
    const char* name;
    bool has;
  };
  const Case cases[] = {{"HasWeaponTaken", true}, {"Horizontal", true}, {"Taking Damage", true},
                        {"hasweapontaken", false}, {"Horizont", false},  {"", false}};
  for (const auto& c : cases) EXPECT_EQ(Helper::HasParameter(c.name, anim), c.has) << c.name;
  EXPECT_FALSE(Helper::HasParameter("Horizontal", nullptr));
  EXPECT_FALSE(log.contains("Horizont")) << "asking is not a missing-parameter warning";
}

}  // namespace
