// dinoherd_sound_synth: writes the game's sound effects and music from code.
//
//   dinoherd_sound_synth DATA_DIR     writes DATA_DIR/Sounds/Effects/<Name>.wav
//                                     and DATA_DIR/Sounds/Musics/<Name>.wav
//   dinoherd_sound_synth --check DATA_DIR
//                                     exits 1 unless DATA_DIR holds exactly what
//                                     this build would write (files edited or
//                                     the synthesiser changed without a rerun)
//   dinoherd_sound_synth --list       prints the clip names, one a line
//
// Every clip is 22050 Hz mono 16-bit PCM. Output is deterministic: the noise
// comes from a seeded generator of our own and nothing depends on the clock,
// so a rerun writes the same bytes.
//
// [SECTIONS]
//   Building blocks   oscillators, envelopes, glides, noise, filters, mixing
//   Effects           one recipe per effect name the game plays
//   Music             one seamless loop
//   Output            normalising, 16-bit conversion, WAV files
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 22050;
constexpr double PI = 3.14159265358979323846;

using Buffer = std::vector<double>;

int Samples(double seconds) { return static_cast<int>(std::lround(seconds * RATE)); }

// Equal-tempered pitch: midi 69 is A4 = 440 Hz.
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// =============================================================================
// [SECTION] Building blocks
// =============================================================================

