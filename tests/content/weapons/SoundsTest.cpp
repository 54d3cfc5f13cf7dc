// The synthesised sounds: each one short, audible, free of clipping and clicks, not shrill, and
// unlike the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "content/sounds/Sounds.h"
#include "content/weapons/WeaponModels.h"
#include "engine/audio/AudioClip.h"

using content::ClipRef;

namespace {

// The name labels failures and also decides which clips count as takes of one sound, so its last
// character matters to the comparison of pairs.
struct Named {
  std::string name;
  ClipRef clip;
};

std::vector<Named> everySound() {
  std::vector<Named> all;
  for (const char* w : content::kWeaponNames) {
    all.push_back({std::string(w) + " shot", content::weaponShotSound(w)});
    all.push_back({std::string(w) + " reload", content::weaponReloadSound(w)});
  }
  all.push_back({"empty click", content::emptyClickSound()});
  all.push_back({"drop", content::weaponDropSound()});
  all.push_back({"pick up", content::weaponPickUpSound()});
  // The order must match the values of HitSurface, because the index is cast straight to it.
  const char* hits[] = {"flesh", "metal", "road", "ground"};
  for (int i = 0; i < 4; ++i) all.push_back({std::string("hit ") + hits[i], content::hitSound(static_cast<content::HitSurface>(i))});
  all.push_back({"explosion", content::explosionSound()});
  all.push_back({"bounce", content::grenadeBounceSound()});
  all.push_back({"hurt", content::hurtSound()});
  int i = 0;
  // Takes differ only in their final digit: "damage 1" and "damage 2" both shorten to "damage "
  // when the last character is cut. A tenth take would shorten to "damage 1" and be judged as a
  // different sound.
  for (auto& c : content::damageSounds()) all.push_back({"damage " + std::to_string(++i), c});
  i = 0;
  for (auto& c : content::shellDropSounds()) all.push_back({"shell " + std::to_string(++i), c});
  i = 0;
  for (auto& c : content::footstepSounds(content::StepSurface::Road)) all.push_back({"road step " + std::to_string(++i), c});
  i = 0;
  for (auto& c : content::footstepSounds(content::StepSurface::Grass)) all.push_back({"grass step " + std::to_string(++i), c});
  return all;
}

// Power per frequency band, averaged over 2048-sample frames.
std::vector<double> spectrum(const engine::AudioClip& clip, int& rate) {
  // Must be a power of two for the radix-2 transform, and must agree with the 2048 written into
  // binHz.
  constexpr size_t kN = 2048;
  rate = clip.sampleRate();
  // Half the bins are enough, because the spectrum of real samples mirrors itself in the upper
  // half.
  std::vector<double> power(kN / 2, 0.0);
  const auto& s = clip.samples();
  // Frames advance by half their size, so samples the window weakens near one frame's edge are
  // near the middle of a neighbour. Powers are summed without dividing by the number of frames, so
  // callers compare shares of a total, not absolute values.
  for (size_t start = 0; start < s.size(); start += kN / 2) {
    std::vector<std::complex<double>> a(kN);
    for (size_t i = 0; i < kN; ++i) {
      double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kN);
      // Past the end of the clip the frame is filled with zeros, so a clip shorter than 2048
      // samples still yields a full frame.
      a[i] = start + i < s.size() ? s[start + i] * hann : 0.0;
    }
    // Iterative radix-2 FFT.
    for (size_t i = 1, j = 0; i < kN; ++i) {
      // Steps j through the bit-reversed values of i by carrying from the top bit down: i = 1, 2,
      // 3 gives j = 1024, 512, 1536. Swapping only when i < j keeps a pair from being swapped
      // back.
      size_t bit = kN >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins neighbouring transforms of len / 2 points into one of len points, so 2048
    // points take 11 passes. The input must already be in bit-reversed order.
    for (size_t len = 2; len <= kN; len <<= 1) {
      std::complex<double> wl = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
      for (size_t i = 0; i < kN; i += len) {
        std::complex<double> wk = 1;
        for (size_t k = 0; k < len / 2; ++k, wk *= wl) {
          // Both values are copied out first, because the two results overwrite them in place.
          auto u = a[i + k], v = a[i + k + len / 2] * wk;
          a[i + k] = u + v;
          a[i + k + len / 2] = u - v;
        }
      }
    }
    for (size_t k = 0; k < kN / 2; ++k) power[k] += std::norm(a[k]);
  }
  return power;
}

double binHz(size_t k, int rate) { return static_cast<double>(k) * rate / 2048.0; }

// A coarse fingerprint: the share of power in 12 bands from 40 Hz to 10 kHz, and the length.
std::vector<double> fingerprint(const engine::AudioClip& clip) {
  int rate = 0;
  auto p = spectrum(clip, rate);
  std::vector<double> bands(12, 0.0);
  double total = 0;
  for (size_t k = 1; k < p.size(); ++k) {
    double hz = binHz(k, rate);
    if (hz < 40 || hz > 10000) continue;
    // Bands are equal in ratio, each reaching about 1.58 times higher than the last. 200 Hz gives
    // 3.5 and lands in band 3. Exactly 10 kHz gives 12, which the clamp below puts into band 11.
    auto band = static_cast<size_t>(std::log(hz / 40.0) / std::log(10000.0 / 40.0) * 12.0);
    bands[std::min<size_t>(band, 11)] += p[k];
    total += p[k];
  }
  // Using shares makes loudness irrelevant, and a silent clip gives zeros instead of a division by
  // zero.
  for (double& b : bands) b = total > 0 ? b / total : 0;
  // On this scale, doubling the length moves the print by about 0.10, so a length ratio of about
  // 1.5 alone passes the 0.06 limit for different sounds. The floor of 0.01 s keeps the logarithm
  // finite for an empty clip.
  bands.push_back(std::log(std::max(clip.length(), 0.01f)) * 0.15);
  return bands;
}

double distance(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(d);
}

TEST(Sounds, EverySoundIsShortAudibleAndClean) {
  for (const Named& n : everySound()) {
    SCOPED_TRACE(n.name);
    ASSERT_NE(n.clip, nullptr);
    const auto& s = n.clip->samples();
    EXPECT_GT(n.clip->length(), 0.04f);
    EXPECT_LT(n.clip->length(), 2.5f);
    float peak = 0;
    double energy = 0;
    int flat = 0, longestFlat = 0;
    for (float v : s) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
      energy += static_cast<double>(v) * v;
      // Counts the current run of samples at or near full scale and restarts at zero on any
      // quieter one. Since the longest run must be 0, a single such sample fails.
      flat = std::fabs(v) >= 0.99f ? flat + 1 : 0;
      longestFlat = std::max(longestFlat, flat);
    }
    const double rms = std::sqrt(energy / static_cast<double>(s.size()));
    EXPECT_GT(peak, 0.3f) << "audible";
    EXPECT_LE(peak, 0.95f) << "headroom";
    EXPECT_EQ(longestFlat, 0) << "clipped";
    EXPECT_GT(rms, 0.01) << "more than a blip";
    // No click at either end.
    EXPECT_LT(std::fabs(s.front()), 0.01f);
    EXPECT_LT(std::fabs(s.back()), 0.01f);
    // Not shrill: little of the power above 6 kHz.
    int rate = 0;
    auto p = spectrum(*n.clip, rate);
    double high = 0, all = 0;
    // Bin 0 is skipped because it holds the constant offset, which is not heard and would dilute
    // the share.
    for (size_t k = 1; k < p.size(); ++k) {
      all += p[k];
      if (binHz(k, rate) > 6000) high += p[k];
    }
    EXPECT_LT(high / all, 0.15) << "too much hiss";
  }
}

