/*
 * Synthesises every sound of the game at 22050 Hz from a table of named recipes. Each entry's
 * lambda builds a buffer of doubles from oscillators, seeded noise and filters. ToPcm scales that
 * buffer to the entry's peak, and MakeWaveFile wraps the result as mono 16-bit RIFF WAVE bytes.
 * GenerateSounds walks the table in order and adds "Sounds/<name>" unless the build already holds
 * that path, ignoring case. Looping sounds keep a whole number of cycles per loop and run their
 * filters twice, so the end meets the start.
 */
#include "tools/HSoundGenerator.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The sample rate of every buffer and of the WAVE header; every duration in seconds becomes a
// sample count through it.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// A small deterministic generator for noise (the same bytes on every build).
class Noise {
 public:
  // A xorshift state of zero would stay zero forever, so a zero seed is replaced by 1.
  explicit Noise(uint32_t seed) : m_State(seed ? seed : 1u) {}
  // -1 .. 1
  double Next() {
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    // The state runs from 1 to 2^32-1, so dividing by 2^31 gives a value in 0..2 and subtracting 1
    // gives a value in -1..1.
    return static_cast<double>(m_State) / 2147483648.0 - 1.0;
  }
  // 0 .. 1
  double Unit() { return 0.5 * (Next() + 1.0); }

 private:
  uint32_t m_State;
};

using Samples = std::vector<double>;

// The count is truncated: for example, 0.22 s gives 0.22*22050 = 4851 samples.
Samples Silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0); }

// A one-pole low-pass whose cutoff may change per sample.
class LowPass {
 public:
  double Step(double x, double cutoffHz) {
    // The coefficient is a = 1 - exp(-2π·fc/rate), with the cutoff capped at 45% of the rate
    // (9922.5 Hz). For example, 2500 Hz gives a ≈ 1 - exp(-0.712) ≈ 0.51.
    double a = 1.0 - std::exp(-kTwoPi * std::min(cutoffHz, kRate * 0.45) / kRate);
    m_Y += a * (x - m_Y);
    return m_Y;
  }
  // This state carries over between calls, so one instance must filter exactly one signal; a fresh
  // instance starts from 0.
  double m_Y = 0.0;
};

// A resonant band-pass (state-variable filter).
class BandPass {
 public:
  double Step(double x, double centreHz, double q) {
    // This is a Chamberlin state-variable filter. The centre is capped at 20% of the rate (4410
    // Hz), which keeps f at or below 2·sin(0.2π) ≈ 1.18.
    double f = 2.0 * std::sin(kPi * std::min(centreHz, kRate * 0.2) / kRate);
    m_Low += f * m_Band;
    // The band term is damped by 1/q, so a larger q gives less damping and a narrower, taller
    // peak.
    double high = x - m_Low - m_Band / q;
    m_Band += f * high;
    return m_Band;
  }
  double m_Low = 0.0, m_Band = 0.0;
};

// Phase is counted in cycles, and only its fractional part matters. The saw rises from -1 to 1
// across each cycle.
double Saw(double phase) { return 2.0 * (phase - std::floor(phase)) - 1.0; }
double Square(double phase) { return phase - std::floor(phase) < 0.5 ? 1.0 : -1.0; }
double Triangle(double phase) {
  double p = phase - std::floor(phase);
  // The output is -1 at p=0, reaches +1 at p=0.5 and returns to -1 at p=1.
  return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
}

// Short fades at both ends against clicks.
void Declick(Samples& s, double in = 0.002, double out = 0.01) {
  // With the defaults, 0.002 s gives 44 samples of fade-in and 0.01 s gives 220 samples of
  // fade-out. The first and last samples are scaled to 0. A length that rounds to 0 skips its
  // loop, so nothing is divided by zero.
  size_t a = static_cast<size_t>(in * kRate), b = static_cast<size_t>(out * kRate);
  for (size_t i = 0; i < a && i < s.size(); ++i) s[i] *= static_cast<double>(i) / a;
  for (size_t i = 0; i < b && i < s.size(); ++i) s[s.size() - 1 - i] *= static_cast<double>(i) / b;
}

std::vector<int16_t> ToPcm(const Samples& s, double peak) {
  double max = 1e-9;
  for (double v : s) max = std::max(max, std::fabs(v));
  std::vector<int16_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(s[i] / max * peak, -1.0, 1.0) * 32767.0));
  return out;
}

