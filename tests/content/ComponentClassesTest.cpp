// Every described component class names the same base in its description as in its code:
// nodes find their components by the descriptions, so a wrong base would hide a component from
// lookups by its base class (or show it to the wrong ones).
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Component.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

class ComponentClasses : public testing_support::WorldTest {};

TEST_F(ComponentClasses, DescriptionsAgreeWithTheLanguagesCastsForEveryPairOfClasses) {
  std::vector<const TypeInfo*> classes;
  for (const TypeInfo* t : TypeInfo::all())
    if (t->kind == TypeKind::Component && t->castsTo) classes.push_back(t);
  ASSERT_GT(classes.size(), 60u) << "the game's own classes should be linked in";
  int made = 0;
  for (const TypeInfo* a : classes) {
    if (!a->create) continue;
    std::unique_ptr<Component> c(a->create());
    ++made;
    EXPECT_EQ(&c->typeInfo(), a) << a->name << " reports another description";
    for (const TypeInfo* b : classes)
      EXPECT_EQ(c->typeInfo().isA(*b), b->castsTo(*c)) << "a " << a->name << " as a " << b->name;
  }
  EXPECT_GT(made, 50);
}

}  // namespace