// xorshift64*: small, fast and the same on every run and machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : _s(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    _s ^= _s >> 12;
    _s ^= _s << 25;
    _s ^= _s >> 27;
    return _s * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [-1, 1).
  double Bipolar() { return static_cast<double>(Next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

 private:
  uint64_t _s;
};

enum class Wave { Sine, Triangle, Square, Saw, Pulse25 };

// One period of `wave` at phase in [0, 1).
double Oscillate(Wave wave, double phase) {
  switch (wave) {
    case Wave::Sine: return std::sin(2.0 * PI * phase);
    case Wave::Triangle: return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    case Wave::Square: return phase < 0.5 ? 1.0 : -1.0;
    case Wave::Saw: return 2.0 * phase - 1.0;
    case Wave::Pulse25: return phase < 0.25 ? 1.0 : -1.0;
  }
  return 0.0;
}

// Attack (linear), then an exponential fall with time constant `decay`
// (0: hold), and a short linear release at the very end so notes never click.
struct Envelope {
  double attack = 0.005;  // s
  double decay = 0.0;     // s, time constant of the fall after the attack; 0 holds
  double release = 0.01;  // s, at the end of the note

  double At(double t, double length) const {
    double a = attack > 0 && t < attack ? t / attack : 1.0;
    if (decay > 0 && t > attack) a *= std::exp(-(t - attack) / decay);
    const double left = length - t;
    if (release > 0 && left < release) a *= std::max(0.0, left / release);
    return a;
  }
};

// Topology-preserving state-variable filter: stable for any cutoff below
// Nyquist, so cutoff sweeps can go anywhere.
class Svf {
 public:
  enum class Mode { Low, Band, High };
  Svf(Mode mode, double q) : _mode(mode), _k(1.0 / q) {}
  double Process(double in, double cutoffHz) {
    const double fc = std::clamp(cutoffHz, 20.0, RATE * 0.45);
    const double g = std::tan(PI * fc / RATE);
    const double a1 = 1.0 / (1.0 + g * (g + _k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = in - _ic2;
    const double v1 = a1 * _ic1 + a2 * v3;
    const double v2 = _ic2 + a2 * _ic1 + a3 * v3;
    _ic1 = 2.0 * v1 - _ic1;
    _ic2 = 2.0 * v2 - _ic2;
    switch (_mode) {
      case Mode::Low: return v2;
      case Mode::Band: return v1;
      case Mode::High: return in - _k * v1 - v2;
    }
    return v2;
  }

 private:
  Mode _mode;
  double _k;
  double _ic1 = 0, _ic2 = 0;
};

// Exponential glide from a to b as x goes 0 -> 1 (pitches and cutoffs move
// evenly in octaves, as ears hear them).
double Glide(double a, double b, double x) { return a * std::pow(b / a, std::clamp(x, 0.0, 1.0)); }

// Adds `voice` into `out` from sample `at`; with `wrap` a tail past the end
// continues at the start (seamless loops), otherwise the buffer grows.
void Mix(Buffer& out, const Buffer& voice, int at, double gain = 1.0, bool wrap = false) {
  if (!wrap && out.size() < static_cast<size_t>(at) + voice.size()) out.resize(static_cast<size_t>(at) + voice.size());
  for (size_t i = 0; i < voice.size(); ++i) {
    size_t j = static_cast<size_t>(at) + i;
    if (wrap) j %= out.size();
    out[j] += gain * voice[i];
  }
}

// A pitched note: waveform, pitch glide, vibrato, envelope and an optional
// low-pass whose cutoff glides too.
struct Tone {
  Wave wave = Wave::Sine;
  double f0 = 440, f1 = 0;  // Hz; f1 0 keeps f0
  double length = 0.2;      // s
  Envelope env;
  double vibratoHz = 0, vibratoSemitones = 0;
  double cutoff0 = 0, cutoff1 = 0;  // Hz; 0: no filter
  double q = 0.707;

  Buffer Render() const {
    const int n = Samples(length);
    Buffer b(static_cast<size_t>(n));
    Svf lp(Svf::Mode::Low, q);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / RATE;
      const double x = t / length;
      double f = f1 > 0 ? Glide(f0, f1, x) : f0;
      if (vibratoHz > 0) f *= std::pow(2.0, vibratoSemitones * std::sin(2.0 * PI * vibratoHz * t) / 12.0);
      double s = Oscillate(wave, phase);
      phase += f / RATE;
      phase -= std::floor(phase);
      if (cutoff0 > 0) s = lp.Process(s, cutoff1 > 0 ? Glide(cutoff0, cutoff1, x) : cutoff0);
      b[static_cast<size_t>(i)] = s * env.At(t, length);
    }
    return b;
  }
};

// Filtered white noise with an envelope; the cutoff glides over the burst.
struct Noise {
  Svf::Mode mode = Svf::Mode::Low;
  double cutoff0 = 2000, cutoff1 = 0;  // Hz; cutoff1 0 keeps cutoff0
  double q = 0.707;
  double length = 0.2;  // s
  Envelope env;
  uint64_t seed = 1;

  Buffer Render() const {
    const int n = Samples(length);
    Buffer b(static_cast<size_t>(n));
    Svf filter(mode, q);
    Rng rng(seed);
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / RATE;
      const double fc = cutoff1 > 0 ? Glide(cutoff0, cutoff1, t / length) : cutoff0;
      b[static_cast<size_t>(i)] = filter.Process(rng.Bipolar(), fc) * env.At(t, length);
    }
    return b;
  }
};

// Sparse crackles: single-sample impulses, rarer as the sound dies, through a
// band-pass so they read as debris or gravel rather than digital clicks.
Buffer Crackle(double length, double perSecond, double decay, double centreHz, uint64_t seed) {
  const int n = Samples(length);
  Buffer b(static_cast<size_t>(n));
  Svf band(Svf::Mode::Band, 2.0);
  Rng rng(seed);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / RATE;
    const double density = perSecond * std::exp(-t / decay) / RATE;
    const double impulse = rng.Unit() < density ? rng.Bipolar() * 4.0 : 0.0;
    b[static_cast<size_t>(i)] = band.Process(impulse, centreHz);
  }
  return b;
}

// =============================================================================
// [SECTION] Effects
// =============================================================================

// A punch: a low sine thump falling in pitch, a body of low-passed noise and
// a bright slap at the very start.
struct PunchShape {
  double thumpFrom, thumpTo;  // Hz
  double length;              // s
  double bodyCutoff;          // Hz, where the noise body starts its fall
  double slap;                // gain of the initial crack
  bool rebound;               // a softer second hit (a one-two)
  uint64_t seed;
};

