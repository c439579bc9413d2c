/*
 * Synthesises the music tracks in code and encodes them to mp3 for the data build. Each Song holds
 * a key, scale, chord progression and two callbacks. Render runs the bar callback for every bar,
 * then places a generated melody through the lead callback, all into a looping Mix. Master turns
 * the Mix's dry and send buses into normalised, interleaved stereo 16-bit PCM. Every voice writes
 * through Mix::Add, reads shared wavetables and draws from seeded xorshift noise, so a track's
 * samples depend only on its Song. GenerateMusic renders the tracks the build lacks on parallel
 * threads and adds them in name order.
 */
#include "tools/HMusicGenerator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

#include "tools/HMp3Encoder.h"
#include "tools/HSoundGenerator.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr int kRate = kMusicRate;

// Xorshift32 generator. A zero seed becomes 1 because a zero state would stay zero forever.
class Noise {
 public:
  explicit Noise(uint32_t seed) : m_State(seed ? seed : 1u) {}
  // Divides the 32-bit state by 2^31 and subtracts 1, giving -1 up to just under 1; a state of
  // 2^31 gives 0.
  double Next() {  // -1 .. 1
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    return static_cast<double>(m_State) / 2147483648.0 - 1.0;
  }
  double Unit() { return 0.5 * (Next() + 1.0); }
  // Returns an integer in 0..n-1; the min stops a Unit() that rounds up to 1 from yielding n.
  // Below(2) is a coin toss, and Below(4) == 0 is a one-in-four chance.
  int Below(int n) { return std::min(n - 1, static_cast<int>(Unit() * n)); }

 private:
  uint32_t m_State;
};

// Equal temperament with MIDI 69 at 440 Hz: 81 gives 880 and 57 gives 220.
double MidiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// One period of a waveform made of harmonics, read with linear interpolation.
class Wavetable {
 public:
  static constexpr int kSize = 4096;
  // Sums the series, with weight k at harmonic k + 1, over one period, then scales so the largest
  // magnitude is 1. peak starts at 1e-9 so an all-zero list never divides by zero.
  explicit Wavetable(const std::vector<double>& harmonics) : m_Table(kSize + 1) {
    double peak = 1e-9;
    for (int i = 0; i < kSize; ++i) {
      double v = 0.0;
      for (size_t k = 0; k < harmonics.size(); ++k) v += harmonics[k] * std::sin(kTwoPi * (k + 1) * i / kSize);
      m_Table[i] = static_cast<float>(v);
      peak = std::max(peak, std::fabs(v));
    }
    for (float& v : m_Table) v = static_cast<float>(v / peak);
    // A guard copy of the first point lets At read i + 1 at the last index without wrapping.
    m_Table[kSize] = m_Table[0];
  }
  // phase is in cycles and may have any size or sign; only its fractional part counts. Phase 2.25
  // reads index 1024 exactly, and 0.5001 interpolates between 2048 and 2049.
  float At(double phase) const {
    double p = (phase - std::floor(phase)) * kSize;
    int i = static_cast<int>(p);
    float f = static_cast<float>(p - i);
    return m_Table[i] + f * (m_Table[i + 1] - m_Table[i]);
  }

 private:
  std::vector<float> m_Table;
};

// Each table is built once on first use and shared by every voice.
const Wavetable& SineTable() {
  static const Wavetable table({1.0});
  return table;
}
const Wavetable& WarmTable() {
  static const Wavetable table({1.0, 0.45, 0.28, 0.16, 0.1, 0.06, 0.035, 0.02});
  return table;
}
const Wavetable& BassTable() {
  static const Wavetable table({1.0, 0.55, 0.25, 0.12, 0.05});
  return table;
}
const Wavetable& SawTable() {
  static const Wavetable table({1.0, 0.5, 0.333, 0.25, 0.2, 0.167, 0.143, 0.125, 0.111, 0.1, 0.09, 0.083});
  return table;
}

// The loop being mixed: a dry stereo bus and two effect sends (reverb and
// echo). Every write wraps around the loop, so tails reach the start.
struct Mix {
  // Loop length in samples; every bus has this size.
  size_t n = 0;
  double samplesPerBeat = 0.0;
  std::vector<float> l, r, reverbL, reverbR, echoL, echoR;

  Mix(double bpm, int beats) {
    samplesPerBeat = kRate * 60.0 / bpm;
    // At 120 bpm samplesPerBeat is kRate / 2, so 96 beats give 48 × kRate samples.
    n = static_cast<size_t>(std::llround(samplesPerBeat * beats));
    for (auto* bus : {&l, &r, &reverbL, &reverbR, &echoL, &echoR}) bus->assign(n, 0.0f);
  }
  // Converts a beat to a rounded sample index. Beats past the loop end give indices past n, and
  // Add wraps them.
  size_t At(double beat) const { return static_cast<size_t>(std::llround(beat * samplesPerBeat)); }
  // Adds one sample at a position with a pan (-1 left .. 1 right) and sends.
  void Add(size_t i, double v, double pan, double reverb, double echo) {
    // The modulo lays tails that run past the end over the start, so the loop joins without a gap.
    size_t k = i % n;
    // Constant-power pan: -1 gives angle 0 (all left), 0 gives π/4 (0.707 on each side), 1 gives
    // π/2 (all right).
    double angle = (pan + 1.0) * kPi / 4.0;
    float gl = static_cast<float>(v * std::cos(angle)), gr = static_cast<float>(v * std::sin(angle));
    l[k] += gl;
    r[k] += gr;
    // The sends take the panned signal, so reverb and echo keep the voice's position.
    reverbL[k] += gl * static_cast<float>(reverb);
    reverbR[k] += gr * static_cast<float>(reverb);
    echoL[k] += gl * static_cast<float>(echo);
    echoR[k] += gr * static_cast<float>(echo);
  }
};

// Per-voice pan and send amounts passed to Mix::Add. The defaults give a centred voice with light
// reverb and no echo.
struct Sends {
  double pan = 0.0, reverb = 0.2, echo = 0.0;
};

// ---- Instruments ----