// A falling laser zap: a square-ish sweep through a low-pass.
Samples Zap(double seconds, double fromHz, double toHz, double bright, uint32_t seed) {
  Samples s = Silence(seconds);
  Noise noise(seed);
  LowPass lp;
  double phase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    // t runs from 0 to just under 1 across the buffer, and the pitch glides exponentially. For
    // Zap(0.22, 1900, 320), t=0.5 gives 1900·sqrt(320/1900) ≈ 780 Hz.
    double t = static_cast<double>(i) / s.size();
    double hz = fromHz * std::pow(toHz / fromHz, t);
    // The phase is accumulated, not computed as hz·time, so the waveform stays continuous while
    // the frequency changes.
    phase += hz / kRate;
    double tone = 0.6 * Square(phase) + 0.4 * Saw(phase * 1.5) + 0.05 * noise.Next();
    // The low-pass cutoff is bright times the current pitch, so the tone darkens as it falls. The
    // exp(-4t) envelope ends near e^-4 ≈ 0.018.
    s[i] = lp.Step(tone, bright * hz) * std::exp(-4.0 * t);
  }
  Declick(s);
  return s;
}

// A beam: two detuned buzzes with a shimmer on top.
Samples Beam(double seconds, double baseHz, double shimmerHz) {
  Samples s = Silence(seconds);
  LowPass lp;
  double a = 0, b = 0, c = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / s.size();
    a += baseHz / kRate;
    // A second oscillator 1.3% sharper beats against the first one.
    b += baseHz * 1.013 / kRate;
    // The shimmer frequency wobbles by ±40 Hz, 9 times per second.
    c += (shimmerHz + 40.0 * std::sin(kTwoPi * 9.0 * i / kRate)) / kRate;
    // The envelope rises linearly over the first 5% of the length, then falls as (1-t)^1.5 to zero
    // at the end.
    double env = std::min(1.0, t * 20.0) * std::pow(1.0 - t, 1.5);
    s[i] = env * (lp.Step(Saw(a) + Saw(b), 2500.0) + 0.25 * std::sin(kTwoPi * c));
  }
  Declick(s);
  return s;
}

// A plasma bolt: a swept, wobbling sine with a breathy onset.
Samples Plasma(double seconds) {
  Samples s = Silence(seconds);
  Noise noise(77);
  LowPass lp;
  double phase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / s.size();
    // The pitch falls from 900 Hz to 150 Hz; sqrt(t) makes most of that fall happen early. The ±8%
    // wobble completes 30 cycles over the whole sound, whatever its length.
    double hz = 900.0 * std::pow(150.0 / 900.0, std::sqrt(t)) * (1.0 + 0.08 * std::sin(kTwoPi * 30.0 * t));
    phase += hz / kRate;
    double tone = std::sin(kTwoPi * phase) + 0.3 * std::sin(kTwoPi * 2.0 * phase);
    double breath = lp.Step(noise.Next(), 3000.0) * std::exp(-25.0 * t);
    // Fades in over the first 1/60 of the length.
    s[i] = (tone * std::exp(-3.0 * t) + breath) * std::min(1.0, t * 60.0);
  }
  Declick(s);
  return s;
}

// An explosion: low-passed noise with a falling cutoff, a thump and
// optional later bursts (start time, strength).
Samples Explosion(double seconds, double cutoff, double thumpHz, double decay, uint32_t seed,
                  const std::vector<std::pair<double, double>>& bursts = {}) {
  Samples s = Silence(seconds);
  Noise noise(seed);
  LowPass lp1, lp2;
  double phase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    double time = static_cast<double>(i) / kRate;
    double t = time / seconds;
    double env = std::exp(-decay * t);
    // Each burst adds its strength to the envelope once its start time has passed and decays 1.5
    // times faster than the main envelope. For fighter_exp, 0.5 is added from 0.15 s on.
    for (const auto& burst : bursts)
      if (time >= burst.first) env += burst.second * std::exp(-decay * 1.5 * (time - burst.first) / seconds);
    // The cutoff starts at cutoff+80 Hz and falls towards an 80 Hz floor.
    double cut = cutoff * std::exp(-2.5 * t) + 80.0;
    // Two one-pole stages in series give a steeper roll-off than one stage.
    double rumble = lp2.Step(lp1.Step(noise.Next(), cut), cut * 0.8);
    // The thump's pitch drops to half by the end.
    phase += thumpHz * (1.0 - 0.5 * t) / kRate;
    double thump = std::sin(kTwoPi * phase) * std::exp(-8.0 * t);
    // Roughly 0.3% of samples get a crackle. Noise values are drawn in a fixed order per sample
    // (rumble, test, crackle), so reordering these lines changes the output for the same seed.
    double crackle = (noise.Unit() > 0.997 ? noise.Next() : 0.0) * std::exp(-5.0 * t);
    s[i] = env * (2.5 * rumble + 0.8 * thump) + 0.4 * crackle;
  }
  Declick(s, 0.001, 0.05);
  return s;
}

