/*
 * Evaluates piecewise cubic curves and converts them to and from text. The interval search in
 * evaluate relies on keys being ordered by time, which the constructor and addKey see to; code
 * that edits the public key list directly has to keep that order itself. Parsing builds its result
 * through the sorting constructor, so keys may be written in any order.
 */
#include "engine/render/Curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

Curve::Curve(std::vector<Keyframe> k) : keys(std::move(k)) {
  // Keys that share a time stay in the order given, and evaluate takes the last of them as the
  // start of the next segment.
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void Curve::addKey(float time, float value) {
  auto it = std::lower_bound(keys.begin(), keys.end(), time, [](const Keyframe& k, float t) { return k.time < t; });
  if (it != keys.end() && it->time == time) {
    // The key's slopes stay as they were, whereas a newly inserted key is flat.
    it->value = value;
    return;
  }
  keys.insert(it, {time, value});
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
  // Two equal times would divide by zero, so the slope falls back to flat.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

float Curve::evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  // These two exits also guarantee that the search below lands strictly between the first and last
  // key, so both it and it - 1 are valid.
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  float span = b.time - a.time;
  if (span <= 0) return b.value;
  // An infinite slope in the weighted sum would give infinity or NaN, so the segment steps
  // instead.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  float s = (t - a.time) / span;
  float s2 = s * s, s3 = s2 * s;
  // Slopes are per unit of time, hence the factor span below. For linear(0, 0, 2, 4) at t = 1 the
  // slope is 2, s is 0.5 and the weights are 0.5, 0.125, 0.5, -0.125, giving 0 + 0.5 + 2 - 0.5 =
  // 2.
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

std::string FieldTraits<Curve>::format(const Curve& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.keys.size(); ++i) {
    const Keyframe& k = v.keys[i];
    if (i) s += ", ";
    s += "(" + formatFloat(k.time) + ", " + formatFloat(k.value);
    if (k.inTangent != 0 || k.outTangent != 0) s += ", " + formatFloat(k.inTangent) + ", " + formatFloat(k.outTangent);
    s += ")";
  }
  return s + "]";
}

namespace {
// The numbers of a piece of text separated by spaces or commas; false on anything else.
bool numbers(std::string_view text, std::vector<float>& out) {
  std::string s(text);
  for (char& c : s)
    if (c == '[' || c == ']' || c == ',') c = ' ';
  const char* p = s.c_str();
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    char* end = nullptr;
    float f = std::strtof(p, &end);
    // No progress means the text here is not a number.
    if (end == p) return false;
    out.push_back(f);
    p = end;
  }
  return true;
}
}  // namespace

// v is assigned at the very end, so a failed parse leaves it untouched. Blank text or "[]"
// succeeds with an empty curve.
bool FieldTraits<Curve>::parse(Curve& v, std::string_view text) {
  std::vector<Keyframe> k;
  if (text.find('(') == std::string_view::npos) {
    std::vector<float> nums;
    if (!numbers(text, nums) || nums.size() % 2 != 0) return false;
    for (size_t i = 0; i < nums.size(); i += 2) k.push_back({nums[i], nums[i + 1]});
  } else {
    // One key per parenthesised group: time and value, optionally the two slopes.
    while (true) {
      size_t open = text.find('(');
      if (open == std::string_view::npos) break;
      std::vector<float> before;
      // Between groups just brackets, commas and blanks may stand; a stray number there rejects
      // the text.
      if (!numbers(text.substr(0, open), before) || !before.empty()) return false;
      size_t close = text.find(')', open);
      if (close == std::string_view::npos) return false;
      std::vector<float> nums;
      if (!numbers(text.substr(open + 1, close - open - 1), nums)) return false;
      if (nums.size() == 2)
        k.push_back({nums[0], nums[1]});
      else if (nums.size() == 4)
        k.push_back({nums[0], nums[1], nums[2], nums[3]});
      else
        return false;
      text.remove_prefix(close + 1);
    }
    std::vector<float> rest;
    if (!numbers(text, rest) || !rest.empty()) return false;
  }
  v = Curve(std::move(k));
  return true;
}

}  // namespace engine