Buffer Punch(const PunchShape& p) {
  Buffer out(static_cast<size_t>(Samples(p.length)));
  Tone thump{.wave = Wave::Sine, .f0 = p.thumpFrom, .f1 = p.thumpTo, .length = p.length,
             .env = {.attack = 0.002, .decay = p.length * 0.35, .release = 0.02}};
  Mix(out, thump.Render(), 0, 1.0);
  Noise body{.mode = Svf::Mode::Low, .cutoff0 = p.bodyCutoff, .cutoff1 = 250, .length = p.length * 0.7,
             .env = {.attack = 0.001, .decay = 0.035, .release = 0.01}, .seed = p.seed};
  Mix(out, body.Render(), 0, 0.8);
  Noise slap{.mode = Svf::Mode::High, .cutoff0 = 2500, .length = 0.012,
             .env = {.attack = 0.0005, .decay = 0.004, .release = 0.002}, .seed = p.seed + 7};
  Mix(out, slap.Render(), 0, p.slap);
  if (p.rebound) {
    Tone second = thump;
    second.f0 *= 0.8;
    second.f1 *= 0.8;
    second.length = p.length * 0.6;
    second.env.decay = second.length * 0.3;
    Mix(out, second.Render(), Samples(0.07), 0.55);
  }
  return out;
}

// A medium monster's footstep: a heavy sine thud under a triangle sub, the
// ground's gravel (low-passed noise and crackles) and, for some, a scuff.
struct StepShape {
  double thudFrom, thudTo;  // Hz
  double length;            // s
  double gravel;            // gain of the gravel
  double crackles;          // per second at the start
  double scuffDelay;        // s; 0: no scuff
  uint64_t seed;
};

Buffer Footstep(const StepShape& s) {
  Buffer out(static_cast<size_t>(Samples(s.length)));
  Tone thud{.wave = Wave::Sine, .f0 = s.thudFrom, .f1 = s.thudTo, .length = s.length,
            .env = {.attack = 0.004, .decay = s.length * 0.3, .release = 0.03}};
  Mix(out, thud.Render(), 0, 1.0);
  Tone sub{.wave = Wave::Triangle, .f0 = s.thudFrom * 0.5, .f1 = s.thudTo * 0.5, .length = s.length,
           .env = {.attack = 0.006, .decay = s.length * 0.25, .release = 0.03}, .cutoff0 = 200};
  Mix(out, sub.Render(), 0, 0.6);
  Noise gravel{.mode = Svf::Mode::Low, .cutoff0 = 900, .cutoff1 = 300, .length = s.length * 0.6,
               .env = {.attack = 0.002, .decay = 0.05, .release = 0.02}, .seed = s.seed};
  Mix(out, gravel.Render(), 0, s.gravel);
  Mix(out, Crackle(s.length * 0.5, s.crackles, 0.06, 1400, s.seed + 3), 0, 0.3);
  if (s.scuffDelay > 0) {
    Noise scuff{.mode = Svf::Mode::Band, .cutoff0 = 1200, .cutoff1 = 600, .q = 1.2, .length = 0.08,
                .env = {.attack = 0.01, .decay = 0.03, .release = 0.02}, .seed = s.seed + 11};
    Mix(out, scuff.Render(), Samples(s.scuffDelay), 0.35);
  }
  return out;
}

// Notes one after another: each starts `step` seconds after the last and rings
// for `ring` seconds (the last for `lastRing`).
Buffer Arpeggio(const std::vector<double>& midiNotes, double step, double ring, double lastRing, Wave wave,
                double cutoff, double vibrato = 0) {
  Buffer out;
  for (size_t i = 0; i < midiNotes.size(); ++i) {
    const bool last = i + 1 == midiNotes.size();
    Tone t{.wave = wave, .f0 = Midi(midiNotes[i]), .length = last ? lastRing : ring,
           .env = {.attack = 0.004, .decay = (last ? lastRing : ring) * 0.45, .release = 0.03},
           .vibratoHz = last ? 6.0 : 0.0, .vibratoSemitones = last ? vibrato : 0.0,
           .cutoff0 = cutoff};
    Mix(out, t.Render(), Samples(step * static_cast<double>(i)), 1.0);
    // An octave of sine above brightens square and triangle notes without harshness.
    Tone shine{.wave = Wave::Sine, .f0 = Midi(midiNotes[i] + 12), .length = t.length, .env = t.env};
    Mix(out, shine.Render(), Samples(step * static_cast<double>(i)), 0.25);
  }
  return out;
}