// A metal clang: inharmonic partials with their own decays.
Samples Clang(double baseHz, double seconds, uint32_t seed) {
  Samples s = Silence(seconds);
  Noise noise(seed);
  // Partial k sounds at baseHz·ratios[k] with its own decay rate and level. The non-integer ratios
  // make the spectrum inharmonic.
  const double ratios[] = {1.0, 2.76, 5.40, 8.93, 1.51};
  const double decays[] = {5.0, 7.0, 11.0, 16.0, 6.0};
  const double levels[] = {1.0, 0.6, 0.4, 0.25, 0.5};
  LowPass lp;
  for (size_t i = 0; i < s.size(); ++i) {
    double time = static_cast<double>(i) / kRate;
    double v = 0.0;
    for (int k = 0; k < 5; ++k) v += levels[k] * std::sin(kTwoPi * baseHz * ratios[k] * time) * std::exp(-decays[k] * time);
    // A brief filtered noise strike decays at 60 per second.
    v += lp.Step(noise.Next(), 4000.0) * std::exp(-60.0 * time);
    s[i] = v;
  }
  // A fade-in of 0.0005 s is 11 samples, which keeps the attack sharp.
  Declick(s, 0.0005);
  return s;
}

// A soft bell-like tone (interface sounds).
void AddBell(Samples& s, double start, double hz, double length, double level) {
  size_t first = static_cast<size_t>(start * kRate);
  size_t count = static_cast<size_t>(length * kRate);
  // The note is mixed in with +=, so notes may overlap. It stops at the buffer's end, so a note
  // running past the end is cut off.
  for (size_t i = 0; i < count && first + i < s.size(); ++i) {
    double time = static_cast<double>(i) / kRate;
    // The attack lasts 1/400 s (2.5 ms), and the decay reaches e^-5 at the note's nominal length.
    double env = std::min(1.0, time * 400.0) * std::exp(-5.0 * time / length);
    // A modulator at twice the pitch bends the phase, and its depth fades at 8 per second. This
    // gives the attack its bell-like colour.
    double mod = 0.8 * std::sin(kTwoPi * hz * 2.0 * time) * std::exp(-8.0 * time);
    s[first + i] += level * env * (std::sin(kTwoPi * hz * time + mod) + 0.2 * std::sin(kTwoPi * hz * 3.0 * time));
  }
}

// A blip: a short square-ish beep.
void AddBeep(Samples& s, double start, double hz, double length, double level) {
  size_t first = static_cast<size_t>(start * kRate);
  size_t count = static_cast<size_t>(length * kRate);
  LowPass lp;
  for (size_t i = 0; i < count && first + i < s.size(); ++i) {
    double time = static_cast<double>(i) / kRate;
    // The attack lasts 2 ms, and the release takes the last 1/300 s (about 3.3 ms) of the length.
    double env = std::min(1.0, time * 500.0) * std::min(1.0, (length - time) * 300.0);
    // The low-pass at three times the pitch rounds off the square's edges.
    s[first + i] += level * env * lp.Step(Square(hz * time), hz * 3.0);
  }
}

// Seamless loops: every periodic part has a whole number of cycles in the
// loop, and filtered noise runs around the loop twice so that its end joins
// its start.
Samples LoopNoise(double seconds, double cutoff, uint32_t seed) {
  Samples raw = Silence(seconds);
  Noise noise(seed);
  for (double& v : raw) v = noise.Next();
  LowPass lp1, lp2;
  Samples out(raw.size());
  // The first pass only warms the filters up. The second pass overwrites out while the filters
  // still carry their state from the buffer's end, so the last sample flows into the first.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < raw.size(); ++i) out[i] = lp2.Step(lp1.Step(raw[i], cutoff), cutoff);
  return out;
}

// Whole cycles of hz in a loop of `seconds`.
double Cycles(double hz, double seconds) { return std::round(hz * seconds) / seconds; }

