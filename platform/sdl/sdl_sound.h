// The sound device on SDL audio: the mixer runs in SDL's audio callback on
// its own thread, so what was started keeps playing whatever the game
// thread does. Without an audio device it runs silently.
#pragma once
#include <SDL.h>

#include "platform/sound_mixer.h"

class SdlSound final : public SoundMixerDevice {
 public:
  SdlSound();
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  // Opens the default output at 48 kHz stereo (or what the device offers).
  int Open() override;
  void Close() override;

 private:
  static void Callback(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  int subsystem_ = 0;
};