Buffer Explosion() {
  const double length = 1.0;
  Buffer out(static_cast<size_t>(Samples(length)));
  Noise blast{.mode = Svf::Mode::Low, .cutoff0 = 5000, .cutoff1 = 120, .q = 0.9, .length = length,
              .env = {.attack = 0.003, .decay = 0.3, .release = 0.05}, .seed = 1001};
  Mix(out, blast.Render(), 0, 1.0);
  Tone rumble{.wave = Wave::Sine, .f0 = 75, .f1 = 28, .length = length,
              .env = {.attack = 0.01, .decay = 0.35, .release = 0.05}};
  Mix(out, rumble.Render(), 0, 0.9);
  Noise crack{.mode = Svf::Mode::High, .cutoff0 = 1800, .length = 0.03,
              .env = {.attack = 0.0005, .decay = 0.01, .release = 0.005}, .seed = 1002};
  Mix(out, crack.Render(), 0, 0.9);
  Mix(out, Crackle(length * 0.8, 160, 0.25, 2200, 1003), Samples(0.05), 0.5);
  return out;
}

Buffer Win() {
  // C major rising to the octave, the top note held with a little vibrato.
  return Arpeggio({72, 76, 79, 84}, 0.11, 0.2, 0.6, Wave::Square, 3500, 0.25);
}

Buffer Lose() {
  // C minor falling to the low G; mellow saws, the last one sagging a semitone.
  Buffer out = Arpeggio({67, 63, 60}, 0.17, 0.26, 0.26, Wave::Saw, 1400);
  Tone sag{.wave = Wave::Saw, .f0 = Midi(55), .f1 = Midi(54), .length = 0.48,
           .env = {.attack = 0.006, .decay = 0.25, .release = 0.06}, .vibratoHz = 5.0,
           .vibratoSemitones = 0.2, .cutoff0 = 1200, .cutoff1 = 500};
  Mix(out, sag.Render(), Samples(0.51), 1.0);
  return out;
}

Buffer BPlay() {
  // A bright click and a quick upward blip, ringing into a chime.
  Buffer out;
  Noise click{.mode = Svf::Mode::High, .cutoff0 = 4000, .length = 0.006,
              .env = {.attack = 0.0003, .decay = 0.002, .release = 0.001}, .seed = 2001};
  Mix(out, click.Render(), 0, 0.8);
  Tone blip{.wave = Wave::Square, .f0 = 880, .f1 = 1320, .length = 0.07,
            .env = {.attack = 0.002, .decay = 0.05, .release = 0.01}, .cutoff0 = 5000};
  Mix(out, blip.Render(), 0, 0.6);
  Tone chime{.wave = Wave::Sine, .f0 = 1760, .length = 0.22, .env = {.attack = 0.003, .decay = 0.07, .release = 0.02}};
  Mix(out, chime.Render(), Samples(0.05), 0.7);
  return out;
}

Buffer SelectMove() {
  // The lightest tick: a short high sine with a click on top.
  Buffer out;
  Tone tick{.wave = Wave::Sine, .f0 = 1250, .f1 = 1100, .length = 0.1,
            .env = {.attack = 0.001, .decay = 0.018, .release = 0.01}};
  Mix(out, tick.Render(), 0, 1.0);
  Noise click{.mode = Svf::Mode::High, .cutoff0 = 5000, .length = 0.004,
              .env = {.attack = 0.0002, .decay = 0.0015, .release = 0.001}, .seed = 2101};
  Mix(out, click.Render(), 0, 0.4);
  return out;
}

Buffer SelectOk() {
  // Two soft notes up a fourth: a confirmation.
  return Arpeggio({83, 88}, 0.075, 0.1, 0.18, Wave::Pulse25, 4500);
}

Buffer SelectShop() {
  // A coin: a short note then a higher one that rings.
  Buffer out;
  Tone first{.wave = Wave::Square, .f0 = Midi(83), .length = 0.07,
             .env = {.attack = 0.001, .decay = 0.0, .release = 0.01}, .cutoff0 = 6000};
  Mix(out, first.Render(), 0, 0.7);
  Tone second{.wave = Wave::Square, .f0 = Midi(88), .length = 0.33,
              .env = {.attack = 0.001, .decay = 0.1, .release = 0.03}, .cutoff0 = 6000};
  Mix(out, second.Render(), Samples(0.07), 0.7);
  return out;
}