// A looping drone built from sine partials given as (frequency, level) pairs. Each frequency is
// snapped by Cycles to a whole count per loop; for example, 82.3 Hz over 2 s becomes
// round(164.6)/2 = 82.5 Hz. Looped noise and a slow amplitude wobble are added on top.
Samples Hum(double seconds, const std::vector<std::pair<double, double>>& partials, double noiseLevel,
            double noiseCutoff, double wobbleHz, double wobbleDepth, uint32_t seed) {
  Samples s = LoopNoise(seconds, noiseCutoff, seed);
  double wobble = Cycles(wobbleHz, seconds);
  for (size_t i = 0; i < s.size(); ++i) {
    double time = static_cast<double>(i) / kRate;
    double v = 0.0;
    for (const auto& p : partials) v += p.second * std::sin(kTwoPi * Cycles(p.first, seconds) * time);
    // The gain swings between 1 and 1-wobbleDepth; for example, a depth of 0.2 gives 0.8..1.
    double am = 1.0 - wobbleDepth * 0.5 * (1.0 + std::sin(kTwoPi * wobble * time));
    s[i] = am * v + noiseLevel * s[i] * 8.0;
  }
  return s;
}

Samples Siren(double seconds) {
  Samples s = Silence(seconds);
  double phase = 0.0;
  // The frequency swings twice per loop around a centre with a whole number
  // of cycles, so the phase comes back to its start.
  const double centre = Cycles(760.0, seconds);
  LowPass lp;
  // The phase and filter state carry over from the first pass, so the kept second pass starts
  // where the loop ends.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < s.size(); ++i) {
      double time = static_cast<double>(i) / kRate;
      // Sweeps ±180 Hz at 2/seconds Hz, which makes exactly two swings per loop.
      double hz = centre + 180.0 * std::sin(kTwoPi * 2.0 / seconds * time);
      phase += hz / kRate;
      // Wrapping keeps the phase small, which preserves precision across both passes.
      phase -= std::floor(phase);
      s[i] = lp.Step(Triangle(phase) + 0.3 * Square(phase), 2500.0);
    }
  return s;
}

Samples Crackle(double seconds) {
  // A lightning buzz: a mains-like saw with crackles that wrap around the loop.
  Samples s = LoopNoise(seconds, 5000.0, 911);
  Noise noise(4242);
  Samples sparks(s.size(), 0.0);
  // Scatters 40 sparks at seeded positions. Each spark lasts 600 samples and decays with a time
  // constant of 90 samples. Indices wrap modulo the length, so a spark near the end continues at
  // the start.
  for (int k = 0; k < 40; ++k) {
    size_t at = static_cast<size_t>(noise.Unit() * s.size());
    double level = 0.5 + noise.Unit();
    for (size_t j = 0; j < 600; ++j) sparks[(at + j) % s.size()] += level * noise.Next() * std::exp(-static_cast<double>(j) / 90.0);
  }
  const double buzz = Cycles(100.0, seconds);
  for (size_t i = 0; i < s.size(); ++i) {
    double time = static_cast<double>(i) / kRate;
    s[i] = 0.35 * Saw(buzz * time) + 0.25 * Saw(buzz * 1.5 * time) + 2.0 * s[i] + sparks[i];
  }
  return s;
}

// name is the file name under "Sounds/", make builds the raw buffer, and peak is the fraction of
// full scale passed to ToPcm.
struct SoundDef {
  const char* name;
  std::function<Samples()> make;
  double peak;
};

