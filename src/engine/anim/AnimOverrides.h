#pragma once
// A runtime override table over a graph: the same states and parameters, with some of the graph's
// clips replaced. Owners read the table as (base clip, replacement) pairs, change entries and
// apply the list back; controllers playing the table pick the change up on their next update.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/anim/AnimGraph.h"

namespace engine {

// (base clip, replacement clip or null for "no replacement")
using ClipPair = std::pair<ClipRef, ClipRef>;

class AnimOverrides {
 public:
  explicit AnimOverrides(GraphRef base);

  const GraphRef& base() const { return base_; }
  // One slot per distinct clip of the base graph.
  int overridesCount() const { return static_cast<int>(replacements_.size()); }
  // Fills out with every slot in the base graph's clip order (cleared first).
  void getOverrides(std::vector<ClipPair>& out) const;
  // Sets the replacement of every pair whose base clip is one of the base graph's; pairs naming
  // other clips are ignored.
  void applyOverrides(const std::vector<ClipPair>& pairs);
  // The replacement of one slot by its base clip's name; null when none or no such slot.
  ClipRef replacement(std::string_view baseClipName) const;
  void setReplacement(std::string_view baseClipName, ClipRef clip);

  // The clip that plays for the base graph's clip slot i.
  const ClipRef& resolve(int clipIndex) const;
  // Bumped on every change; controllers compare it to rebuild their bindings.
  std::uint32_t version() const { return version_; }

 private:
  GraphRef base_;
  std::vector<ClipRef> replacements_;
  std::uint32_t version_ = 1;
};

using OverridesRef = std::shared_ptr<AnimOverrides>;

}  // namespace engine