Buffer SwitchDino() {
  // A whoosh (band-passed noise sweeping up) with a rising triangle and a pop.
  const double length = 0.32;
  Buffer out(static_cast<size_t>(Samples(length)));
  Noise whoosh{.mode = Svf::Mode::Band, .cutoff0 = 400, .cutoff1 = 3200, .q = 1.5, .length = length,
               .env = {.attack = 0.12, .decay = 0.0, .release = 0.14}, .seed = 3001};
  Mix(out, whoosh.Render(), 0, 1.0);
  Tone rise{.wave = Wave::Triangle, .f0 = 300, .f1 = 900, .length = 0.22,
            .env = {.attack = 0.02, .decay = 0.0, .release = 0.08}};
  Mix(out, rise.Render(), 0, 0.5);
  Tone pop{.wave = Wave::Sine, .f0 = 900, .f1 = 1400, .length = 0.08,
           .env = {.attack = 0.001, .decay = 0.025, .release = 0.01}};
  Mix(out, pop.Render(), Samples(0.22), 0.7);
  return out;
}

Buffer GrabDinosaur() {
  // A round "bloop": a sine swooping up with its octave, quickly gone.
  Buffer out;
  Tone bloop{.wave = Wave::Sine, .f0 = 240, .f1 = 720, .length = 0.16,
             .env = {.attack = 0.003, .decay = 0.06, .release = 0.02}};
  Mix(out, bloop.Render(), 0, 1.0);
  Tone octave = bloop;
  octave.f0 *= 2;
  octave.f1 *= 2;
  Mix(out, octave.Render(), 0, 0.3);
  return out;
}

Buffer Success3() {
  // A strummed C major triad, then the octave chord with sparkles above it.
  Buffer out;
  const std::vector<double> triad = {60, 64, 67};
  for (size_t i = 0; i < triad.size(); ++i) {
    Tone t{.wave = Wave::Triangle, .f0 = Midi(triad[i] + 12), .length = 0.25,
           .env = {.attack = 0.003, .decay = 0.1, .release = 0.03}};
    Mix(out, t.Render(), Samples(0.03 * static_cast<double>(i)), 0.5);
  }
  for (size_t i = 0; i < triad.size(); ++i) {
    Tone t{.wave = Wave::Square, .f0 = Midi(triad[i] + 24), .length = 0.55,
           .env = {.attack = 0.004, .decay = 0.22, .release = 0.05}, .vibratoHz = 6, .vibratoSemitones = 0.15,
           .cutoff0 = 4000};
    Mix(out, t.Render(), Samples(0.2 + 0.02 * static_cast<double>(i)), 0.35);
  }
  Rng rng(4001);
  for (int i = 0; i < 6; ++i) {
    Tone sparkle{.wave = Wave::Sine, .f0 = Midi(96 + 12 * rng.Unit()), .length = 0.07,
                 .env = {.attack = 0.001, .decay = 0.02, .release = 0.01}};
    Mix(out, sparkle.Render(), Samples(0.25 + 0.07 * i), 0.25);
  }
  return out;
}

Buffer Giant() {
  // Growth: a growling saw climbing an octave while its filter opens, over a rumble.
  const double length = 0.9;
  Buffer out(static_cast<size_t>(Samples(length)));
  Tone growl{.wave = Wave::Saw, .f0 = 55, .f1 = 110, .length = length,
             .env = {.attack = 0.08, .decay = 0.0, .release = 0.2}, .vibratoHz = 9, .vibratoSemitones = 0.4,
             .cutoff0 = 250, .cutoff1 = 1800, .q = 2.5};
  Buffer g = growl.Render();
  // An 18 Hz tremolo makes the growl rough, like a throat.
  for (size_t i = 0; i < g.size(); ++i)
    g[i] *= 0.75 + 0.25 * std::sin(2.0 * PI * 18.0 * static_cast<double>(i) / RATE);
  Mix(out, g, 0, 1.0);
  Tone body{.wave = Wave::Sine, .f0 = 45, .f1 = 90, .length = length,
            .env = {.attack = 0.05, .decay = 0.0, .release = 0.2}};
  Mix(out, body.Render(), 0, 0.7);
  Noise rumble{.mode = Svf::Mode::Low, .cutoff0 = 200, .cutoff1 = 500, .length = length,
               .env = {.attack = 0.1, .decay = 0.5, .release = 0.2}, .seed = 5001};
  Mix(out, rumble.Render(), 0, 0.5);
  return out;
}

