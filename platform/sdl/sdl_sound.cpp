#include "platform/sdl/sdl_sound.h"

#include <cstring>

SdlSound::SdlSound() = default;
SdlSound::~SdlSound() { Close(); }

void SdlSound::Callback(void* self, Uint8* stream, int len) {
  // The device was opened for 16-bit stereo, and SDL converts from there.
  auto* sound = static_cast<SdlSound*>(self);
  if (len <= 0) return;
  sound->Mix(reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4);
}

int SdlSound::Open() {
  if (device_) return 1;
  if (!subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      SetOutput(0, 0);
      return 0;
    }
    subsystem_ = 1;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;  // about 21 ms: short enough for effects to feel immediate
  want.callback = &SdlSound::Callback;
  want.userdata = this;
  SDL_AudioSpec have;
  SDL_zero(have);
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = 0;
    SetOutput(0, 0);
    return 0;
  }
  SetOutput(1, uint32_t(have.freq));
  SDL_PauseAudioDevice(device_, 0);
  return 1;
}

void SdlSound::Close() {
  if (device_) {
    // Closing waits for a running callback, so the mixer is free afterwards.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  SetOutput(0, 0);
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = 0;
  }
}
