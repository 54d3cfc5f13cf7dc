// Every template the game can copy (those registered by name, and those each scene keeps: its
// template roots and the inactive objects it holds templates under) copies into a tree of its
// own: no reference of a copy points back into the original.
#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/core/Scenes.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

void collect(const Node& n, std::unordered_set<const Object*>& out) {
  out.insert(&n);
  for (auto& c : n.components()) out.insert(c.get());
  for (Node* ch : n.children()) collect(*ch, out);
}

// Inactive objects of the scene, outermost only: scenes hold their templates under them.
void collectInactive(Node& n, std::vector<Node*>& out) {
  if (!n.activeSelf()) {
    out.push_back(&n);
    return;
  }
  for (Node* ch : n.children()) collectInactive(*ch, out);
}

void collectComponents(const Node& n, std::vector<Component*>& out) {
  for (auto& c : n.components()) out.push_back(c.get());
  for (Node* ch : n.children()) collectComponents(*ch, out);
}

class TemplatesTest : public testing_support::WorldTest {
 protected:
  // Copies the template and lists what in the copy still points into it.
  std::vector<std::string> staleReferences(Node& original) {
    std::unordered_set<const Object*> inOriginal;
    collect(original, inOriginal);
    log.clear();
    Node* copy = world.instantiate(original);
    std::vector<std::string> stale;
    std::vector<Component*> comps;
    collectComponents(*copy, comps);
    for (Component* c : comps)
      c->typeInfo().visitRefs(*c, [&](RefBase& r) {
        if (inOriginal.count(r.object())) stale.push_back(c->node().path() + " (" + c->typeInfo().name + ")");
      });
    for (const auto& line : log.lines())
      if (line.text.find("is not in its type description") != std::string::npos) stale.push_back(line.text);
    world.destroy(copy);
    return stale;
  }
};

TEST_F(TemplatesTest, RegisteredTemplatesCopyIntoTreesOfTheirOwn) {
  for (const std::string& name : Resources::templateNames()) {
    Node* t = world.resources().loadTemplate(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(staleReferences(*t), std::vector<std::string>{}) << name;
  }
}

TEST_F(TemplatesTest, EveryScenesTemplatesCopyIntoTreesOfTheirOwn) {
  int templates = 0;
  for (const SceneInfo& scene : Scenes::registered()) {
    world.clear();
    world.scenes().loadNow(scene);
    frames(1);
    std::vector<Node*> roots = world.templateRoots();
    for (Node* r : world.sceneRoots()) collectInactive(*r, roots);
    for (Node* t : roots) {
      if (t->isDestroyed()) continue;
      ++templates;
      EXPECT_EQ(staleReferences(*t), std::vector<std::string>{}) << scene.name << ": " << t->name;
    }
  }
  EXPECT_GT(templates, 0);  // the game scene keeps its weapons and pursuers as templates
}

}  // namespace
