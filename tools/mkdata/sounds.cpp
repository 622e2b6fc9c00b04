// Every file of the sound table: effects synthesised from the voices in
// data/sounds.txt (oscillators and noise with sweeps and envelopes), the
// spoken announcements from espeak-ng, the two music loops from the
// patterns in data/music/; each encoded as MPEG-2 Layer II at 22050 Hz by
// twolame and scrambled with the program's sound key into ".WAC".
#include <espeak-ng/speak_lib.h>
#include <twolame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "audio/sound_system.h"
#include "core/keys.h"
#include "tools/mkdata/mkdata.h"

namespace mkdata {

namespace {

// Synthesis, speech and the encoder all share this rate; nothing here resamples, so a change must
// suit all three.
constexpr int Rate = 22050;
constexpr float Pi = 3.14159265f;

// A small generator with its own state: the same seed gives the same noise, which keeps the
// rendered samples repeatable from build to build.
struct Lcg {
  uint32_t s;
  float Next() {  // -1..1
    s = s * 1664525u + 1013904223u;
    // Reading the state as signed and dividing by 2^31 spreads it over the range: 0x80000000 gives
    // -1, 0x40000000 gives 0.5.
    return float(int32_t(s)) / 2147483648.0f;
  }
};

// Frequencies are in cycles per second, times in seconds. The braced initialisers depend on the
// field order, and start comes last so that six values leave it at 0.
struct Voice {
  std::string wave;
  float f0, f1, attack, decay, gain, start = 0;
};

// The phase counts whole cycles, not radians, and p is the fraction within the current one. Only
// noise uses rng, held and lastPhase, which the caller must keep from sample to sample.
float Osc(const std::string& wave, float phase, Lcg& rng, float& held, float& lastPhase) {
  float p = phase - std::floor(phase);
  if (wave == "sine") return std::sin(2 * Pi * p);
  if (wave == "square") return p < 0.5f ? 0.7f : -0.7f;
  if (wave == "saw") return 2 * p - 1;
  // Runs from 1 at p = 0 down to -1 at p = 0.5 and back up.
  if (wave == "tri") return 4 * std::fabs(p - 0.5f) - 1;
  // noise: a new random value each cycle, so the frequency colours it
  if (phase - lastPhase >= 1.0f || lastPhase > phase) {
    // At 6000 cycles per second this happens about every 3.7 samples; in between, the old value is
    // held. Before the first full cycle, held is still the caller's 0.
    held = rng.Next();
    lastPhase = std::floor(phase);
  }
  return held;
}

// Adds the voice to what out already holds, growing it when needed, so several calls mix into one
// sound. Both frequencies, the decay and the length must be above 0.
void Render(std::vector<float>& out, const Voice& v, float length, uint32_t seed) {
  Lcg rng{seed};
  float phase = 0, held = 0, last = 0;
  size_t first = size_t(v.start * Rate), n = size_t(length * Rate);
  if (out.size() < first + n) out.resize(first + n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / Rate;
    // The sweep is even in pitch, not in frequency: from 400 to 100 it passes 200 halfway.
    float f = v.f0 * std::pow(v.f1 / v.f0, std::min(1.0f, t / length));
    // Summing the phase step by step keeps the wave continuous while the frequency moves.
    phase += f / Rate;
    // Rises in a straight line to 1 over the attack, then drops to about 37% with each further
    // decay time.
    float env = t < v.attack ? t / v.attack : std::exp(-(t - v.attack) / v.decay);
    // The factor 200 makes the fade cover the last 1/200 second, about 110 samples.
    float tail = std::min(1.0f, (length - t) * 200.0f);  // no click at the end
    out[first + i] += Osc(v.wave, phase, rng, held, last) * env * tail * v.gain;
  }
}

// A null right means mono. Otherwise right needs at least as many samples as left, whose size
// drives the loop.
std::vector<uint8_t> Encode(const std::string& what, const std::vector<float>& left, const std::vector<float>* right) {
  twolame_options* o = twolame_init();
  if (!o) Fail(what, "twolame cannot start");
  int channels = right ? 2 : 1;
  twolame_set_version(o, TWOLAME_MPEG2);
  twolame_set_in_samplerate(o, Rate);
  twolame_set_out_samplerate(o, Rate);
  twolame_set_num_channels(o, channels);
  twolame_set_mode(o, right ? TWOLAME_JOINT_STEREO : TWOLAME_MONO);
  twolame_set_bitrate(o, right ? 96 : 64);
  twolame_set_verbosity(o, 0);
  if (twolame_init_params(o) != 0) {
    twolame_close(&o);
    Fail(what, "twolame refused the parameters");
  }
  size_t n = left.size();
  std::vector<short> l(n), r(n);
  for (size_t i = 0; i < n; ++i) {
    // Clamping first keeps the product inside a short; full scale becomes 30000, a little below
    // the limit of 32767.
    l[i] = short(std::lround(std::clamp(left[i], -1.0f, 1.0f) * 30000.0f));
    r[i] = right ? short(std::lround(std::clamp((*right)[i], -1.0f, 1.0f) * 30000.0f)) : l[i];
  }
  // Far more than the stream needs: one second of stereo at 96 kbit/s is about 12000 bytes,
  // against 44100 here. The fixed part covers very short sounds and the flush.
  std::vector<uint8_t> mp2(n * 2 + 16384);
  int got = twolame_encode_buffer(o, l.data(), r.data(), int(n), mp2.data(), int(mp2.size()));
  if (got < 0) Fail(what, "twolame failed to encode");
  // The encoder holds back samples that do not fill a frame. The flush writes them right behind
  // the first got bytes; without it the end of the sound would be missing.
  int tail = twolame_encode_flush(o, mp2.data() + got, int(mp2.size()) - got);
  twolame_close(&o);
  if (tail < 0) Fail(what, "twolame failed to flush");
  mp2.resize(size_t(got + tail));
  // XOR with one constant byte undoes itself, so the same step restores the stream.
  for (uint8_t& b : mp2) b ^= keys::SoundXorKey;
  return mp2;
}

void Normalise(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  // A silent or empty buffer has no peak and is left alone, which avoids dividing by zero.
  if (m > 0)
    for (float& v : s) v *= peak / m;
}

// espeak-ng writes its samples through this callback.
std::vector<short>* g_speech = nullptr;
// The library delivers speech in pieces, so each is appended; a null wav marks the end. Returning
// 0 asks it to go on.
int SpeechCallback(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0 && g_speech) g_speech->insert(g_speech->end(), wav, wav + count);
  return 0;
}

std::vector<float> Speak(const std::string& what, const std::string& text, int pitch) {
  // The library is set up once per run; rate and pitch are set again on every call.
  static bool ready = false;
  if (!ready) {
    // The call returns the sample rate, or a negative value on failure, so one comparison catches
    // both.
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) != Rate) Fail(what, "espeak-ng does not run at 22050 Hz");
    espeak_SetSynthCallback(SpeechCallback);
    if (espeak_SetVoiceByName("en") != EE_OK) Fail(what, "espeak-ng has no English voice");
    ready = true;
  }
  espeak_SetParameter(espeakRATE, 150, 0);
  espeak_SetParameter(espeakPITCH, pitch, 0);
  std::vector<short> pcm;
  // The callback has no other way to reach pcm. The pointer must be cleared before pcm goes out of
  // scope, and only after espeak_Synchronize has let the speech finish.
  g_speech = &pcm;
  espeak_ERROR e = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  espeak_Synchronize();
  g_speech = nullptr;
  if (e != EE_OK || pcm.empty()) Fail(what, "espeak-ng made no speech");
  std::vector<float> out(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) out[i] = pcm[i] / 32768.0f;
  Normalise(out, 0.9f);
  return out;
}

