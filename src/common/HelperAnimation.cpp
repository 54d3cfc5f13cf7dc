// The animation side of the helpers: the clip override table by name.
#include "common/Helper.h"
#include "engine/anim/AnimClip.h"
#include "engine/anim/AnimController.h"

namespace Brantwell::QFX::Scripts {

namespace {
// An empty base clip never matches, so a pair without one is skipped even when the name searched
// for is empty.
bool named(const Helper::AnimationClipOverrides::ClipRef& clip, std::string_view name) {
  return clip && clip->name == name;
}
}  // namespace

bool Helper::HasParameter(std::string_view paramName, const engine::AnimController* animator) {
  if (!animator) return false;
  for (int i = 0, n = animator->parameterCount(); i < n; ++i) {
    const engine::ParamDef* p = animator->parameter(i);
    if (p && p->name == paramName) return true;
  }
  return false;
}

// Walks the pairs in order and stops at the first match. Null therefore has two meanings: no base
// clip has this name, or its pair holds no replacement yet.
Helper::AnimationClipOverrides::ClipRef Helper::AnimationClipOverrides::get(std::string_view name) const {
  for (const auto& pair : *this)
    if (named(pair.first, name)) return pair.second;
  return nullptr;
}

// Stops at the first match, as get does, so a later pair with the same base name keeps its
// replacement.
bool Helper::AnimationClipOverrides::set(std::string_view name, ClipRef clip) {
  for (auto& pair : *this)
    if (named(pair.first, name)) {
      pair.second = std::move(clip);
      return true;
    }
  return false;
}

}  // namespace Brantwell::QFX::Scripts
