// Weapon and impact sounds: gunshots from a cracking noise burst, a body thump and a tail;
// mechanical clicks for reloads; struck surfaces; the explosion.
#include <functional>
#include <map>
#include <string>

#include "content/sounds/Sounds.h"
#include "content/sounds/Synth.h"
#include "engine/audio/AudioClip.h"

namespace content {

using namespace synth;

namespace {

// Looks up a clip by key and, on a miss, runs make at once and keeps the result for the life of
// the program. Keys must differ between sounds, hence prefixes such as "shot:" and "reload:" for
// the same weapon. A null result still counts as a miss, so an unknown weapon runs make again on
// each request.
ClipRef cached(const std::string& key, const std::function<ClipRef()>& make) {
  static std::map<std::string, ClipRef> cache;
  auto& c = cache[key];
  if (!c) c = make();
  return c;
}

// ---- gunshots ----
struct Shot {
  float length;       // seconds
  float crackFreq;    // centre of the muzzle crack
  float crackDecay;   // per second
  float bodyFreq;     // the thump under it
  float bodyDecay;
  float bodyGain;
  float tailCutoff;   // the low rumble after it
  float tailDecay;
  float tailGain;
  float echoDelay;    // 0: no room echo
  float drive;
  std::uint32_t seed;
};

// Mixes three layers of equal length: a band-passed crack, a falling sine with low noise, and
// noise under a closing low-pass. Each gets its own envelope before mixing, so they die away at
// different rates. The seed offsets 7 and 13 give each layer different noise; with the table's
// seeds ten apart, Pistol uses 11, 18 and 24 and SMG 21, 28 and 34.
Samples gunshot(const Shot& r) {
  Samples crack = noise(r.length, r.seed);
  bandpass(crack, r.crackFreq, 0.9f);
  lowpass(crack, 5000.0f);
  decayEnvelope(crack, 0.0008f, r.crackDecay);

  // The pitch drops as it sounds: a bodyFreq of 150 runs from 330 down to 150 Hz.
  Samples body = sine(r.length, r.bodyFreq * 2.2f, r.bodyFreq);
  Samples bodyNoise = noise(r.length, r.seed + 7);
  lowpass(bodyNoise, r.bodyFreq * 4.0f);
  mixInto(body, bodyNoise, 1.5f);
  decayEnvelope(body, 0.002f, r.bodyDecay);

  Samples tail = noise(r.length, r.seed + 13);
  lowpassSweep(tail, r.tailCutoff * 2.0f, r.tailCutoff * 0.5f);
  decayEnvelope(tail, 0.004f, r.tailDecay);

  Samples out = crack;
  mixInto(out, body, r.bodyGain);
  mixInto(out, tail, r.tailGain);
  // Brings each recipe to the same level first, so drive acts alike whatever the layer gains add
  // up to.
  normalize(out, 1.0f);
  // Lengthens the buffer by three delays: 0.11 s turns a 0.6 s shot into 0.93 s. Running before
  // saturate lets overlaps that rise above 1 be rounded off too.
  if (r.echoDelay > 0) echo(out, r.echoDelay, 0.3f, 3);
  saturate(out, r.drive);
  return out;
}

// ---- mechanical parts ----
// A hard little knock: a resonant noise grain and a short ring.
void clack(Samples& dst, float at, float freq, float gain, std::uint32_t seed, float ringFreq = 0.0f) {
  Samples n = noise(0.08f, seed);
  bandpass(n, freq, 2.5f);
  decayEnvelope(n, 0.0005f, 70.0f);
  if (ringFreq > 0) {
    Samples ring = sine(0.08f, ringFreq, ringFreq * 0.98f);
    decayEnvelope(ring, 0.0005f, 55.0f);
    mixInto(n, ring, 0.08f);
  }
  mixInto(dst, n, gain, at);
}

// Metal sliding on metal: noise through a gliding band.
void slide(Samples& dst, float at, float seconds, float f0, float f1, float gain, std::uint32_t seed) {
  Samples n = noise(seconds, seed);
  bandpassSweep(n, f0, f1, 3.0f);
  // The three shares add up to the whole length, so the slide reaches silence just as its noise
  // ends.
  holdEnvelope(n, seconds * 0.2f, seconds * 0.5f, seconds * 0.3f);
  mixInto(dst, n, gain, at);
}

// One event in a mechanism recipe. For a Slide, freq is the starting band, freq2 the final one and
// length the duration; ring is read only for a Clack.
struct Step {
  enum Kind { Clack, Slide } kind;
  float at, freq, gain, length = 0, freq2 = 0, ring = 0;
};

// Adds each step at its own time, so steps may overlap. Each takes the next seed: base 100 with
// four steps uses 101 to 104, and bases ten apart leave room for ten steps. Reordering steps
// therefore changes their noise. length is a minimum, since a step running past the end grows the
// buffer.
Samples mechanism(float length, std::initializer_list<Step> steps, std::uint32_t seed) {
  Samples out = silence(length);
  std::uint32_t s = seed;
  for (const Step& st : steps) {
    if (st.kind == Step::Clack) clack(out, st.at, st.freq, st.gain, ++s, st.ring);
    else slide(out, st.at, st.length, st.freq, st.freq2, st.gain, ++s);
  }
  return out;
}

// Step is filled by position here and in rack, so a change to its field order must be made in
// both; the two zeros are length and freq2.
Step knock(float at, float freq, float gain, float ring = 0) { return {Step::Clack, at, freq, gain, 0, 0, ring}; }
Step rack(float at, float seconds, float f0, float f1, float gain) { return {Step::Slide, at, f0, gain, seconds, f1}; }

// Matches the name exactly and returns null when nothing fits. The braced numbers follow the field
// order of Shot. The last argument of finish sets the clip's peak, so the balance between weapons
// is kept there, from 0.5 for HandGrenade to 0.86.
ClipRef makeShot(std::string_view weapon) {
  std::string name = std::string(weapon) + " Shot";
  //                  len   crackF  crackD bodyF bodyD bodyG tailC  tailD tailG  echo  drive seed
  if (weapon == "Pistol") return finish(gunshot({0.35f, 2200, 45, 150, 30, 0.9f, 900, 12, 0.35f, 0, 1.6f, 11}), name, 0.8f);
  if (weapon == "SMG") return finish(gunshot({0.22f, 2800, 60, 180, 40, 0.7f, 1100, 18, 0.25f, 0, 1.4f, 21}), name, 0.72f);
  if (weapon == "AssaultRifle")
    return finish(gunshot({0.42f, 1800, 40, 110, 24, 1.1f, 800, 9, 0.45f, 0, 1.8f, 31}), name, 0.82f);
  if (weapon == "Shotgun") return finish(gunshot({0.7f, 1200, 30, 70, 14, 1.6f, 500, 5.5f, 0.7f, 0, 2.2f, 41}), name, 0.86f);
  if (weapon == "SniperRifle")
    return finish(gunshot({0.6f, 2000, 38, 90, 16, 1.3f, 700, 4.5f, 0.55f, 0.11f, 2.0f, 51}), name, 0.86f);
  if (weapon == "RocketLauncher") {
    // A dull thump, then the motor's rushing roar sweeping up and away.
    Samples out = gunshot({0.3f, 700, 30, 60, 18, 1.8f, 300, 8, 0.4f, 0, 1.5f, 61});
    Samples roar = noise(0.9f, 62);
    bandpassSweep(roar, 500.0f, 1800.0f, 1.2f);
    lowpass(roar, 3000.0f);
    holdEnvelope(roar, 0.08f, 0.35f, 0.45f);
    // The roar starts 0.02 s in and lasts 0.9 s, growing out from 0.3 to 0.92 s. It is added after
    // gunshot has saturated the thump, so it is not flattened with it.
    mixInto(out, roar, 0.9f, 0.02f);
    return finish(out, name, 0.82f);
  }
  if (weapon == "HandGrenade") {
    // The throw: a whoosh of air rising and falling.
    Samples air = noise(0.4f, 71);
    bandpassSweep(air, 400.0f, 1400.0f, 2.0f);
    // The three times add up to the 0.4 s of noise, so the whoosh ends in silence.
    holdEnvelope(air, 0.15f, 0.05f, 0.2f);
    return finish(air, name, 0.5f);
  }
  return nullptr;
}

// Step times are starts in seconds. finish scales the whole mix, so step gains matter only
// relative to one another. In the Pistol recipe the rack runs from 0.8 to 0.92 s and the last
// knock lands at 0.93 s, just after the slide stops.
ClipRef makeReload(std::string_view weapon) {
  std::string name = std::string(weapon) + " Reload";
  // Each: magazine out, a pause, magazine in, then the slide or bolt.
  if (weapon == "Pistol")
    return finish(mechanism(1.1f, {knock(0.05f, 1900, 0.8f), knock(0.55f, 1500, 1.0f), rack(0.8f, 0.12f, 1400, 2600, 0.5f),
                                   knock(0.93f, 2300, 0.9f, 3100)},
                            100),
                  name, 0.6f);
  // Each knock lasts 0.08 s, so those at 0.6 and 0.66 s overlap and run together as a double
  // click.
  if (weapon == "SMG")
    return finish(mechanism(1.25f, {knock(0.05f, 1700, 0.8f), knock(0.6f, 1300, 1.0f), knock(0.66f, 2100, 0.6f),
                                    rack(0.9f, 0.1f, 1600, 2800, 0.5f), knock(1.0f, 2500, 0.9f, 3300)},
                            110),
                  name, 0.6f);
  if (weapon == "AssaultRifle")
    return finish(mechanism(1.5f, {knock(0.06f, 1400, 0.9f), rack(0.1f, 0.15f, 900, 600, 0.3f), knock(0.7f, 1100, 1.0f),
                                   knock(0.76f, 1800, 0.7f), rack(1.05f, 0.16f, 1100, 2200, 0.6f), knock(1.22f, 1900, 1.0f, 2700)},
                            120),
                  name, 0.62f);
  // Each rack ends where the next knock starts: 1.0 + 0.14 = 1.14 s and 1.25 + 0.12 = 1.37 s.
  // Moving one means moving the other.
  if (weapon == "Shotgun")
    // Shells pushed in one by one, then the pump: back and forward.
    return finish(mechanism(1.6f, {knock(0.1f, 900, 0.7f), knock(0.38f, 950, 0.7f), knock(0.66f, 880, 0.7f),
                                   rack(1.0f, 0.14f, 700, 1400, 0.7f), knock(1.14f, 1200, 1.0f),
                                   rack(1.25f, 0.12f, 1400, 800, 0.6f), knock(1.37f, 1000, 1.0f)},
                            130),
                  name, 0.62f);
  if (weapon == "SniperRifle")
    // The bolt: up, back, forward, down.
    return finish(mechanism(1.7f, {knock(0.08f, 1500, 0.8f), knock(0.6f, 1200, 1.0f), knock(1.0f, 2000, 0.8f, 2900),
                                   rack(1.06f, 0.14f, 1800, 900, 0.6f), rack(1.28f, 0.14f, 900, 1900, 0.6f),
                                   knock(1.44f, 1700, 1.0f), knock(1.52f, 2400, 0.7f, 3400)},
                            140),
                  name, 0.62f);
  if (weapon == "RocketLauncher")
    // A rocket slid into the tube and locked with a heavy clunk.
    return finish(mechanism(1.6f, {rack(0.2f, 0.6f, 300, 700, 0.6f), knock(0.85f, 450, 1.0f, 160), knock(1.2f, 1300, 0.7f)}, 150),
                  name, 0.65f);
  if (weapon == "HandGrenade") {
    // The pin pulled: a small metallic ring.
    Samples out = mechanism(0.7f, {knock(0.05f, 2400, 0.6f), knock(0.25f, 3000, 0.4f)}, 160);
    Samples ring = sine(0.45f, 3150.0f, 3100.0f);
    decayEnvelope(ring, 0.001f, 11.0f);
    // Starts with the second knock at 0.25 s and lasts 0.45 s, which fills the clip exactly to its
    // 0.7 s end.
    mixInto(out, ring, 0.25f, 0.25f);
    return finish(out, name, 0.5f);
  }
  return nullptr;
}

// ---- impacts ----
ClipRef makeHit(HitSurface surface) {
  // Every enumerator has a case that returns, so the null below is left for values outside the
  // enum.
  switch (surface) {
    case HitSurface::Flesh: {
      Samples thud = noise(0.22f, 201);
      lowpass(thud, 650.0f);
      decayEnvelope(thud, 0.002f, 24.0f);
      Samples low = sine(0.22f, 120.0f, 60.0f);
      decayEnvelope(low, 0.002f, 20.0f);
      mixInto(thud, low, 0.6f);
      return finish(thud, "Hit Flesh", 0.7f);
    }
    case HitSurface::Metal: {
      // Inharmonic partials ring like a struck plate.
      Samples out = noise(0.5f, 211);
      bandpass(out, 3000.0f, 1.5f);
      decayEnvelope(out, 0.0005f, 90.0f);
      // Frequency in Hz, gain, decay per second. The ratios to 1240 are about 2.39, 3.31 and 4.30,
      // not whole numbers, and the higher partials are quieter and die sooner.
      const float partials[][3] = {{1240, 1.0f, 11}, {2960, 0.55f, 15}, {4110, 0.3f, 20}, {5330, 0.15f, 26}};
      for (const auto& p : partials) {
        Samples tone = sine(0.5f, p[0], p[0] * 0.995f);
        decayEnvelope(tone, 0.001f, p[2]);
        mixInto(out, tone, p[1] * 0.25f);
      }
      return finish(out, "Hit Metal", 0.6f);
    }
    case HitSurface::Road: {
      Samples chip = noise(0.16f, 221);
      bandpass(chip, 1800.0f, 1.2f);
      decayEnvelope(chip, 0.0005f, 38.0f);
      Samples knockLow = noise(0.16f, 222);
      lowpass(knockLow, 380.0f);
      decayEnvelope(knockLow, 0.001f, 30.0f);
      mixInto(chip, knockLow, 1.2f);
      // Grit: a few small grains falling after the hit.
      for (int i = 0; i < 4; ++i) clack(chip, 0.03f + 0.025f * static_cast<float>(i), 2600.0f + 300.0f * static_cast<float>(i), 0.18f, 223 + static_cast<std::uint32_t>(i));
      // The last grain starts at 0.105 s and lasts 0.08 s, so chip has grown from 0.16 to about
      // 0.185 s by now.
      return finish(chip, "Hit Road", 0.65f);
    }
    case HitSurface::Ground: {
      Samples dirt = noise(0.2f, 231);
      lowpass(dirt, 900.0f);
      decayEnvelope(dirt, 0.002f, 22.0f);
      Samples spray = noise(0.2f, 232);
      bandpass(spray, 1500.0f, 0.8f);
      holdEnvelope(spray, 0.02f, 0.04f, 0.12f);
      mixInto(dirt, spray, 0.25f, 0.01f);
      return finish(dirt, "Hit Ground", 0.6f);
    }
  }
  return nullptr;
}

}  // namespace

ClipRef weaponShotSound(std::string_view weapon) {
  // make runs before cached returns, so capturing the view by reference is enough.
  return cached("shot:" + std::string(weapon), [&] { return makeShot(weapon); });
}

ClipRef weaponReloadSound(std::string_view weapon) {
  return cached("reload:" + std::string(weapon), [&] { return makeReload(weapon); });
}

ClipRef emptyClickSound() {
  return cached("empty", [] {
    Samples out = silence(0.12f);
    clack(out, 0.005f, 2600.0f, 1.0f, 301);
    clack(out, 0.022f, 1500.0f, 0.5f, 302);
    return finish(out, "Empty Click", 0.45f);
  });
}

ClipRef weaponDropSound() {
  return cached("drop", [] {
    Samples out = mechanism(0.5f, {knock(0.01f, 500, 1.0f, 180), knock(0.12f, 900, 0.5f), knock(0.2f, 1300, 0.3f)}, 310);
    // Seed 315 stays clear of 311 to 313, which the three knocks above use.
    Samples thud = noise(0.3f, 315);
    lowpass(thud, 300.0f);
    decayEnvelope(thud, 0.002f, 18.0f);
    mixInto(out, thud, 1.0f);
    return finish(out, "Weapon Drop", 0.6f);
  });
}

ClipRef weaponPickUpSound() {
  return cached("pickup", [] {
    return finish(mechanism(0.4f, {rack(0.0f, 0.12f, 800, 1600, 0.5f), knock(0.13f, 1700, 1.0f), knock(0.2f, 2400, 0.5f, 3000)}, 320),
                  "Weapon Pick Up", 0.55f);
  });
}

ClipRef hitSound(HitSurface surface) {
  return cached("hit:" + std::to_string(static_cast<int>(surface)), [&] { return makeHit(surface); });
}

ClipRef explosionSound() {
  return cached("explosion", [] {
    const float len = 2.2f;
    // The crack of the blast front.
    Samples crack = noise(0.3f, 401);
    bandpass(crack, 1300.0f, 0.8f);
    decayEnvelope(crack, 0.0005f, 30.0f);
    // The boom: noise closing down from a roar to a rumble.
    Samples boom = noise(len, 402);
    lowpassSweep(boom, 1400.0f, 110.0f, 0.9f);
    decayEnvelope(boom, 0.004f, 2.6f);
    Samples sub = sine(len, 55.0f, 30.0f);
    decayEnvelope(sub, 0.01f, 3.5f);
    Samples out = silence(len);
    mixInto(out, crack, 0.8f);
    mixInto(out, boom, 1.6f);
    mixInto(out, sub, 0.9f);
    // Debris pattering down in the first second.
    for (int i = 0; i < 10; ++i) {
      // The i % 3 term makes the spacing uneven: gaps of 105, 105 and 45 ms repeat, from 0.12 s to
      // the last piece at 0.885 s.
      float at = 0.12f + 0.085f * static_cast<float>(i) + 0.02f * static_cast<float>(i % 3);
      // (i * 7) % 5 steps through 0, 2, 4, 1, 3, so the pitch hops 900, 1240, 1580, 1070, 1410 Hz
      // instead of climbing, while the gain falls from 0.2 to 0.092.
      clack(out, at, 900.0f + 170.0f * static_cast<float>((i * 7) % 5), 0.2f - 0.012f * static_cast<float>(i), 410 + static_cast<std::uint32_t>(i));
    }
    // There is no normalize before this, unlike in gunshot, so the mix gains above also decide how
    // hard the blast is saturated.
    saturate(out, 1.8f);
    return finish(out, "Explosion", 0.9f);
  });
}

ClipRef grenadeBounceSound() {
  return cached("bounce", [] {
    Samples out = silence(0.22f);
    Samples thud = noise(0.22f, 501);
    lowpass(thud, 350.0f);
    decayEnvelope(thud, 0.001f, 28.0f);
    mixInto(out, thud, 1.0f);
    // The second tone is about 1.59 times the first, not a whole multiple, so the pair rings like
    // struck metal rather than one note.
    for (float f : {2150.0f, 3420.0f}) {
      Samples tone = sine(0.22f, f, f * 0.99f);
      decayEnvelope(tone, 0.0008f, 30.0f);
      mixInto(out, tone, 0.22f);
    }
    return finish(out, "Grenade Bounce", 0.55f);
  });
}

std::vector<ClipRef> shellDropSounds() {
  auto take = [](int i) {
    return cached("shell:" + std::to_string(i), [i] {
      Samples out = silence(0.35f);
      // Brass: a bright tink, a bounce, a smaller one.
      const float base = i == 0 ? 4200.0f : 3700.0f;
      // Take 0 strikes at 0, 0.09 and 0.16 s, take 1 at 0, 0.11 and 0.19 s. The latest tone ends
      // at 0.31 s, inside the 0.35 s buffer.
      const float times[] = {0.0f, 0.09f + 0.02f * static_cast<float>(i), 0.16f + 0.03f * static_cast<float>(i)};
      const float gains[] = {1.0f, 0.5f, 0.25f};
      for (int k = 0; k < 3; ++k) {
        Samples tone = sine(0.12f, base, base * 0.995f);
        decayEnvelope(tone, 0.0005f, 45.0f);
        // i * 3 + k gives each strike its own seed: 600 to 602 for take 0, 603 to 605 for take 1.
        Samples tick = noise(0.12f, 600 + static_cast<std::uint32_t>(i * 3 + k));
        bandpass(tick, base * 0.6f, 2.0f);
        decayEnvelope(tick, 0.0005f, 120.0f);
        mixInto(tone, tick, 0.8f);
        mixInto(out, tone, gains[k], times[k]);
      }
      return finish(out, "Shell Drop " + std::to_string(i + 1), 0.35f);
    });
  };
  return {take(0), take(1)};
}

}  // namespace content
