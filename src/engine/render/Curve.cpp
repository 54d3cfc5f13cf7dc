#include "engine/render/Curve.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

Curve::Curve(std::vector<Keyframe> k) : keys(std::move(k)) {
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void Curve::addKey(float time, float value) {
  auto it = std::lower_bound(keys.begin(), keys.end(), time, [](const Keyframe& k, float t) { return k.time < t; });
  if (it != keys.end() && it->time == time) {
    it->value = value;
    return;
  }
  keys.insert(it, {time, value});
}

float Curve::evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  float span = b.time - a.time;
  return span > 0 ? mathf::lerpUnclamped(a.value, b.value, (t - a.time) / span) : b.value;
}

std::string FieldTraits<Curve>::format(const Curve& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.keys.size(); ++i) {
    if (i) s += ", ";
    s += "(" + formatFloat(v.keys[i].time) + ", " + formatFloat(v.keys[i].value) + ")";
  }
  return s + "]";
}

bool FieldTraits<Curve>::parse(Curve& v, std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '[' || c == ']' || c == '(' || c == ')' || c == ',') c = ' ';
  std::vector<float> nums;
  const char* p = s.c_str();
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    char* end = nullptr;
    float f = std::strtof(p, &end);
    if (end == p) return false;
    nums.push_back(f);
    p = end;
  }
  if (nums.size() % 2 != 0) return false;
  std::vector<Keyframe> k;
  for (size_t i = 0; i < nums.size(); i += 2) k.push_back({nums[i], nums[i + 1]});
  v = Curve(std::move(k));
  return true;
}

}  // namespace engine
