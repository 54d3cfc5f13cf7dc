// The track's scenery is built once a process: every load of the game scene, in this world or
// another, places the same meshes and materials, and a renderer that takes its own material
// leaves the shared one (and so the next load) as it was.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Scenes.h"
#include "engine/host/HostBridge.h"
#include "engine/host/TestHost.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/store/KeyValueStore.h"
#include "support/TestWorld.h"

namespace {

using engine::Material;
using engine::Mesh;
using engine::MeshRenderer;

struct Placed {
  std::vector<std::shared_ptr<Mesh>> meshes;
  std::vector<std::shared_ptr<Material>> materials;
  std::vector<MeshRenderer*> renderers;
};

class GameTrack : public testing_support::WorldTest {
 protected:
  Placed loadGame(engine::World& w) {
    engine::HostBridge::of(w).attach(std::make_unique<engine::TestHost>());
    w.scenes().loadNow(*engine::Scenes::find("Game"));
    Placed p;
    for (const char* path : {"Road/Level1_01", "Road/City_02", "Road/Level3_T"}) {
      engine::Node* n = w.findAny(path);
      EXPECT_NE(n, nullptr) << path;
      if (!n) continue;
      for (MeshRenderer* r : n->getAllInChildren<MeshRenderer>(true)) {
        p.renderers.push_back(r);
        p.meshes.push_back(r->mesh);
        p.materials.push_back(r->sharedMaterial());
      }
    }
    return p;
  }
};

TEST_F(GameTrack, EveryLoadPlacesTheSameSceneryAndAnOwnMaterialStaysOwn) {
  const Placed first = loadGame(world);
  ASSERT_GT(first.renderers.size(), 5u);
  for (const auto& m : first.meshes) {
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->vertices.empty());
    EXPECT_GT(m->bounds().size().sqrMagnitude(), 0.0f);
  }

  // One renderer paints itself red: it gets a copy, the shared material keeps its colour.
  MeshRenderer* painted = first.renderers.front();
  const std::shared_ptr<Material> shared = first.materials.front();
  const engine::Color before = shared->color();
  painted->material().setColor(engine::Color::red());
  EXPECT_NE(painted->sharedMaterial(), shared);
  EXPECT_EQ(shared->color(), before);

  // The scene again, and the scene in a world of its own: the same meshes and materials.
  const Placed again = loadGame(world);
  engine::World other;
  other.store().openInMemory();
  const Placed elsewhere = loadGame(other);
  ASSERT_EQ(again.renderers.size(), first.renderers.size());
  ASSERT_EQ(elsewhere.renderers.size(), first.renderers.size());
  for (size_t i = 0; i < first.renderers.size(); ++i) {
    EXPECT_EQ(again.meshes[i], first.meshes[i]) << i;
    EXPECT_EQ(again.materials[i], first.materials[i]) << i;
    EXPECT_EQ(elsewhere.meshes[i], first.meshes[i]) << i;
    EXPECT_EQ(elsewhere.materials[i], first.materials[i]) << i;
  }
  EXPECT_EQ(again.materials.front()->color(), before);
}

}  // namespace
