#pragma once
// An off-mesh link: a way between two points the mesh does not join (a jump down, a gap, a
// ladder), with its own area and cost. Agents take it when it shortens their path.
#include "engine/core/Component.h"
#include "engine/nav/NavTypes.h"

namespace engine {

class NavLink : public Component {
  BR_COMPONENT(NavLink)
 public:
  // End points in the node's space. Each must lie on (or within a step of) a mesh; a link
  // joins tiles that touch, so keep it shorter than a tile.
  Vector3 start;
  Vector3 end{0, 0, 2};
  bool bidirectional = true;
  int area = navarea::kJump;
  bool activated = true;
  int agentTypeID = 0;

  Vector3 worldStart() const { return transform().transformPoint(start); }
  Vector3 worldEnd() const { return transform().transformPoint(end); }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  struct Runtime {
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }
    bool registered = false;
    unsigned id = 0;
    // As last put into the meshes.
    Vector3 builtStart, builtEnd;
    bool builtBidirectional = true, builtActivated = true;
    int builtArea = -1;
    bool warnedLong = false;
  };
  Runtime& runtime() { return rt_; }

 private:
  Runtime rt_;
};

}  // namespace engine
