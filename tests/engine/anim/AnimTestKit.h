#pragma once
// Small rigs, clips and recording components for the animation tests.
#include <string>
#include <vector>

#include "engine/anim/AnimController.h"
#include "engine/anim/Animation.h"
#include "support/TestWorld.h"

namespace animtest {

using namespace engine;

// A clip turning one bone about the up axis from 0 to degrees over its length.
ClipRef turnClip(const std::string& name, float length, bool loop, const std::string& bone, float degrees);
// A clip holding one bone at a fixed turn about the up axis.
ClipRef holdClip(const std::string& name, float length, bool loop, const std::string& bone, float degrees);
// Yaw of a node's local rotation in (-180, 180].
float localYaw(const Node& n);

// Records the animation events it receives.
class EventRecorder : public Component {
  BR_COMPONENT(EventRecorder)
 public:
  std::vector<std::string> calls;
  std::vector<double> times;
  bool hideOnSay = false;  // Say deactivates the object
  void Hit();
  void Count(int n);
  void Volume(float v);
  void Say(std::string s);
};

// Takes root motion and adds up what it was handed.
class MotionTaker : public Component {
  BR_COMPONENT(MotionTaker)
 public:
  Vector3 moved;
  float turned = 0.0f;
  int calls = 0;
  bool wantsRootMotion() const override { return true; }
  void onRootMotion() override;
};

// A root "Actor" with a controller and a chain Bone -> Tip below it.
struct Actor {
  Node* root = nullptr;
  Node* bone = nullptr;
  Node* tip = nullptr;
  AnimController* anim = nullptr;
};
Actor makeActor(World& w, GraphRef graph, const std::string& name = "Actor");

// A small humanoid: hips, spine, chest, neck, head, both arms and both legs, in a standing pose
// with the arms down. Limb bones are 0.3 m (arms) and 0.45 m (legs) long.
Node* makeHumanoid(World& w, const std::string& name = "Human");

}  // namespace animtest
