/*
 * Boils a world's state down to one 64-bit hash and a readable summary. The clock, the node tree,
 * the stored keys and the registered game parts go into a single running hash, in that order.
 * Recordings keep the resulting hex text, so changing what is hashed, or its order, makes existing
 * recordings report a difference.
 */
#include "engine/replay/StateDigest.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "engine/core/Component.h"
#include "engine/core/Hash.h"
#include "engine/core/Node.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"

namespace engine {

namespace {

// A function-local static is built on first use, so parts can be added during static
// initialisation. The map's sorting gives the name order.
std::map<std::string, StateDigest::Part>& parts() {
  static std::map<std::string, StateDigest::Part> m;
  return m;
}

struct Hasher : Fnv1a {
  void vec(const Vector3& v) {
    value(v.x);
    value(v.y);
    value(v.z);
  }
};

// Depth first, parent before children. The child count keeps shapes apart: A holding B and C gives
// counts 2, 0, 0, while A holding B holding C gives 1, 1, 0.
void hashTree(Hasher& h, const Node& n, int& count) {
  ++count;
  h.text(n.name);
  h.value(n.activeSelf());
  h.value(n.layer);
  const Transform& t = n.transform();
  h.vec(t.localPosition());
  h.value(t.localRotation().x);
  h.value(t.localRotation().y);
  h.value(t.localRotation().z);
  h.value(t.localRotation().w);
  h.vec(t.localScale());
  h.value(n.components().size());
  for (const auto& c : n.components()) {
    // Only a component's type and enabled flag count; its inner values need a part of their own.
    h.text(c->typeInfo().name);
    h.value(c->enabled());
  }
  h.value(n.children().size());
  for (const Node* ch : n.children()) hashTree(h, *ch, count);
}

}  // namespace

// Zero-padded to 16 digits, so 255 gives 00000000000000ff. Hashes are compared as text, so the
// format must stay fixed.
std::string Digest::hex(std::uint64_t h) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string Digest::line() const { return "digest: " + summary + " hash " + hex(hash); }

// A second part with the same name replaces the first.
void StateDigest::addPart(std::string name, Part part) { parts()[std::move(name)] = std::move(part); }

Digest StateDigest::of(World& world) {
  // The hash reads every placement: poses put off until the scene is looked at are made first.
  world.settle();
  Hasher h;
  const Time& time = world.time();
  h.value(time.frameCount);
  h.value(time.time);
  h.value(time.fixedTime);
  h.value(time.timeScale);
  int objects = 0;
  for (const Node* r : world.orderedRoots()) hashTree(h, *r, objects);

  KeyValueStore& store = world.store();
  // keys() lists in key order, so the order of writes does not matter. Hashing the kind tells an
  // int 1 from a string "1".
  for (const std::string& key : store.keys()) {
    h.text(key);
    KeyValueStore::Kind kind = store.kind(key);
    h.value(kind);
    switch (kind) {
      case KeyValueStore::Kind::Int: h.value(store.getInt(key)); break;
      case KeyValueStore::Kind::Float: h.value(store.getFloat(key)); break;
      case KeyValueStore::Kind::String: h.text(store.getString(key)); break;
      case KeyValueStore::Kind::None: break;
    }
  }

  char head[96];
  // Time is rounded here but hashed in full, so two summaries can read alike while the hashes
  // differ.
  std::snprintf(head, sizeof head, "frame %lld time %.3f objects %d", time.frameCount, time.time, objects);
  Digest d;
  d.frame = time.frameCount;
  d.summary = head;
  for (auto& [name, part] : parts()) {
    std::string text = part ? part(world) : std::string();
    h.text(text);
    if (!text.empty()) d.summary += " " + text;
  }
  d.hash = h.h;
  return d;
}

}  // namespace engine
