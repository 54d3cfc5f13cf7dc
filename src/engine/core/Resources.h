#pragma once
// Resources loaded by name: template object trees and plain assets, built by registered builders
// the first time they are asked for and kept for the rest of the run.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Node;
class World;
struct TypeInfo;

// A shared resource. Settings assets describe their fields like components do (BR_COMPONENT
// in the class, BR_DESCRIBE in its .cpp), so the console reaches them as asset:NAME.
class Asset {
 public:
  virtual ~Asset() = default;
  std::string name;
  static const TypeInfo& staticType();
  virtual const TypeInfo& typeInfo() const { return staticType(); }
};

class Resources {
 public:
  // The builder makes a root node under World::createTemplate and fills it.
  static void registerTemplate(std::string name, std::function<Node*(World&)> build);
  static void registerAsset(std::string name, std::function<std::shared_ptr<Asset>()> build);
  // The registered names, sorted.
  static std::vector<std::string> templateNames();
  static std::vector<std::string> assetNames();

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