TEST(Sounds, NoTwoSoundsAreAlike) {
  auto all = everySound();
  std::vector<std::vector<double>> prints;
  // Prints are made once per clip, since the transforms cost far more than comparing pairs.
  for (auto& n : all) prints.push_back(fingerprint(*n.clip));
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      // Catches one clip handed out under two names, while the distance below catches separate
      // clips that sound nearly the same.
      EXPECT_NE(all[i].clip, all[j].clip) << all[i].name << " and " << all[j].name;
      // Takes of one sound (footsteps, grunts, shells) may be near; different sounds may not.
      bool takes = all[i].name.substr(0, all[i].name.size() - 1) == all[j].name.substr(0, all[j].name.size() - 1);
      double d = distance(prints[i], prints[j]);
      EXPECT_GT(d, takes ? 0.02 : 0.06) << all[i].name << " and " << all[j].name;
    }
}

TEST(Sounds, ClipsAreMadeOnceAndShared) {
  // Compares pointers, so an equal clip synthesised a second time would fail.
  EXPECT_EQ(content::weaponShotSound("SMG"), content::weaponShotSound("SMG"));
  EXPECT_EQ(content::footstepSounds(content::StepSurface::Road)[1], content::footstepSounds(content::StepSurface::Road)[1]);
  EXPECT_EQ(content::weaponShotSound("Flamethrower"), nullptr);
  EXPECT_EQ(content::weaponReloadSound("Flamethrower"), nullptr);
}

TEST(Sounds, HeavierGunsSoundLowerAndLonger) {
  // The share of power below 300 Hz rather than its amount, so a louder shot does not pass for a
  // lower one.
  auto lowShare = [](const ClipRef& c) {
    int rate = 0;
    auto p = spectrum(*c, rate);
    double low = 0, all = 0;
    for (size_t k = 1; k < p.size(); ++k) {
      all += p[k];
      if (binHz(k, rate) < 300) low += p[k];
    }
    return low / all;
  };
  auto pistol = content::weaponShotSound("Pistol"), shotgun = content::weaponShotSound("Shotgun");
  EXPECT_GT(lowShare(shotgun), lowShare(pistol));
  EXPECT_GT(shotgun->length(), pistol->length());
  EXPECT_GT(content::explosionSound()->length(), shotgun->length());
}

}  // namespace