float NoteFrequency(const std::string& note, const Line& where) {
  // C4, F#3, Bb2 ...; "-" is a rest
  static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') Fail(where.Where(), "bad note '" + note + "'");
  // Semitones above C within the octave: C is 0, A is 9.
  int s = semis[note[0] - 'A'];
  size_t i = 1;
  if (note[i] == '#') ++s, ++i;
  else if (note[i] == 'b') --s, ++i;
  // Checked again because an accidental moves i: "C#" passes the first length test but has no
  // octave digit.
  if (i >= note.size() || note[i] < '0' || note[i] > '8') Fail(where.Where(), "bad note '" + note + "'");
  int octave = note[i] - '0';
  // Counts semitones from A4: A4 gives 0 and 440, C4 gives -9 and about 261.6.
  return 440.0f * std::pow(2.0f, float((octave - 4) * 12 + s - 9) / 12.0f);
}

// A music loop: tracks of notes, one per step, at a tempo; the loop's end
// meets its start.
void Music(const std::string& src, const std::string& file, std::vector<float>& left, std::vector<float>& right) {
  float stepSeconds = 0.125f;
  int repeats = 1;
  struct Track {
    std::string wave;
    float gain, pan, decay;
    std::vector<std::string> notes;
    Line where;
  };
  std::vector<Track> tracks;
  for (const Line& l : ReadLines(src, "music/" + file)) {
    const std::string& k = l.Word(0);
    // A step is a quarter of a beat: tempo 120 gives 0.125 seconds, the same as the default.
    if (k == "tempo") stepSeconds = 60.0f / float(l.Number(1)) / 4.0f;
    else if (k == "repeat") repeats = l.Int(1);
    else if (k == "track") {
      l.NeedWords(6);  // track WAVE GAIN PAN DECAY notes...
      Track t{l.words[1], float(l.Number(2)), float(l.Number(3)), float(l.Number(4)), {}, l};
      for (size_t i = 5; i < l.words.size(); ++i) t.notes.push_back(l.words[i]);
      tracks.push_back(t);
    } else Fail(l.Where(), "unknown word '" + k + "'");
  }
  if (tracks.empty() || repeats < 1 || repeats > 16) Fail(src + "/music/" + file, "needs tracks and a repeat of 1..16");
  size_t steps = 0;
  for (const Track& t : tracks) steps = std::max(steps, t.notes.size());
  // The longest track sets the loop: 16 steps, 2 repeats and 0.125 seconds give 4 seconds, or
  // 88200 samples.
  size_t total = size_t(float(steps * repeats) * stepSeconds * Rate);
  left.assign(total, 0.0f);
  right.assign(total, 0.0f);
  uint32_t seed = 7;
  for (const Track& t : tracks)
    for (int rep = 0; rep < repeats; ++rep)
      for (size_t i = 0; i < t.notes.size(); ++i) {
        const std::string& n = t.notes[i];
        if (n == "-") continue;
        std::vector<float> note;
        Voice v;
        if (n == "K" || n == "S" || n == "H") {  // kick, snare, hat
          v = n == "K" ? Voice{"sine", 120, 45, 0.002f, 0.09f, 1.0f} : n == "S" ? Voice{"noise", 6000, 3000, 0.001f, 0.07f, 0.7f}
                                                                       : Voice{"noise", 11000, 11000, 0.001f, 0.02f, 0.35f};
          // Each drum hit takes a new seed so that its noise differs from the last; tuned notes do
          // not advance it.
          Render(note, v, 0.25f, seed++);
        } else {
          float f = NoteFrequency(n, t.where);
          v = {t.wave, f, f, 0.005f, t.decay, 1.0f};
          // Four decay times bring the note below 2% of its level; the cap of four steps still
          // lets it ring over the notes that follow.
          Render(note, v, std::min(t.decay * 4, stepSeconds * 4), seed);
          // A second voice 0.4% sharper at half gain thickens the tone: at 440 the two beat about
          // 1.8 times a second.
          Voice detune{t.wave, f * 1.004f, f * 1.004f, 0.005f, t.decay, 0.5f};
          Render(note, detune, std::min(t.decay * 4, stepSeconds * 4), seed);
        }
        // Repeats are spaced by the track's own length, not the longest one's, so a shorter track
        // starts its next round earlier.
        size_t at = size_t(float(rep * t.notes.size() + i) * stepSeconds * Rate);
        // Pan runs from -1 for left to 1 for right; at 0 each side gets half the gain.
        float gl = t.gain * (1 - t.pan) * 0.5f, gr = t.gain * (1 + t.pan) * 0.5f;
        for (size_t k = 0; k < note.size(); ++k) {
          size_t j = (at + k) % total;  // what rings past the end wraps to the start
          left[j] += note[k] * gl;
          right[j] += note[k] * gr;
        }
      }
  float m = 0;
  // One peak is taken over both channels, so scaling keeps the balance between them.
  for (size_t i = 0; i < total; ++i) m = std::max({m, std::fabs(left[i]), std::fabs(right[i])});
  if (m > 0)
    for (size_t i = 0; i < total; ++i) left[i] *= 0.85f / m, right[i] *= 0.85f / m;
}

}  // namespace