const std::vector<SoundDef>& Sounds() {
  // Built once, on the first call. Its order sets both the order of GeneratedSoundNames and the
  // order in which GenerateSounds adds the files.
  static const std::vector<SoundDef> sounds = {
      // Battle sounds (positional).
      {"laser.wav", [] { return Zap(0.22, 1900.0, 320.0, 3.0, 11); }, 0.8},
      {"enemy_laser.wav", [] { return Zap(0.25, 2600.0, 700.0, 2.0, 12); }, 0.75},
      {"enemy_photon.wav", [] { return Plasma(0.45); }, 0.8},
      {"beam_laser.wav", [] { return Beam(0.5, 220.0, 1760.0); }, 0.7},
      {"enemy_beam_laser.wav", [] { return Beam(0.45, 146.8, 1174.7); }, 0.7},
      {"laser_exp.wav", [] { return Explosion(0.4, 5000.0, 180.0, 7.0, 21); }, 0.8},
      {"ioncannon.wav",
       [] {
         // A launch: a rising band-passed whoosh over a low thump.
         Samples s = Silence(0.7);
         Noise noise(31);
         BandPass bp;
         for (size_t i = 0; i < s.size(); ++i) {
           double t = static_cast<double>(i) / s.size();
           double time = static_cast<double>(i) / kRate;
           // The band-pass centre sweeps from 400 Hz to 2600 Hz at q 3. The whoosh rises over the
           // first 10% of the length and then fades linearly.
           double whoosh = bp.Step(noise.Next(), 400.0 + 2200.0 * t, 3.0) * std::min(1.0, t * 10.0) * (1.0 - t);
           double thump = std::sin(kTwoPi * (90.0 - 40.0 * t) * time) * std::exp(-12.0 * t);
           s[i] = 1.5 * whoosh + 0.7 * thump;
         }
         Declick(s);
         return s;
       },
       0.8},
      {"rocket_exp.wav", [] { return Explosion(1.0, 3000.0, 70.0, 5.0, 41); }, 0.85},
      {"fighter_exp.wav", [] { return Explosion(1.6, 2500.0, 55.0, 4.0, 51, {{0.15, 0.5}}); }, 0.9},
      {"flagship_exp.wav",
       [] { return Explosion(3.2, 1800.0, 40.0, 3.0, 61, {{0.3, 0.8}, {0.9, 0.6}, {1.6, 0.4}}); }, 0.9},
      {"exp2_bonus.wav",
       [] {
         Samples s = Silence(0.7);
         const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
         // Four notes start 60 ms apart and last 0.45 s each; the last starts at 0.18 s and ends
         // at 0.63 s, inside the 0.7 s buffer.
         for (int k = 0; k < 4; ++k) AddBell(s, 0.06 * k, notes[k], 0.45, 0.5);
         Declick(s);
         return s;
       },
       0.7},
      // Engines (positional loops).
      {"small_engine.wav", [] { return Hum(1.0, {{110, 0.5}, {220, 0.3}, {330, 0.15}, {440, 0.08}}, 0.3, 900.0, 6.0, 0.2, 71); },
       0.6},
      {"destroyer_engine.wav",
       [] { return Hum(2.0, {{55, 0.6}, {82.5, 0.35}, {110, 0.25}, {165, 0.1}}, 0.4, 400.0, 1.5, 0.3, 72); }, 0.7},
      // Debris clangs (positional).
      {"metal1.wav", [] { return Clang(420.0, 0.7, 81); }, 0.7},
      {"metal2.wav", [] { return Clang(610.0, 0.6, 82); }, 0.7},
      {"metal3.wav", [] { return Clang(300.0, 0.9, 83); }, 0.7},
      // Interface.
      {"type.wav",
       [] {
         Samples s = Silence(0.05);
         AddBell(s, 0.0, 2093.0, 0.05, 0.6);
         Declick(s, 0.001, 0.005);
         return s;
       },
       0.4},
      {"select.wav",
       [] {
         Samples s = Silence(0.16);
         AddBeep(s, 0.0, 880.0, 0.05, 0.5);
         AddBeep(s, 0.05, 1318.5, 0.08, 0.5);
         Declick(s);
         return s;
       },
       0.5},
      {"siren.wav", [] { return Siren(1.0); }, 0.55},
      {"warning.wav",
       [] {
         Samples s = Silence(0.62);
         // Beeps start at 0, 0.2 and 0.4 s and last 0.14 s each, so the last ends at 0.54 s.
         for (int k = 0; k < 3; ++k) AddBeep(s, 0.2 * k, 988.0, 0.14, 0.6);
         Declick(s);
         return s;
       },
       0.6},
      {"done.wav",
       [] {
         Samples s = Silence(0.45);
         AddBell(s, 0.0, 1318.5, 0.3, 0.5);
         AddBell(s, 0.1, 1760.0, 0.35, 0.5);
         Declick(s);
         return s;
       },
       0.6},
      {"done2.wav",
       [] {
         Samples s = Silence(0.08);
         AddBeep(s, 0.0, 1568.0, 0.07, 0.5);
         Declick(s);
         return s;
       },
       0.45},
      {"bigm.wav",
       [] {
         Samples s = Silence(1.0);
         const double chord[] = {523.3, 659.3, 784.0, 1046.5};
         // Four notes start 40 ms apart and last 0.9 s each. The last starts at 0.12 s, so AddBell
         // cuts it off at the 1 s buffer end.
         for (int k = 0; k < 4; ++k) AddBell(s, 0.04 * k, chord[k], 0.9, 0.4);
         Declick(s);
         return s;
       },
       0.6},
      {"smallm.wav",
       [] {
         Samples s = Silence(0.3);
         AddBell(s, 0.0, 1174.7, 0.2, 0.5);
         AddBell(s, 0.08, 1568.0, 0.2, 0.4);
         Declick(s);
         return s;
       },
       0.5},
      // The ship (plain loops and one-shots).
      {"permfield.wav",
       [] { return Hum(2.0, {{100, 0.4}, {200, 0.3}, {1000, 0.06}, {1003, 0.06}}, 0.15, 2500.0, 2.0, 0.3, 91); },
       0.45},
      {"fighter_pole.wav", [] { return Hum(2.0, {{140, 0.4}, {141, 0.4}, {420, 0.1}}, 0.1, 1500.0, 3.0, 0.25, 92); },
       0.45},
      {"destroyer_pole.wav", [] { return Hum(2.0, {{98, 0.45}, {99, 0.45}, {294, 0.12}}, 0.12, 1200.0, 2.0, 0.3, 93); },
       0.5},
      {"flagship_pole.wav", [] { return Hum(2.0, {{73.5, 0.5}, {74.5, 0.5}, {220.5, 0.15}}, 0.15, 900.0, 1.0, 0.35, 94); },
       0.55},
      {"bomb.wav",
       [] {
         Samples s = Silence(0.22);
         Noise noise(101);
         LowPass lp;
         for (size_t i = 0; i < s.size(); ++i) {
           double time = static_cast<double>(i) / kRate;
           // A noise burst decaying at 80 per second sits over a falling sine thump.
           s[i] = lp.Step(noise.Next(), 3000.0) * std::exp(-80.0 * time) +
                  0.8 * std::sin(kTwoPi * (160.0 - 200.0 * time) * time) * std::exp(-18.0 * time);
         }
         AddBeep(s, 0.07, 660.0, 0.06, 0.15);
         Declick(s, 0.0005);
         return s;
       },
       0.7},
      {"plazma1.wav", [] { return Crackle(1.0); }, 0.5},
  };
  return sounds;
}

}  // namespace

