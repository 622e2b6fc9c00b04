// The sound device: static buffers of PCM (signed 16-bit or unsigned 8-bit),
// mono or stereo, each at its own rate, that the device plays and mixes by
// itself once started, with per-buffer volume and pan in hundredths of a
// decibel, plus the listener of positioned sounds.
//
// Gains follow one rule: volume v (0 full .. -10000 silent) scales the
// amplitude by 10^(v/2000); a pan of +N attenuates the left channel by N
// hundredths of a decibel and -N the right one; -10000 in total is silence.
// A positioned buffer has no pan of its own: its distance from the listener
// and its direction give it an attenuation and a pan (SoundPositionGains).
//
// Without a device (no sound hardware, or Open refused) every call still
// succeeds, buffers still hold their samples, nothing is heard and nothing
// ever reports playing, so the game runs on silently.
#pragma once
#include <cstdint>

using SoundBufferId = uint32_t;  // 0 is never a buffer

struct SoundBufferDesc {
  int channels = 1;       // 1 or 2, interleaved
  uint32_t rate = 22050;  // frames per second, 1000 .. 192000
  uint32_t bytes = 0;     // of PCM; whole frames
  int control3d = 0;      // positioned by Set3DPosition instead of panned
  int bits = 16;          // 16 (signed) or 8 (unsigned, 128 is silence)
};

// The two parts of a locked range: the second is the part that wraps round
// to the start of the buffer (empty when the range does not wrap).
struct SoundLockRegions {
  void* first = nullptr;
  uint32_t firstBytes = 0;
  void* second = nullptr;
  uint32_t secondBytes = 0;
};

// GetStatus bits.
enum : uint32_t {
  kSoundStatusPlaying = 1,
  kSoundStatusLost = 2,
  kSoundStatusLooping = 4,
};

struct SoundVector {
  float x = 0, y = 0, z = 0;
};

// The listener of positioned buffers: where it stands, where it looks (front)
// and which way is up (top), in the program's units, with the metres one
// unit is worth (distance factor) and how fast sound fades with distance
// (rolloff factor, 1 as in the open air, 0 not at all).
struct SoundListenerState {
  SoundVector position;
  SoundVector front{0, 0, 1};
  SoundVector top{0, 1, 0};
  float distanceFactor = 1.0f;
  float rolloffFactor = 1.0f;
};

// Volume and pan limits, and the gain rule.
constexpr int32_t kSoundVolumeMin = -10000;
constexpr int32_t kSoundVolumeMax = 0;
constexpr int32_t kSoundPanLeft = -10000;
constexpr int32_t kSoundPanRight = 10000;
// Amplitude factor of an attenuation in hundredths of a decibel (<= 0).
float SoundAttenuationGain(int32_t hundredthsDb);
// Left and right amplitude factors of a volume and a pan.
void SoundChannelGains(int32_t volume, int32_t pan, float* left, float* right);

// Positioned sound. Within the reference distance of one metre a sound
// plays at its own volume; beyond it the amplitude falls as
// 1 / (1 + rolloff x (metres - 1)). Its direction pans it: a sound straight
// to one side of the listener is quieter in the far ear by kSound3DPanRange
// hundredths of a decibel (20 dB); in front, behind, above or on the
// listener it is centred.
constexpr float kSound3DReferenceMetres = 1.0f;
constexpr int32_t kSound3DPanRange = 2000;
// The attenuation (hundredths of a decibel, <= 0) and the pan a positioned
// sound takes from the listener.
void SoundPositionAttenuation(SoundVector source, const SoundListenerState& listener, int32_t* attenuation,
                              int32_t* pan);
// Left and right amplitude factors of a positioned buffer at a volume.
void SoundPositionGains(int32_t volume, SoundVector source, const SoundListenerState& listener, float* left,
                        float* right);

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;

  // Starts the output (1), or 0 when there is no device: it then keeps
  // working without one, silently. Close stops the output; buffers stay.
  virtual int Open() = 0;
  virtual void Close() = 0;
  // 1 while sound is really heard (open with a device).
  virtual int HasOutput() const = 0;
  // The format the program would like the output in; the device may mix at
  // its own rate regardless. 1 when understood.
  virtual int SetPrimaryFormat(uint32_t rate, int channels, int bits) = 0;
  // The rate the device mixes at (frames per second).
  virtual uint32_t OutputRate() const = 0;

  // A buffer of silence (0 when the description is refused).
  virtual SoundBufferId CreateBuffer(const SoundBufferDesc& desc) = 0;
  virtual void ReleaseBuffer(SoundBufferId id) = 0;
  virtual int GetBufferDesc(SoundBufferId id, SoundBufferDesc* out) const = 0;
  // Lock gives bytes from offset, wrapping round the end; at most the
  // buffer's size. What is written there reaches the buffer at Unlock.
  virtual int Lock(SoundBufferId id, uint32_t offset, uint32_t bytes, SoundLockRegions* out) = 0;
  virtual int Unlock(SoundBufferId id, const SoundLockRegions& regions) = 0;

  // Play from the current position, once or looping; a playing buffer only
  // takes the new loop setting. A buffer played once to its end stops and
  // goes back to the start. Stop keeps the position; SetPosition moves it.
  virtual int Play(SoundBufferId id, int loop) = 0;
  virtual int Stop(SoundBufferId id) = 0;
  virtual int SetPosition(SoundBufferId id, uint32_t byteOffset) = 0;
  virtual int GetPosition(SoundBufferId id, uint32_t* byteOffset) const = 0;
  virtual int GetStatus(SoundBufferId id, uint32_t* status) const = 0;
  // Values outside their range are clamped into it. A positioned buffer
  // refuses a pan: where it stands pans it.
  virtual int SetVolume(SoundBufferId id, int32_t volume) = 0;
  virtual int SetPan(SoundBufferId id, int32_t pan) = 0;
  virtual int GetVolume(SoundBufferId id, int32_t* volume) const = 0;
  virtual int GetPan(SoundBufferId id, int32_t* pan) const = 0;
  // A lost buffer refuses Play (0, with the lost status bit) until Restore
  // gives its memory back; its samples must then be written again.
  virtual int Restore(SoundBufferId id) = 0;

  // Positioned buffers and the listener. A deferred change waits for
  // CommitDeferred; positioned buffers are mixed at their volume with the
  // attenuation and pan of where they stand (SoundPositionGains).
  virtual int Set3DPosition(SoundBufferId id, SoundVector position, int deferred) = 0;
  virtual int SetListenerPosition(SoundVector position, int deferred) = 0;
  virtual int SetListenerOrientation(SoundVector front, SoundVector top, int deferred) = 0;
  virtual int SetListenerDistanceFactor(float factor, int deferred) = 0;
  virtual int SetListenerRolloffFactor(float factor, int deferred) = 0;
  virtual int CommitDeferred() = 0;
  virtual SoundListenerState Listener() const = 0;
};

// The device in use (null when none is installed). The caller keeps
// ownership of what it installs; null uninstalls.
SoundDevice* SoundDeviceGet();
void SoundDeviceInstall(SoundDevice* device);