void BuildSounds(const std::string& src, Output& out) {
  std::map<std::string, bool> wanted;
  // Starts every path of the sound table as not made; the last loop stops the build if one still
  // is.
  for (int i = 0; i < SoundTableRowCount; ++i) wanted[SoundTable()[i].path] = false;
  std::string current;
  float length = 0;
  std::vector<float> pcm;
  uint32_t seed = 1;
  // An effect stays open while its voice lines add to pcm, and this closes it. Clearing current
  // makes a second call do nothing.
  auto finish = [&]() {
    if (current.empty()) return;
    Normalise(pcm, 0.8f);
    out.Add(current, Encode(current, pcm, nullptr));
    wanted[current] = true;
    current.clear();
  };
  for (const Line& l : ReadLines(src, "sounds.txt")) {
    const std::string& k = l.Word(0);
    if (k == "effect") {
      finish();
      l.NeedWords(3);  // effect FILE SECONDS
      current = l.words[1];
      length = float(l.Number(2));
      // Written as a negated test so that a NaN fails as well; both limits are exclusive.
      if (!(length > 0.01f && length < 30.0f)) Fail(l.Where(), "length must be 0.01..30 seconds");
      pcm.assign(size_t(length * Rate), 0.0f);
    } else if (k == "voice") {
      if (current.empty()) Fail(l.Where(), "a voice outside an effect");
      l.NeedWords(7);  // voice WAVE F0 F1 ATTACK DECAY GAIN [START]
      static const std::set<std::string> waves = {"sine", "square", "saw", "tri", "noise"};
      if (!waves.count(l.words[1])) Fail(l.Where(), "unknown wave '" + l.words[1] + "'");
      Voice v{l.words[1], float(l.Number(2)), float(l.Number(3)), float(l.Number(4)), float(l.Number(5)), float(l.Number(6))};
      if (l.words.size() > 7) v.start = float(l.Number(7));
      if (!(v.f0 > 0 && v.f1 > 0 && v.attack > 0 && v.decay > 0 && v.start >= 0 && v.start < length))
        Fail(l.Where(), "frequencies, attack and decay must be above 0, the start inside the effect");
      // The voice gets only the time left after its start, so its sweep and fade end with the
      // effect: 2 seconds with a start of 0.5 leaves 1.5.
      Render(pcm, v, length - v.start, seed++);
      // Start and length are rounded separately, so Render may grow pcm slightly; this restores
      // the effect's exact size.
      pcm.resize(size_t(length * Rate));
    } else if (k == "speech") {
      finish();
      l.NeedWords(4);  // speech FILE PITCH "text"
      std::vector<float> s = Speak(l.words[1], l.words[3], l.Int(2));
      out.Add(l.words[1], Encode(l.words[1], s, nullptr));
      wanted[l.words[1]] = true;
    } else if (k == "music") {
      finish();
      l.NeedWords(3);  // music FILE PATTERN
      std::vector<float> left, right;
      Music(src, l.words[2], left, right);
      out.Add(l.words[1], Encode(l.words[1], left, &right));
      wanted[l.words[1]] = true;
    } else {
      Fail(l.Where(), "unknown word '" + k + "'");
    }
  }
  // The last effect has no later line to close it.
  finish();
  for (const auto& [name, made] : wanted)
    if (!made) Fail(src + "/sounds.txt", "no sound for " + name);
}

}  // namespace mkdata
