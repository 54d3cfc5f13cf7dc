/*
 * Checks the layer masks Helper builds, its reading of single mask bits, and its recursive change
 * of layers in a node tree. The mask tests go through one shared routine that compares all 32
 * layers with a list of names expected to be missing. The tree tests run on a five-node fixture
 * rebuilt by SetUp, in which the head branch starts on layers of its own, so a skipped node can be
 * told from a moved one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "common/Helper.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "support/TestWorld.h"

using Brantwell::QFX::Scripts::Helper;
namespace layers = engine::layers;

namespace {

// Goes by the names of the layers, so a wrong bit in either direction fails: a listed layer that
// is in the mask, or an unlisted one that is not.
void expectMaskSkipsExactly(int mask, const std::set<std::string>& skipped) {
  for (int n = 0; n < 32; ++n) {
    bool isSkipped = skipped.count(layers::layerToName(n)) > 0;
    EXPECT_EQ(Helper::HasLayer(mask, n), !isSkipped) << "layer " << n << " '" << layers::layerToName(n) << "'";
  }
}

TEST(HelperLayers, StandardMaskHitsEverythingButTheCharacterLayers) {
  expectMaskSkipsExactly(Helper::LayerMask(), {"Character", "Grass", "Head", "Noise Collider", "Smoke"});
  EXPECT_EQ(Helper::MultiplayerLayerMask(false), Helper::LayerMask());
  expectMaskSkipsExactly(Helper::MultiplayerLayerMask(true),
                         {"Character", "MultiplayerCharacter", "Grass", "Head", "Noise Collider", "Smoke"});
}

TEST(HelperLayers, ANamedSetTakesInALayerNamedOnlyAfterItWasFirstAsked) {
  const Helper::NamedLayers set{"Character", "Late Helper Test Layer"};
  const int character = 1 << layers::nameToLayer("Character");
  // Asked twice before the second name exists, so that a result remembered from either call would
  // show up as a missing bit 28 after the define.
  EXPECT_EQ(set.mask(), character);
  EXPECT_EQ(set.mask(), character);
  ASSERT_TRUE(layers::define(28, "Late Helper Test Layer"));
  EXPECT_EQ(set.mask(), character | (1 << 28));
}

// Layer 37 reads bit 5, since 37 - 32 = 5. INT_MIN has just bit 31 set, so it covers the sign bit.
TEST(HelperLayers, HasLayerTakesTheLayerModulo32) {
  struct Case {
    int mask, layer;
    bool has;
  };
  const Case cases[] = {{1 << 5, 5, true}, {1 << 5, 37, true}, {1 << 5, 4, false}, {INT_MIN, 31, true},
                        {INT_MIN, 30, false}, {0, 0, false}, {-1, 17, true}};
  for (const auto& c : cases) EXPECT_EQ(Helper::HasLayer(c.mask, c.layer), c.has) << c.mask << " / " << c.layer;
  auto all = Helper::HasLayers((1 << 0) | (1 << 12) | INT_MIN);
  for (int n = 0; n < 32; ++n) EXPECT_EQ(all[static_cast<size_t>(n)], n == 0 || n == 12 || n == 31) << n;
}

class HelperLayerTree : public testing_support::WorldTest {
 protected:
  // root / arm / hand, root / head (Head) / hat
  void SetUp() override {
    root = world.createNode("Root");
    arm = world.createNode("Arm", root);
    hand = world.createNode("Hand", arm);
    head = world.createNode("Head", root);
    hat = world.createNode("Hat", head);
    head->layer = layers::nameToLayer("Head");
    // Differs from the head's own layer, so the test can see that the skip covers the children as
    // well.
    hat->layer = 3;
  }
  engine::Node *root, *arm, *hand, *head, *hat;
};

TEST_F(HelperLayerTree, CharacterLayerSkipsTheHeadAndEverythingUnderIt) {
  Helper::ChangeLayersRecursively(root, "Character");
  const int character = layers::nameToLayer("Character");
  EXPECT_EQ(root->layer, character);
  EXPECT_EQ(arm->layer, character);
  EXPECT_EQ(hand->layer, character);
  EXPECT_EQ(head->layer, layers::nameToLayer("Head"));
  EXPECT_EQ(hat->layer, 3);
}

TEST_F(HelperLayerTree, OtherLayersMoveTheWholeTreeAndUnknownNamesMoveNothing) {
  Helper::ChangeLayersRecursively(root, "Enemy");
  for (auto* n : {root, arm, hand, head, hat}) EXPECT_EQ(n->layer, layers::nameToLayer("Enemy")) << n->name;
  Helper::ChangeLayersRecursively(root, "No Such Layer");
  for (auto* n : {root, arm, hand, head, hat}) EXPECT_EQ(n->layer, layers::nameToLayer("Enemy")) << n->name;
  // A Head object handed in directly is skipped as well.
  head->layer = layers::nameToLayer("Head");
  // The hat is still on Enemy from the first call, which shows that the walk stops at the head and
  // does not go on to its children.
  Helper::ChangeLayersRecursively(head, "Character");
  EXPECT_EQ(head->layer, layers::nameToLayer("Head"));
  EXPECT_EQ(hat->layer, layers::nameToLayer("Enemy"));
}

}  // namespace