Buffer Invincibility() {
  // A shimmer: a fast high arpeggio twice round, over a rising sweep.
  Buffer out;
  const std::vector<double> notes = {84, 88, 91, 96, 88, 91, 96, 100};
  for (size_t i = 0; i < notes.size(); ++i) {
    Tone t{.wave = Wave::Sine, .f0 = Midi(notes[i]), .length = 0.16,
           .env = {.attack = 0.002, .decay = 0.06, .release = 0.02}, .vibratoHz = 12, .vibratoSemitones = 0.2};
    Mix(out, t.Render(), Samples(0.055 * static_cast<double>(i)), 0.6);
  }
  Tone sweep{.wave = Wave::Triangle, .f0 = 400, .f1 = 1600, .length = 0.6,
             .env = {.attack = 0.05, .decay = 0.0, .release = 0.25}, .vibratoHz = 20, .vibratoSemitones = 0.3};
  Mix(out, sweep.Render(), 0, 0.35);
  Noise air{.mode = Svf::Mode::High, .cutoff0 = 6000, .length = 0.6,
            .env = {.attack = 0.05, .decay = 0.2, .release = 0.2}, .seed = 6001};
  Mix(out, air.Render(), 0, 0.15);
  return out;
}

struct Clip {
  std::string name;
  double peak;  // loudest sample, of full scale: quiet ticks, loud explosions
  std::function<Buffer()> make;
};

std::vector<Clip> Effects() {
  std::vector<Clip> clips = {
      {"Explosion", 0.95, Explosion},
      {"SwitchDino", 0.7, SwitchDino},
      {"BPlay", 0.75, BPlay},
      {"SelectShop", 0.6, SelectShop},
      {"SelectMove", 0.5, SelectMove},
      {"SelectOk", 0.6, SelectOk},
      {"GrabDinosaur", 0.75, GrabDinosaur},
      {"Success3", 0.75, Success3},
      {"Giant", 0.85, Giant},
      {"Invincibility", 0.7, Invincibility},
      {"Lose", 0.75, Lose},
      {"Win", 0.75, Win},
      {"Punch1", 0.9, [] { return Punch({160, 50, 0.18, 1800, 0.5, false, 101}); }},
      {"Punch2", 0.9, [] { return Punch({125, 38, 0.24, 1200, 0.3, false, 102}); }},
      {"Punch3", 0.9, [] { return Punch({200, 62, 0.15, 2600, 0.8, false, 103}); }},
      {"Punch4", 0.9, [] { return Punch({145, 44, 0.22, 1500, 0.45, true, 104}); }},
      {"MediumMonster1", 0.85, [] { return Footstep({95, 40, 0.3, 0.5, 120, 0, 201}); }},
      {"MediumMonster2", 0.85, [] { return Footstep({80, 34, 0.36, 0.4, 80, 0.12, 202}); }},
      {"MediumMonster3", 0.85, [] { return Footstep({110, 46, 0.26, 0.7, 200, 0, 203}); }},
      {"MediumMonster4", 0.85, [] { return Footstep({70, 30, 0.4, 0.35, 60, 0.16, 204}); }},
      {"MediumMonster5", 0.85, [] { return Footstep({100, 36, 0.32, 0.6, 150, 0.09, 205}); }},
  };
  return clips;
}

// =============================================================================
// [SECTION] Music
// =============================================================================