// Pad: two detuned warm oscillators, slow attack and release, low-passed.
void Pad(Mix& mix, double beat, double beats, double midi, double level, Sends s, double cutoff = 1800.0) {
  const double hz = MidiToHz(midi);
  const size_t start = mix.At(beat), hold = mix.At(beats);
  // Times in samples: half a second of attack, and one second of release after the hold.
  const double attack = 0.5 * kRate, release = 1.0 * kRate;
  const size_t total = hold + static_cast<size_t>(release);
  // The second oscillator starts 0.37 of a cycle later, so the two are not in phase at the onset.
  double p1 = 0.0, p2 = 0.37, y = 0.0;
  // One-pole low-pass coefficient; y += a·(v − y) then follows v with that corner frequency.
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
  for (size_t i = 0; i < total; ++i) {
    double env = std::min(1.0, i / attack);
    // Fades linearly from the hold point, reaching 0 at hold + release.
    if (i > hold) env *= std::max(0.0, 1.0 - (i - hold) / release);
    // The oscillators sit about 0.23% above and below the note, so they beat slowly against each
    // other.
    p1 += hz * 1.0023 / kRate;
    p2 += hz * 0.9977 / kRate;
    double v = WarmTable().At(p1) + WarmTable().At(p2);
    y += a * (v - y);
    // The halving offsets the sum of two oscillators, each up to 1.
    double out = level * env * y * 0.5;
    // Each sample goes in twice, 0.3 to either side of the pan, to widen the pad.
    mix.Add(start + i, out, s.pan - 0.3, s.reverb, s.echo);
    mix.Add(start + i, out, s.pan + 0.3, s.reverb, s.echo);
  }
}

// Bass: a plucked tone whose brightness falls after the attack.
void Bass(Mix& mix, double beat, double beats, double midi, double level, Sends s) {
  const double hz = MidiToHz(midi);
  const size_t start = mix.At(beat), hold = mix.At(beats);
  const size_t release = static_cast<size_t>(0.05 * kRate);
  double phase = 0.0, y = 0.0;
  for (size_t i = 0; i < hold + release; ++i) {
    double t = static_cast<double>(i) / kRate;
    // A 4 ms linear attack, then a decay from 1 toward 0.55 with a 0.12 s time constant, so a held
    // note keeps its body.
    double env = std::min(1.0, t / 0.004) * (0.55 + 0.45 * std::exp(-t / 0.12));
    if (i > hold) env *= 1.0 - static_cast<double>(i - hold) / release;
    // The cutoff starts at 2100 Hz and falls toward 300 Hz with an 80 ms time constant; the
    // coefficient is recomputed per sample because it moves.
    double cutoff = 300.0 + 1800.0 * std::exp(-t / 0.08);
    phase += hz / kRate;
    y += (1.0 - std::exp(-kTwoPi * cutoff / kRate)) * (BassTable().At(phase) - y);
    mix.Add(start + i, level * env * y, s.pan, s.reverb, s.echo);
  }
}

// A plucked string (Karplus-Strong with a fractional delay).
void Pluck(Mix& mix, double beat, double midi, double level, Sends s, double seconds, double damping,
           uint32_t seed) {
  const double hz = MidiToHz(midi);
  // Averaging two adjacent taps below adds half a sample of delay, so 0.5 comes off here. whole
  // and frac split the rest for interpolation.
  const double period = kRate / hz - 0.5;
  const int whole = static_cast<int>(period);
  const double frac = period - whole;
  const size_t total = static_cast<size_t>(seconds * kRate);
  std::vector<float> y(total + 2, 0.0f);
  Noise noise(seed);
  double lp = 0.0;
  // The first whole + 2 samples are smoothed noise, one period of excitation, cut short if the
  // note is shorter.
  for (int i = 0; i <= whole + 1 && i < static_cast<int>(total); ++i) {
    lp += 0.5 * (noise.Next() - lp);  // a softer excitation
    y[i] = static_cast<float>(lp);
  }
  // Starting at whole + 2 keeps the oldest tap, i − whole − 2, in range. a reads delay whole +
  // frac and b reads whole + 1 + frac; their mean sits at period + 0.5, which is kRate / hz. A
  // damping below 1 shrinks the string by that factor each period.
  for (size_t i = whole + 2; i < total; ++i) {
    double a = (1.0 - frac) * y[i - whole] + frac * y[i - whole - 1];
    double b = (1.0 - frac) * y[i - whole - 1] + frac * y[i - whole - 2];
    y[i] = static_cast<float>(damping * 0.5 * (a + b));
  }
  const size_t start = mix.At(beat);
  // The last 50 ms fade linearly to zero, so cutting off at total makes no click.
  const size_t fade = static_cast<size_t>(0.05 * kRate);
  for (size_t i = 0; i < total; ++i) {
    double env = i + fade > total ? static_cast<double>(total - i) / fade : 1.0;
    mix.Add(start + i, level * env * y[i] * 1.6, s.pan, s.reverb, s.echo);
  }
}

// A frequency-modulated bell or electric piano.
void Bell(Mix& mix, double beat, double beats, double midi, double level, Sends s, double ratio, double index,
          double decay) {
  const double hz = MidiToHz(midi);
  const size_t start = mix.At(beat);
  // Lasts the held beats plus 2.5 decay times, when the exponential is about 8% of its start.
  const size_t total = mix.At(beats) + static_cast<size_t>(decay * 2.5 * kRate);
  for (size_t i = 0; i < total; ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = std::min(1.0, t / 0.003) * std::exp(-t / decay);
    // The modulator runs at hz·ratio. Its depth decays 2.5 times faster than the note, so the tone
    // starts bright and ends nearer a sine.
    double mod = index * std::exp(-t / (decay * 0.4)) * SineTable().At(hz * ratio * t);
    // Phase comes straight from t. mod is in radians while At takes cycles, hence the division by
    // 2π.
    double v = SineTable().At(hz * t + mod / kTwoPi);
    mix.Add(start + i, level * env * v, s.pan, s.reverb, s.echo);
  }
}

