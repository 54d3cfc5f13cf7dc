/*
 * Builds what the animation tests run on: clips that yaw a single bone, node trees with a
 * controller, and components that log what the controller calls on them. Clips address bones by
 * node name, so a clip keyed on "Bone" or "Tip" drives the nodes that makeActor creates under
 * those names. A test puts a clip in a graph, hands the graph to makeActor, advances the world and
 * compares localYaw or the recorded strings with expected values.
 */
#include "AnimTestKit.h"

namespace animtest {

BR_DESCRIBE(EventRecorder) {
  d.method("Hit", &EventRecorder::Hit);
  d.method("Count", &EventRecorder::Count);
  d.method("Volume", &EventRecorder::Volume);
  d.method("Say", &EventRecorder::Say);
}
void EventRecorder::Hit() {
  calls.push_back("Hit");
  times.push_back(world().time().time);
}
void EventRecorder::Count(int n) { calls.push_back("Count " + std::to_string(n)); }
void EventRecorder::Volume(float v) { calls.push_back("Volume " + formatFloat(v)); }
void EventRecorder::Say(std::string s) {
  calls.push_back("Say " + s);
  // The call is recorded before the node goes inactive, so the event that hides the object still
  // shows up in calls.
  if (hideOnSay) node().setActive(false);
}

BR_DESCRIBE(MotionTaker) {}
void MotionTaker::onRootMotion() {
  auto* a = node().get<AnimController>();
  moved += a->deltaPosition();
  float deg;
  Vector3 axis;
  a->deltaRotation().toAngleAxis(deg, axis);
  // A turn the other way can come back as a positive angle about the downward axis, so the sign of
  // axis.y decides: 10 degrees about (0, -1, 0) adds -10.
  turned += axis.y >= 0 ? deg : -deg;
  ++calls;
}

ClipRef turnClip(const std::string& name, float length, bool loop, const std::string& bone, float degrees) {
  auto c = std::make_shared<AnimClip>(name, length, loop);
  const int keys = 16;
  // Both ends get a key, so a 360 degree turn has 22.5 degrees between keys; with end keys alone
  // it would start and end on the same orientation and not move.
  for (int i = 0; i <= keys; ++i) {
    float f = static_cast<float>(i) / keys;
    c->addRotationKey(bone, f * length, Quaternion::angleAxis(degrees * f, Vector3::up()));
  }
  return c;
}

ClipRef holdClip(const std::string& name, float length, bool loop, const std::string& bone, float degrees) {
  auto c = std::make_shared<AnimClip>(name, length, loop);
  c->addRotationKey(bone, 0.0f, Quaternion::angleAxis(degrees, Vector3::up()));
  c->addRotationKey(bone, length, Quaternion::angleAxis(degrees, Vector3::up()));
  return c;
}

float localYaw(const Node& n) {
  float y = n.transform().localEulerAngles().y;
  return y > 180.0f ? y - 360.0f : y;
}

Actor makeActor(World& w, GraphRef graph, const std::string& name) {
  Actor a;
  a.root = w.createNode(name);
  a.bone = w.createNode("Bone", a.root);
  a.tip = w.createNode("Tip", a.bone);
  a.tip->transform().setLocalPosition({0, 0, 1});
  a.anim = a.root->add<AnimController>();
  a.anim->setGraph(std::move(graph));
  return a;
}

Node* makeHumanoid(World& w, const std::string& name) {
  Node* root = w.createNode(name);
  auto bone = [&](Bone b, Node* parent, Vector3 local) {
    // The node takes its name from boneName, which is what mapRigByName relies on to find the rig.
    Node* n = w.createNode(std::string(boneName(b)), parent);
    n->transform().setLocalPosition(local);
    return n;
  };
  Node* hips = bone(Bone::Hips, root, {0, 1.0f, 0});
  Node* spine = bone(Bone::Spine, hips, {0, 0.1f, 0});
  Node* chest = bone(Bone::Chest, spine, {0, 0.15f, 0});
  Node* neck = bone(Bone::Neck, chest, {0, 0.25f, 0});
  bone(Bone::Head, neck, {0, 0.1f, 0});
  for (int side = 0; side < 2; ++side) {
    float x = side == 0 ? -1.0f : 1.0f;
    Node* ua = bone(side == 0 ? Bone::LeftUpperArm : Bone::RightUpperArm, chest, {0.2f * x, 0.2f, 0});
    Node* fa = bone(side == 0 ? Bone::LeftForearm : Bone::RightForearm, ua, {0, -0.3f, 0});
    bone(side == 0 ? Bone::LeftHand : Bone::RightHand, fa, {0, -0.3f, 0});
    Node* ul = bone(side == 0 ? Bone::LeftUpperLeg : Bone::RightUpperLeg, hips, {0.1f * x, -0.05f, 0});
    Node* ll = bone(side == 0 ? Bone::LeftLowerLeg : Bone::RightLowerLeg, ul, {0, -0.45f, 0});
    bone(side == 0 ? Bone::LeftFoot : Bone::RightFoot, ll, {0, -0.45f, 0});
  }
  return root;
}

}  // namespace animtest
