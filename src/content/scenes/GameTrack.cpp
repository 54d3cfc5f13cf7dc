// The scrolling track of the game scene: five segment sets of three 60 m segments (countryside,
// desert, snowfield, volcanic waste, and the scene's own night city that the sixth level keeps),
// the distant scenery of the first four, and one sky per level.
#include <functional>
#include <map>
#include <random>
#include <string>

#include "content/scenes/GameStage.h"
#include "content/scenes/MeshBatch.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "game/RoadMgr.h"

namespace content {

using namespace engine;

namespace {

// Segments are built in their own frame: the road runs along z through x = 30, the ground is at
// y = 1 (a segment sits at y = -1), and a segment spans z from -30 to 30.
constexpr float kGround = 1.0f;
// The same x as kPlayerSpot in GameStage.h, so a segment standing at x = 0 runs its road under the
// player. Move one and the other must follow.
constexpr float kRoadX = 30.0f;
// Rows that repeat along z below use steps that divide the 60 m segment length (4, 6, 7.5, 10, 12,
// 15, 20), so their rhythm carries on across the seam when segments stand end to end. A new length
// or step has to keep that.
constexpr float kHalf = RoadMgr::kSegmentLength * 0.5f;
// Unused segments wait far to the side of the road, out of every camera's sight.
constexpr float kParkedX = -3000.0f;

using Rng = std::mt19937;
// Draws from the caller's generator, so the order of calls decides the layout: one more or one
// fewer draw in a builder shifts whatever is drawn after it from the same seed.
float rnd(Rng& r, float a, float b) { return std::uniform_real_distribution<float>(a, b)(r); }

// Makes a new material on each call. Builders therefore make theirs once at the top and hand the
// same pointer to many props.
std::shared_ptr<Material> lit(const char* name, Color c) {
  auto m = std::make_shared<Material>(shaders::kStandard);
  m->name = name;
  m->setColor(c);
  return m;
}
// Unlit, so the colour keeps its full strength however dim the level's sun and ambient light are;
// used for lava, embers, lamps and neon.
std::shared_ptr<Material> glow(const char* name, Color c) {
  auto m = std::make_shared<Material>(shaders::kUnlit);
  m->name = name;
  m->setColor(c);
  return m;
}
std::shared_ptr<Material> textured(const char* name, Color tint, std::shared_ptr<Texture2D> tex, Vector2 tiling,
                                   const char* shader = shaders::kStandard) {
  auto m = std::make_shared<Material>(shader);
  m->name = name;
  m->setColor(tint);
  m->setMainTexture(std::move(tex));
  m->mainTextureScale = tiling;
  return m;
}

// What every segment of a set shares: the road, its markings, the ground beside it.
struct Ground {
  // Filled by position in each look: road, marking, verge, shoulder. The four have one type, so a
  // swapped pair still compiles and just paints the wrong strip.
  std::shared_ptr<Material> road, marking, verge, shoulder;
};

// The strips' tops are staggered so that no two overlapping faces lie in one plane and flicker:
// verge 1 cm below kGround, road level with it, shoulder 1 cm above, markings 1.5 cm above. For
// the road, a centre at -0.05 plus half of its 0.1 thickness gives 0. The middle dashes run from z
// = -28 to 24.5, and the next segment's first falls at 32, again 7.5 further on.
void lay(MeshBatch& b, const Ground& g) {
  b.box({kRoadX, kGround - 0.05f, 0}, {10.0f, 0.1f, RoadMgr::kSegmentLength}, g.road);
  // 70 m wide about a point 40 m out, so it covers 5 to 75 m from the centre line and starts just
  // where the 10 m road ends.
  b.box({kRoadX - 40.0f, kGround - 0.06f, 0}, {70.0f, 0.1f, RoadMgr::kSegmentLength}, g.verge);
  b.box({kRoadX + 40.0f, kGround - 0.06f, 0}, {70.0f, 0.1f, RoadMgr::kSegmentLength}, g.verge);
  for (float side : {-1.0f, 1.0f}) {
    // Covers 5.0 to 6.2 m from the centre line, hiding the joint between road and verge.
    b.box({kRoadX + side * 5.6f, kGround - 0.04f, 0}, {1.2f, 0.1f, RoadMgr::kSegmentLength}, g.shoulder);
    b.box({kRoadX + side * 4.6f, kGround + 0.005f, 0}, {0.18f, 0.02f, RoadMgr::kSegmentLength}, g.marking);
  }
  // Dashes down the middle: what shows the road rushing past.
  for (float z = -kHalf + 2.0f; z < kHalf; z += 7.5f) b.box({kRoadX, kGround + 0.005f, z}, {0.25f, 0.02f, 3.0f}, g.marking);
}

// Calls place for props scattered on both sides of the road, count per side, from near the
// road out to far.
void scatter(Rng& r, int count, float nearX, float farX, const std::function<void(Vector3)>& place) {
  for (int i = 0; i < count; ++i)
    for (float side : {-1.0f, 1.0f}) {
      // nearX and farX are distances from the centre line, not world positions; side mirrors them
      // to the left or right.
      float x = kRoadX + side * rnd(r, nearX, farX);
      // Origins keep 1 m away from both ends of the segment, though a wide prop can still reach
      // over the seam.
      place({x, kGround, rnd(r, -kHalf + 1.0f, kHalf - 1.0f)});
    }
}

// ---- the five looks ----

void countryside(MeshBatch& b, Rng& r) {
  const Ground g{lit("Asphalt", {0.2f, 0.2f, 0.22f}), lit("Road Paint", {0.92f, 0.9f, 0.82f}),
                        textured("Meadow", {1, 1, 1}, Texture2D::noise(64, 64, 11, {0.26f, 0.45f, 0.18f}, {0.36f, 0.55f, 0.22f}, 6),
                                 {10, 10}),
                        lit("Gravel", {0.42f, 0.38f, 0.32f})};
  const auto bark = lit("Bark", {0.36f, 0.24f, 0.14f}), leaves = lit("Leaves", {0.2f, 0.42f, 0.16f}),
                    leaves2 = lit("Autumn Leaves", {0.55f, 0.5f, 0.15f}), fence = lit("Fence", {0.9f, 0.88f, 0.82f}),
                    wall = lit("Farm Wall", {0.78f, 0.7f, 0.58f}), roof = lit("Farm Roof", {0.55f, 0.16f, 0.12f}),
                    hay = lit("Hay", {0.85f, 0.72f, 0.35f});
  lay(b, g);
  // Posts stand at z = -30, -26 and so on to 26. Each rail is centred 2 m past its post and 4 m
  // long, so the last one ends at 30, where the next segment's first post stands.
  for (float side : {-1.0f, 1.0f})
    for (float z = -kHalf; z < kHalf; z += 4.0f) {
      b.post({kRoadX + side * 7.5f, kGround, z}, 1.1f, 0.15f, fence);
      b.box({kRoadX + side * 7.5f, kGround + 0.8f, z + 2.0f}, {0.08f, 0.12f, 4.0f}, fence);
    }
  scatter(r, 7, 10.0f, 45.0f, [&](Vector3 at) {
    float h = rnd(r, 2.0f, 3.5f), crown = rnd(r, 2.5f, 4.2f);
    b.post(at, h, 0.45f, bark);
    // The crown dips into the trunk so that no gap shows: with h = 3 and crown = 4 its centre is
    // at 4.4 and its height 3.6, so it starts at 2.6, below the trunk's top.
    b.ball(at + Vector3{0, h + crown * 0.35f, 0}, {crown, crown * 0.9f, crown}, rnd(r, 0, 1) < 0.75f ? leaves : leaves2);
  });
  // A cylinder turned on its side, 1.2 m across and centred 0.6 m up, so that it rests on the
  // ground.
  scatter(r, 2, 12.0f, 30.0f, [&](Vector3 at) { b.add(PrimitiveType::Cylinder, at + Vector3{0, 0.6f, 0}, {1.2f, 0.6f, 1.2f}, hay, Quaternion::euler(90, 0, 0)); });
  if (rnd(r, 0, 1) < 0.7f) {
    Vector3 at{kRoadX + (rnd(r, 0, 1) < 0.5f ? -22.0f : 22.0f), kGround, rnd(r, -15.0f, 15.0f)};
    b.box(at + Vector3{0, 2.0f, 0}, {7.0f, 4.0f, 9.0f}, wall);
    // Two slabs tilted by opposite angles form the gable. Each rises about 1.4 m from its centre
    // to its inner edge, so they cross near the middle at about 6.2 m, with the lower edges just
    // below the 4 m wall top.
    b.box(at + Vector3{-1.6f, 4.8f, 0}, {4.6f, 0.3f, 9.6f}, roof, Quaternion::euler(0, 0, 38));
    b.box(at + Vector3{1.6f, 4.8f, 0}, {4.6f, 0.3f, 9.6f}, roof, Quaternion::euler(0, 0, -38));
  }
}

void desert(MeshBatch& b, Rng& r) {
  const Ground g{lit("Dust Road", {0.5f, 0.42f, 0.32f}), lit("Faded Paint", {0.85f, 0.78f, 0.6f}),
                        textured("Sand", {1, 1, 1}, Texture2D::noise(64, 64, 23, {0.82f, 0.66f, 0.4f}, {0.92f, 0.78f, 0.5f}, 5),
                                 {8, 8}),
                        lit("Hard Pan", {0.7f, 0.55f, 0.36f})};
  const auto cactus = lit("Cactus", {0.24f, 0.45f, 0.22f}), rock = lit("Red Rock", {0.62f, 0.3f, 0.18f}),
                    pole = lit("Pole", {0.3f, 0.22f, 0.15f}), bone = lit("Bleached Bone", {0.92f, 0.9f, 0.82f});
  lay(b, g);
  for (float side : {-1.0f, 1.0f})
    for (float z = -kHalf + 5.0f; z < kHalf; z += 15.0f) {
      b.post({kRoadX + side * 9.0f, kGround, z}, 7.0f, 0.3f, pole);
      b.box({kRoadX + side * 9.0f, kGround + 6.5f, z}, {2.2f, 0.2f, 0.2f}, pole);
    }
  scatter(r, 6, 9.0f, 45.0f, [&](Vector3 at) {
    float h = rnd(r, 2.0f, 4.5f);
    // The capsule primitive is 2 units tall at scale 1, hence half the height both as scale and as
    // centre: h = 4 gives scale 2 and centre 2, standing from 0 to 4.
    b.add(PrimitiveType::Capsule, at + Vector3{0, h * 0.5f, 0}, {0.6f, h * 0.5f, 0.6f}, cactus);
    for (float arm : {-1.0f, 1.0f}) {
      // Three arms in ten are left out, judged separately per side, so a cactus may have two, one
      // or none.
      if (rnd(r, 0, 1) < 0.3f) continue;
      float y = rnd(r, 0.35f, 0.7f) * h;
      // The elbow: a short piece laid sideways that starts inside the trunk and reaches 0.9 m out,
      // where the upright piece below takes over and climbs 1.1 m from the same y.
      b.add(PrimitiveType::Capsule, at + Vector3{arm * 0.55f, y, 0}, {0.35f, 0.35f, 0.35f}, cactus, Quaternion::euler(0, 0, 90));
      b.add(PrimitiveType::Capsule, at + Vector3{arm * 0.85f, y + 0.55f, 0}, {0.35f, 0.55f, 0.35f}, cactus);
    }
  });
  scatter(r, 5, 8.0f, 50.0f, [&](Vector3 at) {
    float s = rnd(r, 1.0f, 4.0f);
    // Centred at ground level, so the lower half is buried and a rock of size s shows s / 2 above
    // the ground.
    b.ball(at, {s * rnd(r, 1.0f, 1.8f), s, s * rnd(r, 1.0f, 1.6f)}, rock);
  });
  // Half of the builds get five ribs at one spot beside the road, their tilt going from 60 to -40
  // degrees in steps of 25.
  if (rnd(r, 0, 1) < 0.5f)
    for (int i = 0; i < 5; ++i)
      b.add(PrimitiveType::Capsule, {kRoadX + 14.0f, kGround + 0.8f + 0.2f * static_cast<float>(i % 2), rnd(r, -8.0f, 8.0f)},
            {0.15f, 0.9f, 0.15f}, bone, Quaternion::euler(0, 0, 60.0f - 25.0f * static_cast<float>(i)));
}

void snowfield(MeshBatch& b, Rng& r) {
  const Ground g{lit("Icy Road", {0.46f, 0.5f, 0.56f}), lit("Snow Paint", {0.95f, 0.8f, 0.2f}),
                        textured("Snow", {1, 1, 1}, Texture2D::noise(64, 64, 37, {0.86f, 0.9f, 0.96f}, {0.97f, 0.98f, 1.0f}, 6),
                                 {8, 8}),
                        lit("Slush", {0.7f, 0.74f, 0.8f})};
  const auto pine = lit("Pine", {0.1f, 0.28f, 0.2f}), snowcap = lit("Snow Cap", {0.95f, 0.97f, 1.0f}),
                    trunk = lit("Pine Bark", {0.3f, 0.2f, 0.14f}), red = lit("Marker Red", {0.85f, 0.12f, 0.1f}),
                    ice = lit("Ice Rock", {0.62f, 0.7f, 0.8f});
  lay(b, g);
  for (float side : {-1.0f, 1.0f}) {
    for (float z = -kHalf + 2.5f; z < kHalf; z += 10.0f) b.post({kRoadX + side * 6.8f, kGround, z}, 1.6f, 0.12f, red);
    // Mounds stand 6 m apart and are 5 to 7 m long, so neighbours sometimes merge and sometimes
    // leave a gap of up to 1 m, which makes the bank uneven.
    for (float z = -kHalf + 3.0f; z < kHalf; z += 6.0f)
      b.ball({kRoadX + side * 7.8f, kGround, z}, {2.0f, 1.2f, rnd(r, 5.0f, 7.0f)}, snowcap);
  }
  scatter(r, 8, 10.0f, 48.0f, [&](Vector3 at) {
    float h = rnd(r, 4.0f, 8.0f);
    b.post(at, h * 0.3f, 0.4f, trunk);
    // Three tiers shrink as they climb. For h = 6 they are 3.3, 2.46 and 1.62 m wide at heights
    // 2.1, 3.42 and 4.74. A tier is 0.3 h tall but only 0.22 h above the last, so they overlap,
    // and the lowest hides the trunk's top.
    for (int k = 0; k < 3; ++k) {
      float f = static_cast<float>(k);
      float w = h * (0.55f - 0.14f * f);
      Vector3 c = at + Vector3{0, h * (0.35f + 0.22f * f), 0};
      b.ball(c, {w, h * 0.3f, w}, pine);
      b.ball(c + Vector3{0, h * 0.1f, 0}, {w * 0.6f, h * 0.12f, w * 0.6f}, snowcap);
    }
  });
  scatter(r, 3, 12.0f, 50.0f, [&](Vector3 at) {
    float s = rnd(r, 1.5f, 4.0f);
    b.ball(at, {s, s * 0.7f, s * 1.2f}, ice);
  });
}

void wasteland(MeshBatch& b, Rng& r) {
  const Ground g{lit("Basalt Road", {0.1f, 0.09f, 0.09f}), glow("Ember Paint", {0.9f, 0.35f, 0.08f}),
                        textured("Ash", {1, 1, 1}, Texture2D::noise(64, 64, 51, {0.14f, 0.12f, 0.12f}, {0.28f, 0.22f, 0.2f}, 4),
                                 {9, 9}),
                        lit("Cinders", {0.22f, 0.14f, 0.12f})};
  const auto lava = glow("Lava", {1.0f, 0.42f, 0.08f}), obsidian = lit("Obsidian", {0.07f, 0.06f, 0.08f}),
                    deadwood = lit("Dead Wood", {0.12f, 0.1f, 0.09f}), ember = glow("Embers", {1.0f, 0.75f, 0.2f});
  lay(b, g);
  scatter(r, 3, 9.0f, 40.0f, [&](Vector3 at) {
    float len = rnd(r, 4.0f, 12.0f);
    // The top lies level with kGround, 1 cm above the verge, so the lava shows as a flat pool
    // without flickering against the ash.
    b.box(at + Vector3{0, -0.03f, 0}, {rnd(r, 1.0f, 3.0f), 0.06f, len}, lava, Quaternion::euler(0, rnd(r, -40.0f, 40.0f), 0));
  });
  scatter(r, 6, 8.0f, 48.0f, [&](Vector3 at) {
    float h = rnd(r, 1.5f, 6.0f);
    // Centred at 0.4 h rather than 0.5 h, which sinks the foot into the ground so that the random
    // lean does not lift it clear.
    b.add(PrimitiveType::Capsule, at + Vector3{0, h * 0.4f, 0}, {h * 0.35f, h * 0.5f, h * 0.3f}, obsidian,
          Quaternion::euler(rnd(r, -15.0f, 15.0f), rnd(r, 0.0f, 180.0f), rnd(r, -15.0f, 15.0f)));
    if (rnd(r, 0, 1) < 0.3f) b.ball(at + Vector3{0, 0.2f, 0}, {0.8f, 0.4f, 0.8f}, ember);
  });
  scatter(r, 3, 10.0f, 35.0f, [&](Vector3 at) {
    float h = rnd(r, 3.0f, 5.0f);
    b.post(at, h, 0.35f, deadwood);
    b.add(PrimitiveType::Capsule, at + Vector3{0.6f, h * 0.75f, 0}, {0.18f, 0.8f, 0.18f}, deadwood, Quaternion::euler(0, 0, -50));
    b.add(PrimitiveType::Capsule, at + Vector3{-0.5f, h * 0.6f, 0.2f}, {0.15f, 0.6f, 0.15f}, deadwood, Quaternion::euler(20, 0, 45));
  });
}

void nightCity(MeshBatch& b, Rng& r) {
  const Ground g{lit("Night Asphalt", {0.13f, 0.13f, 0.15f}), lit("Night Paint", {0.95f, 0.95f, 0.9f}),
                        lit("Concrete", {0.3f, 0.3f, 0.32f}), lit("Kerb", {0.5f, 0.5f, 0.52f})};
  // Unlit, so the bright squares look like lit windows whatever the night's light.
  const auto windows = textured("Windows", {1, 1, 1},
                                       Texture2D::checker(8, 8, 2, {0.08f, 0.08f, 0.1f}, {0.95f, 0.8f, 0.45f}), {3, 6}, shaders::kUnlit);
  const auto tower = lit("Tower", {0.2f, 0.21f, 0.25f}), lamp = lit("Lamp Post", {0.25f, 0.25f, 0.28f}),
                    bulb = glow("Lamp", {1.0f, 0.9f, 0.6f}), neon = glow("Neon", {0.2f, 0.9f, 1.0f}),
                    rubble = lit("Rubble", {0.35f, 0.33f, 0.3f});
  lay(b, g);
  for (float side : {-1.0f, 1.0f}) {
    for (float z = -kHalf + 5.0f; z < kHalf; z += 20.0f) {
      b.post({kRoadX + side * 7.0f, kGround, z}, 6.0f, 0.2f, lamp);
      // The arm reaches from the post at 7.0 m in to 5.4 m from the centre line, and the bulb
      // hangs under its inner end.
      b.box({kRoadX + side * 6.2f, kGround + 6.0f, z}, {1.6f, 0.15f, 0.3f}, lamp);
      b.ball({kRoadX + side * 5.5f, kGround + 5.85f, z}, {0.5f, 0.3f, 0.5f}, bulb);
    }
    for (float z = -kHalf + 6.0f; z < kHalf; z += 12.0f) {
      // Half the width is added to the offset, so the wall facing the road stays 14 to 17 m from
      // the centre line whatever the width. Depths of at most 11 m against a step of 12 keep
      // neighbours apart.
      float w = rnd(r, 8.0f, 11.0f), h = rnd(r, 10.0f, 32.0f), x = kRoadX + side * (14.0f + w * 0.5f + rnd(r, 0.0f, 3.0f));
      b.box({x, kGround + h * 0.5f, z}, {w, h, rnd(r, 8.0f, 11.0f)}, rnd(r, 0, 1) < 0.6f ? windows : tower);
      // Subtracting side moves the sign towards the road, its back touching the wall. Its top
      // stays under 8.4 m, below the lowest building's 10 m.
      if (rnd(r, 0, 1) < 0.3f) b.box({x - side * (w * 0.5f + 0.1f), kGround + rnd(r, 4.0f, 8.0f), z}, {0.2f, 0.8f, 5.0f}, neon);
    }
  }
  scatter(r, 3, 7.0f, 12.0f, [&](Vector3 at) { b.ball(at, {rnd(r, 1.0f, 2.5f), rnd(r, 0.5f, 1.2f), rnd(r, 1.0f, 2.5f)}, rubble); });
}

// ---- distant scenery, standing still while the road scrolls ----

void hills(MeshBatch& b, Rng& r) {
  const auto near = lit("Hills", {0.28f, 0.42f, 0.22f}), far = lit("Far Hills", {0.34f, 0.46f, 0.36f});
  // Scenery uses the road node's frame, where ground is y = 0 and not kGround. The rows reach much
  // further to +z, the way the player faces. Centres sink by 0.2 s, leaving low domes: s = 80
  // shows about 8 m of a near hill and 20 m of a far one.
  for (float side : {-1.0f, 1.0f})
    for (float z = -120.0f; z < 320.0f; z += 45.0f) {
      float s = rnd(r, 50.0f, 90.0f);
      b.ball({kRoadX + side * rnd(r, 90.0f, 130.0f), -s * 0.2f, z}, {s * 1.6f, s * 0.6f, s}, near);
      b.ball({kRoadX + side * rnd(r, 160.0f, 220.0f), -s * 0.2f, z + 20.0f}, {s * 2.0f, s * 0.9f, s * 1.3f}, far);
    }
}

void mesas(MeshBatch& b, Rng& r) {
  const auto cliff = lit("Mesa", {0.7f, 0.36f, 0.2f}), top = lit("Mesa Top", {0.8f, 0.55f, 0.32f});
  for (float side : {-1.0f, 1.0f})
    for (float z = -100.0f; z < 320.0f; z += 55.0f) {
      float w = rnd(r, 25.0f, 55.0f), h = rnd(r, 18.0f, 40.0f);
      Vector3 at{kRoadX + side * rnd(r, 90.0f, 170.0f), h * 0.5f, z};
      b.box(at, {w, h, rnd(r, 20.0f, 45.0f)}, cliff, Quaternion::euler(0, rnd(r, -20.0f, 20.0f), 0));
      // Raised by half the cliff's height plus half its own 1 m thickness, so the slab sits on the
      // top.
      b.box(at + Vector3{0, h * 0.5f + 0.5f, 0}, {w * 1.05f, 1.0f, 22.0f}, top);
    }
}

void peaks(MeshBatch& b, Rng& r) {
  const auto rock = lit("Mountain", {0.45f, 0.48f, 0.55f}), snow = lit("Peak Snow", {0.95f, 0.96f, 1.0f});
  for (float side : {-1.0f, 1.0f})
    for (float z = -100.0f; z < 320.0f; z += 50.0f) {
      float h = rnd(r, 50.0f, 100.0f), w = rnd(r, 50.0f, 80.0f);
      Vector3 at{kRoadX + side * rnd(r, 100.0f, 180.0f), 0, z};
      // Centred at y = 0 with a height of 2 h, so the upper half stands h above the ground.
      b.ball(at, {w, h * 2.0f, w * 0.9f}, rock);
      b.ball(at + Vector3{0, h * 0.72f, 0}, {w * 0.45f, h * 0.55f, w * 0.4f}, snow);
    }
}

void volcanoes(MeshBatch& b, Rng& r) {
  const auto cone = lit("Volcano", {0.16f, 0.12f, 0.12f}), crater = glow("Crater Glow", {1.0f, 0.35f, 0.05f});
  for (float side : {-1.0f, 1.0f})
    for (float z = -80.0f; z < 320.0f; z += 80.0f) {
      float h = rnd(r, 45.0f, 80.0f), w = rnd(r, 70.0f, 110.0f);
      Vector3 at{kRoadX + side * rnd(r, 110.0f, 190.0f), 0, z};
      b.ball(at, {w, h * 2.0f, w}, cone);
      b.ball(at + Vector3{0, h * 0.97f, 0}, {w * 0.22f, 4.0f, w * 0.22f}, crater);
    }
}

// ---- skies and the light that goes with them, by level ----

struct Look {
  const char* sky;
  Color top, horizon, ground;
  Color sun;
  float sunIntensity;
  Color ambient;
};
// Indexed by level from 0; the first entry also serves levels out of range. Its length must match
// the 6 in levelLook.
const Look kLooks[6] = {
    {"Sky Clear Day", {0.22f, 0.45f, 0.85f}, {0.68f, 0.8f, 0.93f}, {0.34f, 0.4f, 0.3f}, {1.0f, 0.96f, 0.88f}, 1.1f, {0.42f, 0.45f, 0.5f}},
    {"Sky Desert Haze", {0.5f, 0.55f, 0.72f}, {0.98f, 0.8f, 0.55f}, {0.75f, 0.6f, 0.4f}, {1.0f, 0.88f, 0.7f}, 1.25f, {0.5f, 0.45f, 0.4f}},
    {"Sky Snow Overcast", {0.58f, 0.62f, 0.7f}, {0.86f, 0.88f, 0.92f}, {0.8f, 0.82f, 0.86f}, {0.85f, 0.88f, 0.95f}, 0.8f, {0.55f, 0.58f, 0.64f}},
    {"Sky Ash Storm", {0.18f, 0.04f, 0.04f}, {0.78f, 0.28f, 0.1f}, {0.15f, 0.08f, 0.06f}, {1.0f, 0.5f, 0.3f}, 0.9f, {0.35f, 0.2f, 0.18f}},
    {"Sky Sunset", {0.16f, 0.12f, 0.42f}, {1.0f, 0.52f, 0.28f}, {0.3f, 0.2f, 0.22f}, {1.0f, 0.62f, 0.38f}, 1.0f, {0.42f, 0.34f, 0.4f}},
    {"Sky Night", {0.01f, 0.02f, 0.07f}, {0.1f, 0.13f, 0.26f}, {0.04f, 0.04f, 0.06f}, {0.45f, 0.55f, 0.9f}, 0.45f, {0.22f, 0.24f, 0.34f}},
};

// The property names have to match those the sky shader reads. The horizon colour also becomes the
// fog colour through levelLook, so far scenery fades into the sky.
std::shared_ptr<Material> skyMaterial(const Look& l) {
  auto m = std::make_shared<Material>(shaders::kSkybox);
  m->name = l.sky;
  m->setColor("_TopColor", l.top);
  m->setColor("_HorizonColor", l.horizon);
  m->setColor("_GroundColor", l.ground);
  return m;
}

using Builder = void (*)(MeshBatch&, Rng&);

// A look's props come from a fixed seed, so every load of the scene would make the same meshes
// and materials again (a few milliseconds a load); they are made once a process instead and
// shared by every load, as nothing changes them once placed (a renderer that wants its own
// material gets a copy).
const MeshBatch& batchOf(const std::string& name, Builder build, unsigned seed) {
  // Keyed by name alone: for a name already made, build and seed are ignored, so two looks must
  // not share one. Map entries keep their address as others are added, which keeps the returned
  // reference valid.
  static std::map<std::string, MeshBatch> made;
  auto [it, fresh] = made.try_emplace(name);
  if (fresh) {
    // A fresh generator per batch, so one look's draws cannot change another's.
    Rng r(seed);
    build(it->second, r);
    it->second.finish();
  }
  return it->second;
}

// Three segments of one look, parked out of sight until the track takes them.
std::vector<Ref<Node>> segmentSet(World& w, Node* road, const char* name, Builder build, unsigned seed, float parkZ) {
  std::vector<Ref<Node>> set;
  for (int i = 1; i <= 3; ++i) {
    Node* seg = w.createNode(std::string(name) + "_0" + std::to_string(i), road);
    // Parked segments keep their 60 m spacing: Level1 waits at z = 60, 120 and 180. The callers'
    // 400 m between sets keeps one set clear of the next.
    seg->transform().setPosition({kParkedX, -1.0f, parkZ + RoadMgr::kSegmentLength * static_cast<float>(i)});
    // Gives each segment its own layout: seed 1 yields 32 to 34, seed 2 yields 63 to 65. The
    // numbered node name is the cache key, so changing the naming must keep names distinct.
    batchOf(seg->name, build, seed * 31u + static_cast<unsigned>(i)).place(w, seg, seg->name);
    set.push_back(seg);
  }
  return set;
}

Node* scenery(World& w, Node* road, const char* name, Builder build, unsigned seed) {
  Node* n = w.createNode(name, road);
  batchOf(name, build, seed).place(w, n, name);
  // Starts hidden, so the four sceneries do not stand in the same place together.
  n->setActive(false);
  return n;
}

}  // namespace

// The haze is the sky's own horizon colour; buildStage uses it for the fog and passes it to the
// camera rig.
LevelLook levelLook(int level) {
  const Look& l = kLooks[level >= 0 && level < 6 ? level : 0];
  return {l.horizon, l.sun, l.sunIntensity, l.ambient};
}

RoadMgr* buildTrack(World& w) {
  Node* road = w.createNode("Road");
  auto* mgr = road->add<RoadMgr>();
  mgr->Level1 = segmentSet(w, road, "Level1", countryside, 1, 0.0f);
  mgr->Level2 = segmentSet(w, road, "Level2", desert, 2, 400.0f);
  mgr->level3 = segmentSet(w, road, "level3", snowfield, 3, 800.0f);
  mgr->level4 = segmentSet(w, road, "level4", wasteland, 4, 1200.0f);
  // The scene's own three: the night city, which a level without a set of its own keeps.
  std::vector<Ref<Node>> city = segmentSet(w, road, "City", nightCity, 5, 1600.0f);
  mgr->T01 = city[0];
  mgr->T02 = city[1];
  mgr->T03 = city[2];
  mgr->Level1_T = scenery(w, road, "Level1_T", hills, 11);
  mgr->Level2_T = scenery(w, road, "Level2_T", mesas, 12);
  mgr->Level3_T = scenery(w, road, "Level3_T", peaks, 13);
  mgr->Level4_T = scenery(w, road, "Level4_T", volcanoes, 14);
  // Pushed in kLooks order, so Skybox[i] belongs with levelLook(i). Unlike the batches, these
  // materials are made anew on each load.
  for (const Look& l : kLooks) mgr->Skybox.push_back(skyMaterial(l));
  return mgr;
}

}  // namespace content