// A lead voice: saw (bright) or sine with breath (flute), with vibrato that
// comes in after the attack.
void Lead(Mix& mix, double beat, double beats, double midi, double level, Sends s, bool flute, uint32_t seed) {
  const double hz = MidiToHz(midi);
  const size_t start = mix.At(beat), hold = mix.At(beats);
  const size_t release = static_cast<size_t>(0.12 * kRate);
  double phase = 0.0, y = 0.0, breath = 0.0;
  Noise noise(seed);
  const double cutoff = flute ? 2500.0 : 2200.0;
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
  for (size_t i = 0; i < hold + release; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Linear attack: 60 ms for the flute, 15 ms for the saw.
    double env = std::min(1.0, t / (flute ? 0.06 : 0.015));
    if (i > hold) env *= 1.0 - static_cast<double>(i - hold) / release;
    // A 0.6% pitch wobble at 5.2 Hz. Its depth is 0 until 0.2 s and full from about 0.53 s.
    double vibrato = 1.0 + 0.006 * std::min(1.0, std::max(0.0, t - 0.2) * 3.0) * std::sin(kTwoPi * 5.2 * t);
    phase += hz * vibrato / kRate;
    double v;
    if (flute) {
      // Breath is noise smoothed by a one-pole filter and mixed in at a quarter.
      breath += 0.2 * (noise.Next() - breath);
      v = SineTable().At(phase) + 0.15 * SineTable().At(2.0 * phase) + 0.25 * breath;
    } else {
      v = SawTable().At(phase);
    }
    // Both voices then pass through the fixed low-pass.
    y += a * (v - y);
    mix.Add(start + i, level * env * y, s.pan, s.reverb, s.echo);
  }
}

// ---- Drums ----

void Kick(Mix& mix, double beat, double level) {
  const size_t start = mix.At(beat), total = static_cast<size_t>(0.4 * kRate);
  double phase = 0.0;
  for (size_t i = 0; i < total; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Pitch glides from 148 Hz down to 48 Hz with a 35 ms time constant.
    phase += (48.0 + 100.0 * std::exp(-t / 0.035)) / kRate;
    double v = SineTable().At(phase) * std::exp(-t / 0.18) * std::min(1.0, t / 0.002);
    // Centred, with almost no reverb and no echo.
    mix.Add(start + i, level * v, 0.0, 0.02, 0.0);
  }
}

void Snare(Mix& mix, double beat, double level, uint32_t seed) {
  const size_t start = mix.At(beat), total = static_cast<size_t>(0.25 * kRate);
  Noise noise(seed);
  double prev = 0.0, lp = 0.0;
  for (size_t i = 0; i < total; ++i) {
    double t = static_cast<double>(i) / kRate;
    double x = noise.Next();
    // The first difference takes out the low end, then the one-pole low-pass takes off the top,
    // leaving a band of noise.
    double hp = x - prev;
    prev = x;
    lp += 0.5 * (hp - lp);
    // A 185 Hz tone gives the body and dies faster than the noise.
    double v = 0.7 * lp * std::exp(-t / 0.07) + 0.5 * SineTable().At(185.0 * t) * std::exp(-t / 0.04);
    mix.Add(start + i, level * v, 0.05, 0.25, 0.0);
  }
}

void Hat(Mix& mix, double beat, double level, double pan, double length, uint32_t seed) {
  // Runs for four decay times, when the envelope is down to about 2%.
  const size_t start = mix.At(beat), total = static_cast<size_t>(length * 4.0 * kRate);
  Noise noise(seed);
  double prev = 0.0, prev2 = 0.0;
  for (size_t i = 0; i < total; ++i) {
    double t = static_cast<double>(i) / kRate;
    double x = noise.Next();
    double hp = x - 2.0 * prev + prev2;  // a second difference: only the hiss
    prev2 = prev;
    prev = x;
    mix.Add(start + i, level * 0.35 * hp * std::exp(-t / length), pan, 0.1, 0.0);
  }
}

// A deep drum (taiko or tom).
void Tom(Mix& mix, double beat, double level, double hz, double pan, uint32_t seed) {
  const size_t start = mix.At(beat), total = static_cast<size_t>(0.9 * kRate);
  Noise noise(seed);
  double phase = 0.0, lp = 0.0;
  for (size_t i = 0; i < total; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Pitch starts 40% high and settles to hz within about 0.15 s.
    phase += hz * (1.0 + 0.4 * std::exp(-t / 0.05)) / kRate;
    // Heavily smoothed noise, audible only for the first tens of milliseconds as the hit.
    lp += 0.05 * (noise.Next() - lp);
    double v = (SineTable().At(phase) + 2.0 * lp * std::exp(-t / 0.03)) * std::exp(-t / 0.3);
    mix.Add(start + i, level * v, pan, 0.35, 0.0);
  }
}

void Crash(Mix& mix, double beat, double level, uint32_t seed) {
  const size_t start = mix.At(beat), total = static_cast<size_t>(2.0 * kRate);
  Noise noise(seed);
  double prev = 0.0;
  for (size_t i = 0; i < total; ++i) {
    double t = static_cast<double>(i) / kRate;
    double x = noise.Next();
    // The first difference of the noise gives a bright wash.
    mix.Add(start + i, level * 0.3 * (x - prev) * std::exp(-t / 0.6), -0.3, 0.3, 0.0);
    prev = x;
  }
}

// ---- Effects, run around the loop twice so their tails join the start ----

class Comb {
 public:
  // Feedback comb: it returns the input from length samples ago. The signal fed back is low-passed
  // by damp (0 means none) and scaled by feedback, so repeats get darker.
  Comb(size_t length, double feedback, double damp) : m_Buffer(length, 0.0f), m_Feedback(feedback), m_Damp(damp) {}
  float Step(float x) {
    float out = m_Buffer[m_Index];
    m_Store = static_cast<float>(out * (1.0 - m_Damp) + m_Store * m_Damp);
    m_Buffer[m_Index] = static_cast<float>(x + m_Store * m_Feedback);
    if (++m_Index == m_Buffer.size()) m_Index = 0;
    return out;
  }

 private:
  std::vector<float> m_Buffer;
  size_t m_Index = 0;
  double m_Feedback, m_Damp;
  float m_Store = 0.0f;
};

