#pragma once
// Resources loaded by name: template object trees and plain assets, built by registered builders
// the first time they are asked for and kept for the rest of the run.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Object.h"

namespace engine {

class Node;
class World;

class Asset {
 public:
  virtual ~Asset() = default;
  std::string name;
};

class Resources {
 public:
  // The builder makes a root node under World::createTemplate and fills it.
  static void registerTemplate(std::string name, std::function<Node*(World&)> build);
  static void registerAsset(std::string name, std::function<std::shared_ptr<Asset>()> build);

  explicit Resources(World& world) : world_(world) {}
  // nullptr when nothing of that name is registered.
  Node* loadTemplate(const std::string& name);
  std::shared_ptr<Asset> loadAsset(const std::string& name);
  template <class T>
  std::shared_ptr<T> load(const std::string& name) {
    return std::dynamic_pointer_cast<T>(loadAsset(name));
  }

 private:
  World& world_;
  std::unordered_map<std::string, Ref<Node>> templates_;
  std::unordered_map<std::string, std::shared_ptr<Asset>> assets_;
};

}  // namespace engine