// "Theme": 8 bars at 140 beats per minute in C (C, A minor, F, G, two bars
// each): a bouncing bass, off-beat chord stabs, a pentatonic lead and drums.
// The loop is exactly 32 beats; every note that rings past the end continues
// at the start, so the loop point is seamless.
Buffer Theme() {
  constexpr double BPM = 140;
  const double beat = 60.0 / BPM;
  const int total = Samples(beat * 32);
  Buffer out(static_cast<size_t>(total));
  auto at = [&](double beats) { return Samples(beats * beat); };

  const std::vector<std::vector<double>> chords = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  const std::vector<double> roots = {36, 33, 29, 31};
  for (int bar = 0; bar < 8; ++bar) {
    const int c = bar / 2;
    for (int eighth = 0; eighth < 8; ++eighth) {
      const double when = bar * 4 + eighth * 0.5;
      // Bass: root and octave alternating, the fifth on the last eighth of each bar.
      double note = roots[c] + (eighth % 2 ? 12 : 0);
      if (eighth == 7) note = roots[c] + 7;
      Tone bass{.wave = Wave::Triangle, .f0 = Midi(note), .length = beat * 0.45,
                .env = {.attack = 0.004, .decay = beat * 0.5, .release = 0.02}, .cutoff0 = 900};
      Mix(out, bass.Render(), at(when), 0.55, true);
      // Chord stabs on the off-beats.
      if (eighth % 2 == 1) {
        for (double n : chords[c]) {
          Tone stab{.wave = Wave::Pulse25, .f0 = Midi(n + 12), .length = beat * 0.3,
                    .env = {.attack = 0.003, .decay = beat * 0.2, .release = 0.02}, .cutoff0 = 2200};
          Mix(out, stab.Render(), at(when), 0.1, true);
        }
      }
    }
  }

  // Lead: (midi note or 0 for a rest, length in beats), 32 beats in all.
  const std::vector<std::pair<double, double>> lead = {
      {72, 1}, {76, 0.5}, {79, 0.5}, {81, 1}, {79, 1},        {76, 1}, {74, 0.5}, {72, 0.5}, {74, 2},
      {69, 1}, {72, 0.5}, {76, 0.5}, {77, 1}, {76, 1},        {74, 1}, {72, 1}, {69, 2},
      {65, 1}, {69, 0.5}, {72, 0.5}, {74, 1}, {72, 0.5}, {69, 0.5}, {72, 2}, {77, 1}, {76, 1},
      {74, 1}, {71, 0.5}, {74, 0.5}, {79, 1}, {77, 0.5}, {76, 0.5}, {74, 1.5}, {0, 0.5}, {71, 1}, {67, 1}};
  double when = 0;
  for (auto [note, beats] : lead) {
    if (note > 0) {
      Tone t{.wave = Wave::Square, .f0 = Midi(note), .length = beats * beat * 0.9,
             .env = {.attack = 0.006, .decay = beats * beat * 0.8, .release = 0.03}, .vibratoHz = 5.5,
             .vibratoSemitones = 0.12, .cutoff0 = 2600};
      Mix(out, t.Render(), at(when), 0.22, true);
    }
    when += beats;
  }
  if (when != 32) std::fprintf(stderr, "dinoherd_sound_synth: the Theme lead lasts %g beats, not 32\n", when);

  // Drums: kick on 1 and 3, snare on 2 and 4, closed hats on the eighths.
  Tone kick{.wave = Wave::Sine, .f0 = 140, .f1 = 42, .length = 0.18,
            .env = {.attack = 0.001, .decay = 0.06, .release = 0.02}};
  const Buffer kickSound = kick.Render();
  Noise snare{.mode = Svf::Mode::Band, .cutoff0 = 1800, .q = 0.8, .length = 0.14,
              .env = {.attack = 0.001, .decay = 0.04, .release = 0.02}, .seed = 7001};
  const Buffer snareSound = snare.Render();
  Noise hat{.mode = Svf::Mode::High, .cutoff0 = 7000, .length = 0.04,
            .env = {.attack = 0.0005, .decay = 0.012, .release = 0.005}, .seed = 7002};
  const Buffer hatSound = hat.Render();
  for (int b = 0; b < 32; ++b) {
    Mix(out, b % 2 == 0 ? kickSound : snareSound, at(b), b % 2 == 0 ? 0.7 : 0.35, true);
    Mix(out, hatSound, at(b), 0.12, true);
    Mix(out, hatSound, at(b + 0.5), 0.08, true);
  }
  return out;
}

std::vector<Clip> Musics() { return {{"Theme", 0.7, Theme}}; }

// =============================================================================
// [SECTION] Output
// =============================================================================

