/*
 * Keeps one replacement slot per clip of the base graph, index for index with the graph's clip
 * list. A slot resolves to its replacement or, when that is null, to the base clip itself. Both
 * setters raise the version only when a slot really changes, so applying back an unedited list
 * makes no controller rebuild.
 */
#include "engine/anim/AnimOverrides.h"

namespace engine {

AnimOverrides::AnimOverrides(GraphRef base) : base_(std::move(base)) {
  if (base_) replacements_.resize(base_->clips().size());
}

void AnimOverrides::getOverrides(std::vector<ClipPair>& out) const {
  out.clear();
  if (!base_) return;
  const auto& clips = base_->clips();
  out.reserve(clips.size());
  for (size_t i = 0; i < clips.size(); ++i) out.emplace_back(clips[i], replacements_[i]);
}

void AnimOverrides::applyOverrides(const std::vector<ClipPair>& pairs) {
  if (!base_) return;
  bool changed = false;
  for (const auto& [from, to] : pairs) {
    int i = from ? base_->clipIndex(from.get()) : -1;
    if (i < 0) continue;
    auto& slot = replacements_[static_cast<size_t>(i)];
    if (slot != to) {
      slot = to;
      changed = true;
    }
  }
  // One bump covers the whole batch, however many slots it changed.
  if (changed) ++version_;
}

ClipRef AnimOverrides::replacement(std::string_view name) const {
  if (!base_) return nullptr;
  const auto& clips = base_->clips();
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i]->name == name) return replacements_[i];
  return nullptr;
}

void AnimOverrides::setReplacement(std::string_view name, ClipRef clip) {
  if (!base_) return;
  const auto& clips = base_->clips();
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i]->name == name) {
      if (replacements_[i] != clip) {
        replacements_[i] = std::move(clip);
        ++version_;
      }
      return;
    }
}

const ClipRef& AnimOverrides::resolve(int i) const {
  // Needs a non-null base and a valid slot index; neither is checked here.
  const auto& r = replacements_[static_cast<size_t>(i)];
  return r ? r : base_->clips()[static_cast<size_t>(i)];
}

}  // namespace engine