// Writes a 44-byte canonical header followed by the samples, with every field in little-endian
// order.
std::vector<uint8_t> MakeWaveFile(const std::vector<int16_t>& samples, int channels, int rate) {
  std::vector<uint8_t> out;
  auto u16 = [&out](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  auto u32 = [&u16](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto id = [&out](const char* text) { out.insert(out.end(), text, text + 4); };
  // samples holds every channel's values interleaved, so the data size is the total count times 2
  // bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  id("RIFF");
  // The RIFF size counts everything after its own 8 bytes: "WAVE" (4), the fmt header (8), the fmt
  // body (16), the data header (8) and the data.
  u32(4 + 8 + 16 + 8 + dataBytes);
  id("WAVE");
  id("fmt ");
  u32(16);
  // Format 1 is integer PCM; it is followed by the channel count, sample rate, byte rate
  // (rate·channels·2), block align and 16 bits per sample.
  u16(1);
  u16(channels);
  u32(rate);
  u32(rate * channels * 2);
  u16(channels * 2);
  u16(16);
  id("data");
  u32(dataBytes);
  // Casting to uint16_t keeps the two's-complement bits, so negative samples are written
  // correctly.
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return out;
}

const std::vector<std::string>& GeneratedSoundNames() {
  // Built once from the sound table, in the same order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const SoundDef& def : Sounds()) list.push_back(def.name);
    return list;
  }();
  return names;
}

bool HasEntry(const CHDataBuild& build, const std::string& path) {
  std::string lower = path;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return build.Entries().count(lower) != 0;
}

bool GenerateSounds(CHDataBuild& build, std::string* error) {
  for (const SoundDef& def : Sounds()) {
    // A file of the source folder takes the place of the generated one.
    if (HasEntry(build, std::string("Sounds/") + def.name)) continue;
    // Every sound becomes a mono file at kRate.
    std::vector<uint8_t> bytes = MakeWaveFile(ToPcm(def.make(), def.peak), 1, kRate);
    // Stops at the first failing Add and returns false; error is left as Add set it, and later
    // sounds are not generated.
    if (!build.Add(std::string("Sounds/") + def.name, std::move(bytes), "sound generator", error)) return false;
  }
  return true;
}