class AllPass {
 public:
  // Delay-line allpass with a fixed gain of 0.5; it smears the comb echoes.
  explicit AllPass(size_t length) : m_Buffer(length, 0.0f) {}
  float Step(float x) {
    float buffered = m_Buffer[m_Index];
    float out = -x + buffered;
    m_Buffer[m_Index] = x + buffered * 0.5f;
    if (++m_Index == m_Buffer.size()) m_Index = 0;
    return out;
  }

 private:
  std::vector<float> m_Buffer;
  size_t m_Index = 0;
};

// A small Schroeder reverb per channel.
void Reverb(const std::vector<float>& in, std::vector<float>& out, double size, int spread) {
  // Lengths are scaled by kRate / 44100 below. spread lengthens every line, so two channels built
  // with different spreads differ.
  const size_t combLengths[] = {1116, 1188, 1277, 1356, 1422, 1491};
  // size becomes every comb's feedback; damping is fixed at 0.3.
  std::vector<Comb> combs;
  for (size_t length : combLengths)
    combs.emplace_back(static_cast<size_t>((length + spread) * kRate / 44100.0), size, 0.3);
  AllPass a1(static_cast<size_t>((556 + spread) * kRate / 44100.0)), a2(static_cast<size_t>((441 + spread) * kRate / 44100.0));
  // Two passes over the loop. The first only fills the delay lines with the loop's end. The second
  // overwrites out, so the tail of the end is heard at the start.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < in.size(); ++i) {
      float sum = 0.0f;
      for (Comb& c : combs) sum += c.Step(in[i]);
      // The six combs run in parallel and are scaled by 0.15, then pass through the two allpasses
      // in series.
      out[i] = a2.Step(a1.Step(sum * 0.15f));
    }
}

// A ping-pong echo.
void Echo(const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL,
          std::vector<float>& outR, size_t delay, double feedback) {
  // delay must be at least 1: each buffer holds one delay and k wraps at delay.
  std::vector<float> bufL(delay, 0.0f), bufR(delay, 0.0f);
  size_t k = 0;
  double lpL = 0.0, lpR = 0.0;
  // As in Reverb, the first pass only primes the buffers, so the repeats from the loop's end land
  // at its start.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < inL.size(); ++i) {
      float dl = bufL[k], dr = bufR[k];
      outL[i] = dl;
      outR[i] = dr;
      // Each side's feedback comes from the other side's output through a one-pole low-pass, so
      // repeats alternate left and right and lose highs each time.
      lpL += 0.4 * (dr - lpL);
      lpR += 0.4 * (dl - lpR);
      bufL[k] = static_cast<float>(inL[i] + feedback * lpL);
      bufR[k] = static_cast<float>(inR[i] + feedback * lpR);
      if (++k == delay) k = 0;
    }
}

// Mixes the dry buses with the reverb and echo returns, soft-clips with tanh and returns
// interleaved stereo, left then right for each frame.
std::vector<int16_t> Master(Mix& mix, double reverbLevel, double echoLevel, double echoBeats) {
  std::vector<float> rl(mix.n), rr(mix.n), el(mix.n), er(mix.n);
  Reverb(mix.reverbL, rl, 0.84, 0);
  // The right reverb's lines are 23 samples longer than the left's.
  Reverb(mix.reverbR, rr, 0.84, 23);
  // The echo delay is echoBeats in samples, at least 1; 0.75 beat at 112 bpm is about 0.40 s.
  Echo(mix.echoL, mix.echoR, el, er, std::max<size_t>(1, mix.At(echoBeats)), 0.45);
  std::vector<double> out(mix.n * 2);
  // Starts above 0 so a silent mix never divides by zero.
  double peak = 1e-9;
  for (size_t i = 0; i < mix.n; ++i) {
    double left = mix.l[i] + reverbLevel * rl[i] + echoLevel * el[i];
    double right = mix.r[i] + reverbLevel * rr[i] + echoLevel * er[i];
    out[2 * i] = std::tanh(left);
    out[2 * i + 1] = std::tanh(right);
    peak = std::max({peak, std::fabs(out[2 * i]), std::fabs(out[2 * i + 1])});
  }
  std::vector<int16_t> pcm(out.size());
  // Normalises so the loudest sample sits at 0.89 of full scale. A peak of 0.5 gives a gain of
  // 1.78, and that sample becomes 0.89 × 32767 ≈ 29163.
  const double gain = 0.89 / peak;
  for (size_t i = 0; i < out.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(out[i] * gain * 32767.0));
  return pcm;
}

// ---- Composition ----

struct Chord {
  std::vector<int> tones;  // semitones from the key, lowest first
};

// Everything that defines a track: tempo, key, scale, progression, mix settings and the two
// callbacks that place notes.
struct Song {
  const char* name;
  double bpm;
  int key;                 // MIDI note of the tonic in the melody's octave
  std::vector<int> scale;  // semitones of the scale
  std::vector<Chord> progression;  // one chord per bar, repeated
  // Seeds the rng that Render shares between the bars and the melody, and offsets the lead's
  // per-note seeds.
  uint32_t seed;
  // reverb and echo are Master's return levels; echoBeats is the echo delay in beats.
  double reverb, echo, echoBeats;
  std::function<void(Mix&, const Song&, int bar, const Chord&, Noise&)> bar;  // the accompaniment of one bar
  // The lead: level, sends, instrument.
  std::function<void(Mix&, double beat, double beats, int midi, double velocity, uint32_t seed)> lead;
  int leadLow, leadHigh;   // the melody's range (MIDI)
  // When set, off-beat eighths of the melody come 0.16 beat late.
  bool swing;
};

// Pitch class 0..11 for any int, negatives included: -3 gives 9 and 14 gives 2.
int Wrap12(int v) { return ((v % 12) + 12) % 12; }

// Compares the pitch class relative to the key, so the octave does not matter.
bool InScale(const Song& song, int midi) {
  return std::find(song.scale.begin(), song.scale.end(), Wrap12(midi - song.key)) != song.scale.end();
}

