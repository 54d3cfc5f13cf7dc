/*
 * Builds templates and assets by name on first request and keeps the results in each Resources
 * object, while the builder tables are static and shared by all of them. A load looks at the kept
 * results first, then runs the registered builder.
 */
#include "engine/core/Resources.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Made on the first call, so builders can register during static initialisation in whatever order
// the files run. The map's order is what sorts the listed names.
std::map<std::string, std::function<Node*(World&)>>& templateBuilders() {
  static std::map<std::string, std::function<Node*(World&)>> m;
  return m;
}
std::map<std::string, std::function<std::shared_ptr<Asset>()>>& assetBuilders() {
  static std::map<std::string, std::function<std::shared_ptr<Asset>()>> m;
  return m;
}
}  // namespace

void Resources::registerTemplate(std::string name, std::function<Node*(World&)> build) {
  templateBuilders()[std::move(name)] = std::move(build);
}

void Resources::registerAsset(std::string name, std::function<std::shared_ptr<Asset>()> build) {
  assetBuilders()[std::move(name)] = std::move(build);
}

std::vector<std::string> Resources::templateNames() {
  std::vector<std::string> out;
  for (auto& [name, b] : templateBuilders()) out.push_back(name);
  return out;
}

std::vector<std::string> Resources::assetNames() {
  std::vector<std::string> out;
  for (auto& [name, b] : assetBuilders()) out.push_back(name);
  return out;
}

const TypeInfo& Asset::staticType() { return assetRootType(); }

const TypeInfo& assetRootType() {
  static const TypeInfo& t =
      describeByHand<Asset>("Asset", TypeKind::Asset, true, [](auto& d) { d.field("name", &Asset::name); });
  return t;
}

Node* Resources::loadTemplate(const std::string& name) {
  auto it = templates_.find(name);
  // The Ref reads as null once its node is deleted, and the template is then built afresh.
  if (it != templates_.end() && it->second) return it->second.get();
  auto b = templateBuilders().find(name);
  if (b == templateBuilders().end()) return nullptr;
  Node* n;
  {
    World::BuildScope scope(world_);
    n = b->second(world_);
  }
  if (n && !n->isTemplate()) {
    Log::warning("Resource " + name + " was not built as a template.");
  }
  templates_[name] = n;
  return n;
}

std::shared_ptr<Asset> Resources::loadAsset(const std::string& name) {
  auto it = assets_.find(name);
  if (it != assets_.end()) return it->second;
  auto b = assetBuilders().find(name);
  if (b == assetBuilders().end()) return nullptr;
  auto a = b->second();
  if (a) a->name = name;
  // A null result is kept too, so a failed asset builder is not run again, unlike a template
  // builder.
  assets_[name] = a;
  return a;
}

}  // namespace engine
