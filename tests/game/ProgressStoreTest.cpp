/*
 * Checks that SavaDataMgr, the progress object, is a thin view of the world's key-value store.
 * Reads and writes go through its properties, either as plain C++ fields or by name through the
 * reflection table, and the result is compared with what the store itself holds. Nothing is kept
 * in the object, so a value written to the store directly shows at the next read. The later tests
 * cover its lifetime: one object per world, kept across scene loads, with its values coming back
 * from disk in a new world.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/store/KeyValueStore.h"
#include "game/SavaDataMgr.h"
#include "GameTest.h"

namespace {

using game_test::GameTest;

// Each string is both the store key and the name of the reflected field, so the spelling must
// match on both sides. The list is kept by hand; a new property is not tested until its key is
// added here.
const char* const kKeys[] = {"Cur_Level", "FirstJuqing", "Weapon01",    "Weapon02",    "Weapon03",
                             "Weapon04",  "Weapon05",    "Coin",        "LevelAcess",  "level01only",
                             "level02only", "level03only", "level04only", "level05only"};

class ProgressStoreTest : public GameTest {
 protected:
  const engine::FieldInfo& property(const char* key) {
    const engine::FieldInfo* f = SavaDataMgr::staticType().findField(key);
    EXPECT_NE(f, nullptr) << key;
    return *f;
  }
};

class ProgressKeys : public ProgressStoreTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProgressKeys, PropertyReadsAndWritesItsOwnKeyStraightThrough) {
  const char* key = GetParam();
  SavaDataMgr& save = SavaDataMgr::Instance();
  const engine::FieldInfo& f = property(key);
  EXPECT_EQ(f.get(save), "0");  // fresh store
  world.store().setInt(key, 7);
  EXPECT_EQ(f.get(save), "7");  // nothing cached
  ASSERT_TRUE(f.set(save, "-3"));
  EXPECT_EQ(world.store().getInt(key), -3);
  // The other keys are untouched.
  for (const char* other : kKeys)
    if (std::string(other) != key) {
      // The check is on presence, because an untouched key and a key holding 0 both read as 0.
      EXPECT_FALSE(world.store().hasKey(other)) << other;
    }
}

INSTANTIATE_TEST_SUITE_P(AllKeys, ProgressKeys, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ProgressStoreTest, ReadModifyWriteReadsAsPlainCode) {
  SavaDataMgr& save = SavaDataMgr::Instance();
  save.Coin = 1500;
  // The read converts the property to int and the assignment writes the sum back to the store:
  // 1500 + 15 = 1515.
  save.Coin = save.Coin + 15;
  EXPECT_EQ(world.store().getInt("Coin"), 1515);
  save.Coin = save.Coin - 2000;  // negative balances are kept as they are
  EXPECT_EQ(static_cast<int>(save.Coin), -485);
}

TEST_F(ProgressStoreTest, FreshStoreStartsAtLevelZeroWithNothing) {
  SavaDataMgr& save = SavaDataMgr::Instance();
  for (const char* key : kKeys) EXPECT_EQ(property(key).get(save), "0") << key;
  EXPECT_EQ(world.store().getString("init"), "");
}

TEST_F(ProgressStoreTest, WeaponOneReadsZeroWhenAbsentAndWhenZero) {
  SavaDataMgr& save = SavaDataMgr::Instance();
  EXPECT_EQ(static_cast<int>(save.Weapon01), 0);
  save.Weapon01 = 0;
  // Writing 0 creates the key although the value reads the same as before; only hasKey tells the
  // two states apart.
  EXPECT_TRUE(world.store().hasKey("Weapon01"));
  EXPECT_EQ(static_cast<int>(save.Weapon01), 0);
  save.Weapon01 = 1;
  EXPECT_EQ(static_cast<int>(save.Weapon01), 1);
}

TEST_F(ProgressStoreTest, HandEditedValuesNeverCrash) {
  // A key holding text where a number belongs reads as never written.
  world.store().setString("Coin", "lots");
  // A float under an integer key is not truncated to 2; it reads as 0, just as the text does.
  world.store().setFloat("LevelAcess", 2.5f);
  SavaDataMgr& save = SavaDataMgr::Instance();
  EXPECT_EQ(static_cast<int>(save.Coin), 0);
  EXPECT_EQ(static_cast<int>(save.LevelAcess), 0);
  // The unreadable text counts as 0, so the sum is 10, and the write replaces the text with a
  // number.
  save.Coin = save.Coin + 10;
  EXPECT_EQ(world.store().getInt("Coin"), 10);
}

TEST_F(ProgressStoreTest, OneObjectForTheWholeRunAcrossSceneLoads) {
  engine::Scenes::registerScene("ProgressStoreTestA", -1, [](engine::World& w) { w.createNode("A"); });
  engine::Scenes::registerScene("ProgressStoreTestB", -1, [](engine::World& w) { w.createNode("B"); });
  SavaDataMgr* first = &SavaDataMgr::Instance();
  EXPECT_EQ(first->node().name, "#SavaData#");
  EXPECT_TRUE(first->node().survivesLoads());
  first->Coin = 1500;
  world.scenes().load("ProgressStoreTestA");
  frames(1);
  world.scenes().load("ProgressStoreTestB");
  frames(1);
  EXPECT_EQ(&SavaDataMgr::Instance(), first);
  EXPECT_EQ(static_cast<int>(SavaDataMgr::Instance().Coin), 1500);
  int count = 0;
  // The comparison yields 0 or 1, so count ends up as the number of root nodes with that name.
  for (engine::Node* r : world.orderedRoots()) count += r->name == "#SavaData#";
  EXPECT_EQ(count, 1);
}

TEST_F(ProgressStoreTest, ANewWorldGetsItsOwnObjectAndTheOldOneNeverDangles) {
  world.store().setInt("Coin", 5);
  SavaDataMgr* first = &SavaDataMgr::Instance();
  {
    // While this second world lives, Instance() resolves to it; when the block ends, the fixture's
    // world is current again.
    engine::World other;
    other.store().openInMemory();
    SavaDataMgr& inOther = SavaDataMgr::Instance();
    EXPECT_NE(&inOther, first);
    EXPECT_EQ(&inOther.world(), &other);
    EXPECT_EQ(static_cast<int>(inOther.Coin), 0);
  }
  // Back in the first world: its own object again, not the one that went with the other world.
  EXPECT_EQ(&SavaDataMgr::Instance(), first);
  EXPECT_EQ(static_cast<int>(SavaDataMgr::Instance().Coin), 5);
}

TEST_F(ProgressStoreTest, CoinsSurviveARestart) {
  std::string dir = testing_support::makeTempDir("progress");
  {
    // Each block is one run of the game on the same file. The first world is gone before the
    // second opens the store, so 1500 can only come from disk.
    engine::World run;
    run.store().open(dir + "/store.db");
    SavaDataMgr::Instance().Coin = 1500;
  }
  {
    engine::World run;
    run.store().open(dir + "/store.db");
    EXPECT_EQ(static_cast<int>(SavaDataMgr::Instance().Coin), 1500);
  }
  // Runs after both worlds are destroyed, when neither holds the store file open any more.
  std::filesystem::remove_all(dir);
}

}  // namespace