// Chord tones may lie below the key; both sides are wrapped, so -3 matches key + 9 in any octave.
bool InChord(const Chord& chord, int key, int midi) {
  for (int t : chord.tones)
    if (Wrap12(t) == Wrap12(midi - key)) return true;
  return false;
}

// The next scale note up (dir 1) or down (dir -1) from midi.
int ScaleStep(const Song& song, int midi, int dir) {
  // Starts one semitone away, so the result always moves; the scale must not be empty. With {0, 2,
  // 3, 7, 8} one step can span four semitones.
  int m = midi + dir;
  while (!InScale(song, m)) m += dir;
  return m;
}

struct Note {
  double beat, beats;
  int midi;
  double velocity;
};

// A four-bar phrase over four chords: strong beats take chord tones near the
// previous note, the others step through the scale; the last note rests on a
// chord tone.
std::vector<Note> Phrase(const Song& song, const std::vector<Chord>& chords, Noise& rng, int start) {
  // Each pattern fills exactly four beats: {1.5, 0.5, 1, 1} places notes at beats 0, 1.5, 2 and 3.
  static const std::vector<std::vector<double>> rhythms = {
      {1, 1, 1, 1}, {1.5, 0.5, 1, 1}, {0.5, 0.5, 1, 2}, {2, 1, 1}, {1, 0.5, 0.5, 2}, {3, 1}, {0.5, 0.5, 0.5, 0.5, 2}, {1, 1, 2}};
  std::vector<Note> notes;
  int midi = start;
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& chord = chords[bar];
    // The last bar uses {3, 1} or {2, 1, 1}, so the phrase always ends on a note at beat 3.
    const std::vector<double>& rhythm = bar == 3 ? rhythms[rng.Below(2) ? 5 : 3] : rhythms[rng.Below(static_cast<int>(rhythms.size()))];
    double beat = 0.0;
    for (size_t k = 0; k < rhythm.size(); ++k) {
      // Strong means starting on beat 0 or 2 of the bar. Every duration is exact in binary, so the
      // exact comparison holds.
      bool strong = std::fmod(beat, 2.0) == 0.0;
      bool last = bar == 3 && k + 1 == rhythm.size();
      if (strong || last) {
        // The chord tone nearest the current note (a little jump now and then).
        int best = midi, bestDistance = 100;
        // Scans the whole range, and the strict < keeps the lowest of equal distances. A
        // one-in-four chance adds 0 to 4 to a candidate's distance. If no note fits both chord and
        // scale, the pitch stays.
        for (int m = song.leadLow; m <= song.leadHigh; ++m)
          if (InChord(chord, song.key, m) && InScale(song, m)) {
            int d = std::abs(m - midi) + (rng.Below(4) == 0 ? rng.Below(5) : 0);
            if (d < bestDistance) bestDistance = d, best = m;
          }
        midi = best;
      } else {
        int dir = rng.Below(2) ? 1 : -1;
        // Within three semitones of either edge, the direction is forced inward.
        if (midi > song.leadHigh - 3) dir = -1;
        if (midi < song.leadLow + 3) dir = 1;
        midi = ScaleStep(song, midi, dir);
        // One time in four it takes a second step.
        if (rng.Below(4) == 0) midi = ScaleStep(song, midi, dir);
      }
      // A weak inner note is dropped one time in seven. Its pitch still moved, so the line
      // continues from it.
      bool rest = !strong && !last && rng.Below(7) == 0;
      // Sounds for 92% of its slot, and strong notes are louder. beat counts from the phrase
      // start.
      if (!rest) notes.push_back({bar * 4.0 + beat, rhythm[k] * 0.92, midi, strong ? 1.0 : 0.8});
      beat += rhythm[k];
    }
  }
  return notes;
}

std::vector<int16_t> Render(const Song& song) {
  const double barSeconds = 4.0 * 60.0 / song.bpm;
  // At least 62 s, rounded up to whole progressions. At 72 bpm a bar is 3.33 s, so 19 bars become
  // 24 with an eight-chord cycle: 80 s.
  int bars = static_cast<int>(std::ceil(62.0 / barSeconds));
  const int cycle = static_cast<int>(song.progression.size());
  bars = (bars + cycle - 1) / cycle * cycle;
  Mix mix(song.bpm, bars * 4);
  // One rng serves the accompaniment first and then the melody, so any change in the bar
  // callbacks' draws changes the melody too.
  Noise rng(song.seed);

  // The last bar's tails wrap in Mix and overlap the first bar.
  for (int bar = 0; bar < bars; ++bar) song.bar(mix, song, bar, song.progression[bar % cycle], rng);

  // The melody: phrases A and B over the progression's four-bar groups, after
  // one group of accompaniment alone; A comes back, as songs do.
  std::vector<std::vector<Note>> phrases;
  const int groups = bars / 4;
  std::vector<Note> a, b;
  // Group 0 is accompaniment alone. Each group is four bars (16 beats) and takes its four chords
  // from the progression.
  for (int g = 1; g < groups; ++g) {
    std::vector<Chord> chords;
    for (int k = 0; k < 4; ++k) chords.push_back(song.progression[(g * 4 + k) % cycle]);
    const int pattern[] = {0, 0, 1, 0, 1, 1, 0, 1};
    // Over groups 1 to 7 this gives A A B A B B A.
    bool useA = pattern[(g - 1) % 8] == 0;
    std::vector<Note>& phrase = useA ? a : b;
    // A is made once and replayed. B is made at its first use and made anew at each group with g %
    // 4 == 3 that plays B. Each phrase starts from the tonic an octave up, and a replayed phrase
    // keeps the notes chosen against the chords of the group where it was made.
    if (phrase.empty() || (g % 4 == 3 && !useA)) phrase = Phrase(song, chords, rng, song.key + 12);
    for (const Note& note : phrase) {
      double beat = g * 16.0 + note.beat;
      // Notes on the half beat are delayed by 0.16 beat.
      if (song.swing && std::fmod(note.beat, 1.0) == 0.5) beat += 0.16;
      // The seed comes from the absolute beat, so each note gets its own noise.
      song.lead(mix, beat, note.beats, note.midi, note.velocity, song.seed + static_cast<uint32_t>(beat * 8));
    }
  }
  return Master(mix, song.reverb, song.echo, song.echoBeats);
}