// Scales to `peak`, fades the edges of one-shot clips (a loop keeps its ends,
// which already meet), and converts to 16-bit with rounding.
std::vector<int16_t> Finish(Buffer b, double peak, bool loop) {
  if (!loop) {
    const size_t in = std::min(b.size(), static_cast<size_t>(Samples(0.002)));
    const size_t out = std::min(b.size(), static_cast<size_t>(Samples(0.01)));
    for (size_t i = 0; i < in; ++i) b[i] *= static_cast<double>(i) / static_cast<double>(in);
    for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
  }
  double loudest = 0;
  for (double s : b) loudest = std::max(loudest, std::abs(s));
  const double gain = loudest > 0 ? peak / loudest : 0.0;
  std::vector<int16_t> pcm(b.size());
  for (size_t i = 0; i < b.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(b[i] * gain, -1.0, 1.0) * 32767.0));
  return pcm;
}

bool WriteWav(const fs::path& file, const std::vector<int16_t>& pcm) {
  SF_INFO info{};
  info.samplerate = RATE;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "dinoherd_sound_synth: cannot write %s: %s\n", file.c_str(), sf_strerror(nullptr));
    return false;
  }
  // No PEAK chunk: it carries a time stamp, and the files must not change between runs.
  sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  const sf_count_t written = sf_write_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
  const bool ok = written == static_cast<sf_count_t>(pcm.size());
  if (!ok) std::fprintf(stderr, "dinoherd_sound_synth: short write to %s: %s\n", file.c_str(), sf_strerror(f));
  sf_close(f);
  return ok;
}

bool WriteAll(const fs::path& folder, const std::vector<Clip>& clips, bool loop, bool quiet = false) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "dinoherd_sound_synth: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
    return false;
  }
  bool ok = true;
  for (const Clip& c : clips) {
    const std::vector<int16_t> pcm = Finish(c.make(), c.peak, loop);
    const fs::path file = folder / (c.name + ".wav");
    if (!WriteWav(file, pcm)) {
      ok = false;
      continue;
    }
    if (!quiet) std::printf("%-40s %6.3f s\n", file.c_str(), static_cast<double>(pcm.size()) / RATE);
  }
  return ok;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes everything into a scratch folder and compares it file by file with
// `data`; extra clips in `data` count as differences too.
int Check(const fs::path& data) {
  const fs::path scratch = fs::temp_directory_path() / ("dinoherd-synth-check-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(scratch, ec);
  const bool wrote = WriteAll(scratch / "Sounds" / "Effects", Effects(), false, true) &&
                     WriteAll(scratch / "Sounds" / "Musics", Musics(), true, true);
  int differences = wrote ? 0 : 1;
  for (const char* folder : {"Sounds/Effects", "Sounds/Musics"}) {
    for (const auto& entry : fs::directory_iterator(scratch / folder, ec)) {
      const fs::path committed = data / folder / entry.path().filename();
      if (!fs::exists(committed)) {
        std::fprintf(stderr, "missing: %s\n", committed.c_str());
        ++differences;
      } else if (ReadBytes(committed) != ReadBytes(entry.path())) {
        std::fprintf(stderr, "differs from the synthesiser's output: %s\n", committed.c_str());
        ++differences;
      }
    }
    for (const auto& entry : fs::directory_iterator(data / folder, ec))
      if (entry.path().extension() == ".wav" && !fs::exists(scratch / folder / entry.path().filename())) {
        std::fprintf(stderr, "not made by the synthesiser: %s\n", entry.path().c_str());
        ++differences;
      }
  }
  fs::remove_all(scratch, ec);
  if (differences) std::fprintf(stderr, "rerun: dinoherd_sound_synth %s\n", data.c_str());
  return differences ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 3 && first == "--check") return Check(argv[2]);
  if (argc != 2 || first == "--help" || first == "-h" || first == "--check") {
    std::fprintf(stderr, "usage: dinoherd_sound_synth DATA_DIR | --check DATA_DIR | --list\n");
    return 2;
  }
  if (std::string(argv[1]) == "--list") {
    for (const Clip& c : Effects()) std::printf("Sounds/Effects/%s\n", c.name.c_str());
    for (const Clip& c : Musics()) std::printf("Sounds/Musics/%s\n", c.name.c_str());
    return 0;
  }
  const fs::path data = argv[1];
  const bool effects = WriteAll(data / "Sounds" / "Effects", Effects(), /*loop=*/false);
  const bool musics = WriteAll(data / "Sounds" / "Musics", Musics(), /*loop=*/true);
  return effects && musics ? 0 : 1;
}