// Chord tones in the octave below the key, for pads and arpeggios.
int Tone(const Song& song, const Chord& chord, int index, int octave) {
  // index wraps around the chord's tones and moves an octave per full turn, floor-dividing for
  // negatives. With {0, 4, 7, 11}, index 4 gives key + 12 + 12·octave, and index -1 gives key + 11
  // − 12 + 12·octave.
  int n = static_cast<int>(chord.tones.size());
  int k = ((index % n) + n) % n;
  return song.key + chord.tones[k] + 12 * (octave + (index >= 0 ? index / n : (index - n + 1) / n));
}

// Each Song lists, in order: file name, bpm, key, scale, progression, seed, reverb level, echo
// level, echo delay in beats, bar callback, lead callback, melody low and high, and swing.
std::vector<Song> Songs() {
  std::vector<Song> songs;

  // The main menu: a calm, dreamy night over the base; no drums.
  songs.push_back(Song{
      "day_when_kestravon_sleeps.mp3", 72, 62, {0, 2, 4, 5, 7, 9, 11},
      {{{0, 4, 7, 11}}, {{-3, 0, 4, 7}}, {{-7, -3, 0, 4}}, {{-5, 0, 2, 7}},
       {{0, 4, 7, 11}}, {{-8, -5, -1, 2}}, {{-7, -3, 0, 4}}, {{-5, -1, 2, 7}}},
      1001, 0.9, 0.35, 1.5,
      [](Mix& mix, const Song& song, int bar, const Chord& chord, Noise& rng) {
        double b = bar * 4.0;
        for (size_t k = 0; k < chord.tones.size(); ++k)
          Pad(mix, b, 4.0, song.key - 12 + chord.tones[k], 0.09, {0.0, 0.5, 0.0}, 1400.0);
        // The chord root two octaves under the key, dropped one more octave when its pitch class
        // is above 7 so it stays low.
        Bass(mix, b, 3.8, song.key - 24 + Wrap12(chord.tones[0]) - (Wrap12(chord.tones[0]) > 7 ? 12 : 0), 0.28,
             {0.0, 0.05, 0.0});
        // Goes up and back over five steps; Tone turns index 4 into the root an octave higher.
        const int arp[] = {0, 1, 2, 3, 4, 3, 2, 1};
        for (int k = 0; k < 8; ++k)
          Pluck(mix, b + 0.5 * k, Tone(song, chord, arp[k], 0), 0.16, {k % 2 ? 0.4 : -0.4, 0.4, 0.3}, 1.6, 0.996,
                rng.Below(100000) + 1);
      },
      [](Mix& mix, double beat, double beats, int midi, double velocity, uint32_t) {
        // The lead is an FM bell at ratio 3.5 and ignores the seed.
        Bell(mix, beat, beats, midi, 0.2 * velocity, {0.1, 0.5, 0.35}, 3.5, 1.2, 0.9);
      },
      66, 83, false});

  // Levels 1-2: hopeful and bright, a steady pop beat.
  songs.push_back(Song{
      "first_flight.mp3", 112, 60, {0, 2, 4, 5, 7, 9, 11},
      {{{0, 4, 7}}, {{-5, -1, 2}}, {{-3, 0, 4}}, {{-7, -3, 0}}, {{0, 4, 7}}, {{-5, -1, 2}}, {{-7, -3, 0}}, {{-7, -3, 0}}},
      2002, 0.5, 0.3, 0.75,
      [](Mix& mix, const Song& song, int bar, const Chord& chord, Noise& rng) {
        double b = bar * 4.0;
        for (int t : chord.tones) Pad(mix, b, 4.0, song.key + t, 0.06, {0.0, 0.35, 0.0}, 2200.0);
        int root = song.key - 24 + Wrap12(chord.tones[0]);
        // Eighth-note bass on the root, jumping an octave on every fourth eighth.
        for (int k = 0; k < 8; ++k) Bass(mix, b + 0.5 * k, 0.45, root + (k % 4 == 3 ? 12 : 0), 0.3, {0.0, 0.0, 0.0});
        // The index runs 0, 2, 1, 1, 2, 2, 3, 1 over the eighths; on a triad, 3 wraps to the root
        // an octave up.
        for (int k = 0; k < 8; ++k)
          Pluck(mix, b + 0.5 * k, Tone(song, chord, k % 2 ? 2 - k % 4 / 2 : k / 2, 1), 0.11,
                {k % 2 ? 0.5 : -0.5, 0.2, 0.25}, 0.8, 0.994, rng.Below(100000) + 1);
        // The first two bars leave out the snares and the kick at 2.5.
        bool intro = bar < 2;
        Kick(mix, b, 0.9);
        Kick(mix, b + 2.0, 0.9);
        if (!intro) Kick(mix, b + 2.5, 0.6);
        if (!intro) {
          Snare(mix, b + 1.0, 0.45, 300 + bar);
          Snare(mix, b + 3.0, 0.45, 400 + bar);
        }
        for (int k = 0; k < 8; ++k) Hat(mix, b + 0.5 * k, k % 2 ? 0.22 : 0.3, 0.35, 0.02, 500 + bar * 8 + k);
        // A crash every eighth bar, starting at bar 0.
        if (bar % 8 == 0) Crash(mix, b, 0.5, 600 + bar);
      },
      [](Mix& mix, double beat, double beats, int midi, double velocity, uint32_t seed) {
        Lead(mix, beat, beats, midi, 0.13 * velocity, {-0.15, 0.3, 0.25}, false, seed);
      },
      67, 84, false});

  // Levels 3-4: a duel: taiko drums, koto plucks and a bamboo flute.
  songs.push_back(Song{
      "battle_of_samurai.mp3", 124, 57, {0, 2, 3, 7, 8},
      {{{0, 3, 7}}, {{-4, 0, 3}}, {{-5, -2, 2}}, {{0, 3, 7}}, {{0, 3, 7}}, {{-4, 0, 3}}, {{-2, 2, 7}}, {{-5, 0, 3}}},
      3003, 0.7, 0.2, 0.75,
      [](Mix& mix, const Song& song, int bar, const Chord& chord, Noise& rng) {
        double b = bar * 4.0;
        Pad(mix, b, 4.0, song.key - 12, 0.07, {0.0, 0.4, 0.0}, 900.0);
        // The chord's middle tone, raised an octave when it lies below the key.
        Pad(mix, b, 4.0, song.key - 12 + chord.tones[1] + (chord.tones[1] < 0 ? 12 : 0), 0.05, {0.0, 0.4, 0.0}, 900.0);
        int root = song.key - 24 + Wrap12(chord.tones[0]);
        for (int k = 0; k < 8; ++k) Bass(mix, b + 0.5 * k, 0.4, root, k % 2 ? 0.18 : 0.28, {0.0, 0.0, 0.0});
        // Sixteenth notes over the chord's tones; the first sixteenth of each beat is louder.
        const int koto[] = {0, 2, 1, 2, 3, 2, 1, 2, 0, 2, 1, 2, 4, 3, 2, 1};
        for (int k = 0; k < 16; ++k)
          Pluck(mix, b + 0.25 * k, Tone(song, chord, koto[k], 0), k % 4 ? 0.08 : 0.12,
                {0.45, 0.25, 0.15}, 0.7, 0.993, rng.Below(100000) + 1);
        // Hits at beats 0, 1.5, 2, 3 and 3.5. Odd hits are higher (95 Hz) and to the right, and
        // the first is loudest.
        const double taiko[] = {0.0, 1.5, 2.0, 3.0, 3.5};
        for (int k = 0; k < 5; ++k)
          Tom(mix, b + taiko[k], k == 0 ? 0.95 : 0.6, k % 2 ? 95.0 : 70.0, k % 2 ? 0.3 : -0.2, 700 + bar * 5 + k);
        // A small high hit closes odd bars.
        if (bar % 2) Tom(mix, b + 3.75, 0.4, 120.0, 0.4, 800 + bar);
        for (int k = 0; k < 4; ++k) Hat(mix, b + k + 0.5, 0.15, -0.4, 0.015, 900 + bar * 4 + k);
      },
      [](Mix& mix, double beat, double beats, int midi, double velocity, uint32_t seed) {
        Lead(mix, beat, beats, midi, 0.16 * velocity, {-0.1, 0.45, 0.2}, true, seed);
      },
      64, 81, false});

  // Levels 5-6: a lazy, sunny breakfast: electric piano, walking bass, swing.
  songs.push_back(Song{
      "Breakfast_on_the_lunar_glade.mp3", 96, 65, {0, 2, 4, 5, 7, 9, 11},
      {{{0, 4, 7, 11}}, {{-3, 0, 4, 7}}, {{-10, -7, -3, 0}}, {{-5, -1, 2, 5}},
       {{0, 4, 7, 11}}, {{-3, 0, 4, 7}}, {{-10, -7, -3, 0}}, {{-5, -1, 2, 5}}},
      4004, 0.55, 0.15, 0.75,
      [](Mix& mix, const Song& song, int bar, const Chord& chord, Noise& rng) {
        double b = bar * 4.0;
        // Piano stabs on the off-beats (swung).
        const double stabs[] = {0.66, 2.66, 3.33};
        for (double s : stabs)
          for (int t : chord.tones) Bell(mix, b + s, 0.4, song.key - 12 + t, 0.07, {0.2, 0.3, 0.0}, 1.0, 1.4, 0.45);
        // A walking bass: root, chord tones, then a step into the next bar.
        int root = song.key - 24 + Wrap12(chord.tones[0]);
        const int walk[] = {0, 7, 4, 2};
        // k = 1 plays the chord's fifth above its root, k = 2 its third and k = 3 two semitones.
        // With {-10, -7, -3, 0} that is root, +7, +3, +2.
        for (int k = 0; k < 4; ++k)
          Bass(mix, b + k, 0.9, root + (k == 1 ? Wrap12(chord.tones[2] - chord.tones[0]) : walk[k] == 4 ? Wrap12(chord.tones[1] - chord.tones[0]) : walk[k]),
               0.32, {0.0, 0.05, 0.0});
        Kick(mix, b, 0.55);
        // A softer kick on the swung off-beat after beat 3.
        Kick(mix, b + 2.66, 0.4);
        Snare(mix, b + 1.0, 0.22, 1100 + bar);
        Snare(mix, b + 3.0, 0.22, 1200 + bar);
        for (int k = 0; k < 4; ++k) {
          Hat(mix, b + k, 0.2, 0.3, 0.03, 1300 + bar * 8 + k);
          Hat(mix, b + k + 0.66, 0.12, 0.3, 0.02, 1400 + bar * 8 + k);
        }
        (void)rng;
      },
      [](Mix& mix, double beat, double beats, int midi, double velocity, uint32_t) {
        Bell(mix, beat, beats, midi, 0.17 * velocity, {-0.2, 0.35, 0.2}, 4.0, 0.8, 0.7);
      },
      69, 86, true});

  // Levels 7-8: slow and uneasy: a dark drone, a heartbeat, echoing bells.
  songs.push_back(Song{
      "it_is_difficult_to_think_in_space_suit.mp3", 80, 64, {0, 1, 3, 5, 7, 8, 10},
      {{{0, 3, 7}}, {{1, 5, 8}}, {{0, 3, 7}}, {{-2, 1, 5}}, {{0, 3, 7}}, {{1, 5, 8}}, {{3, 7, 10}}, {{1, 5, 8}}},
      5005, 1.0, 0.45, 1.5,
      [](Mix& mix, const Song& song, int bar, const Chord& chord, Noise& rng) {
        double b = bar * 4.0;
        for (int t : chord.tones) Pad(mix, b, 4.0, song.key - 12 + t, 0.08, {0.0, 0.6, 0.0}, 800.0);
        Pad(mix, b, 4.0, song.key + 19, 0.025, {0.3, 0.7, 0.2}, 3000.0);  // a thin high shimmer
        Bass(mix, b, 3.5, song.key - 24 + Wrap12(chord.tones[0]), 0.32, {0.0, 0.1, 0.0});
        // Two pairs of kicks half a beat apart, like a heartbeat.
        Kick(mix, b, 0.6);
        Kick(mix, b + 0.5, 0.35);
        Kick(mix, b + 2.0, 0.5);
        Kick(mix, b + 2.5, 0.3);
        // Each beat's last sixteenth gets a quiet hat two times in three, on a random side.
        for (int k = 0; k < 4; ++k)
          if (rng.Below(3)) Hat(mix, b + k + 0.75, 0.1, rng.Below(2) ? -0.6 : 0.6, 0.012, 1500 + bar * 4 + k);
        // An answering pluck on odd bars.
        if (bar % 2 == 1)
          Pluck(mix, b + 3.0, Tone(song, chord, 2, 1), 0.1, {-0.5, 0.6, 0.5}, 1.5, 0.997, rng.Below(100000) + 1);
      },
      [](Mix& mix, double beat, double beats, int midi, double velocity, uint32_t) {
        Bell(mix, beat, beats, midi, 0.15 * velocity, {0.2, 0.6, 0.5}, 1.41, 1.5, 1.2);
      },
      64, 79, false});

  // Levels 9-10: the revolt: fast, driving and loud.
  songs.push_back(Song{
      "Revolt_on_the_spaceship.mp3", 140, 62, {0, 2, 3, 5, 7, 8, 10},
      {{{0, 3, 7}}, {{-4, 0, 3}}, {{-2, 2, 5}}, {{-5, -1, 2}}, {{0, 3, 7}}, {{-4, 0, 3}}, {{-7, -4, 0}}, {{-5, -1, 2}}},
      6006, 0.45, 0.2, 0.75,
      [](Mix& mix, const Song& song, int bar, const Chord& chord, Noise& rng) {
        double b = bar * 4.0;
        for (int t : chord.tones) Pad(mix, b, 4.0, song.key - 12 + t, 0.05, {0.0, 0.3, 0.0}, 2500.0);
        int root = song.key - 24 + Wrap12(chord.tones[0]);
        // Sixteenth-note bass, an octave up on the seventh of each eight, with each beat's first
        // sixteenth accented.
        for (int k = 0; k < 16; ++k)
          Bass(mix, b + 0.25 * k, 0.22, root + (k % 8 == 6 ? 12 : 0), k % 4 ? 0.22 : 0.3, {0.0, 0.0, 0.0});
        const int arp[] = {0, 1, 2, 1, 3, 2, 1, 2};
        // Plucks land a sixteenth after each eighth.
        for (int k = 0; k < 8; ++k)
          Pluck(mix, b + 0.5 * k + 0.25, Tone(song, chord, arp[k], 1), 0.08, {k % 2 ? 0.6 : -0.6, 0.2, 0.3}, 0.5,
                0.99, rng.Below(100000) + 1);
        for (int k = 0; k < 4; ++k) Kick(mix, b + k, 0.95);
        Snare(mix, b + 1.0, 0.5, 1600 + bar);
        Snare(mix, b + 3.0, 0.5, 1700 + bar);
        // A pickup snare closes every fourth bar.
        if (bar % 4 == 3) Snare(mix, b + 3.75, 0.3, 1750 + bar);
        for (int k = 0; k < 16; ++k) Hat(mix, b + 0.25 * k, k % 2 ? 0.14 : 0.24, 0.4, 0.015, 1800 + bar * 16 + k);
        if (bar % 8 == 0) Crash(mix, b, 0.6, 1900 + bar);
      },
      [](Mix& mix, double beat, double beats, int midi, double velocity, uint32_t seed) {
        Lead(mix, beat, beats, midi, 0.14 * velocity, {0.15, 0.25, 0.3}, false, seed);
      },
      62, 81, false});
  return songs;
}

}  // namespace

// Gathered once, on first call, in the order Songs builds them.
const std::vector<std::string>& GeneratedMusicNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const Song& song : Songs()) list.push_back(song.name);
    return list;
  }();
  return names;
}

// Rebuilds the song list and renders the matching song; an unknown name gives an empty vector.
std::vector<int16_t> SynthesizeTrack(const std::string& name) {
  for (const Song& song : Songs())
    if (name == song.name) return Render(song);
  return {};
}

bool GenerateMusic(CHDataBuild& build, std::string* error) {
  const std::vector<std::string>& names = GeneratedMusicNames();
  std::vector<std::vector<uint8_t>> files(names.size());
  std::vector<std::string> errors(names.size());
  std::vector<char> ok(names.size(), 0);
  // The tracks are independent: one thread a track, as far as the machine
  // has cores (at least two). Each track's bytes depend on the track alone.
  std::vector<char> provided(names.size(), 0);
  // Tracks the build already has are skipped and kept as they are.
  for (size_t i = 0; i < names.size(); ++i) provided[i] = HasEntry(build, "Music/" + names[i]);
  // hardware_concurrency may report 0; the max keeps at least two.
  const size_t cores = std::max(2u, std::thread::hardware_concurrency());
  const size_t lanes = std::max<size_t>(1, std::min(names.size(), cores));
  // Lane j handles tracks j, j + lanes and so on. Each thread writes only its own indices, and the
  // flags are char rather than bool, so neighbouring elements are separate bytes.
  auto work = [&](size_t first) {
    for (size_t i = first; i < names.size(); i += lanes)
      ok[i] = provided[i] || EncodeMp3(SynthesizeTrack(names[i]), kMusicChannels, kMusicRate, 112, &files[i], &errors[i]);
  };
  std::vector<std::thread> others;
  for (size_t lane = 1; lane < lanes; ++lane) others.emplace_back(work, lane);
  // The calling thread runs lane 0 itself.
  work(0);
  for (std::thread& t : others) t.join();
  // Results are added in name order. The first failure stops, reporting that track's encoder
  // message, and tracks added before it stay in the build.
  for (size_t i = 0; i < names.size(); ++i) {
    if (provided[i]) continue;
    if (!ok[i]) {
      if (error) *error = names[i] + ": " + errors[i];
      return false;
    }
    if (!build.Add("Music/" + names[i], std::move(files[i]), "music generator", error)) return false;
  }
  return true;
}
