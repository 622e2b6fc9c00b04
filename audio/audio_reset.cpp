/*
 * Runs four audio resets in sequence, sound system first, MPEG decoder last.
 */
#include "audio/audio_reset.h"

#include "audio/mpeg/decoder.h"
#include "audio/sound_system.h"
#include "audio/wac_sound.h"

void AudioReset() {
  SoundSystemReset();
  SoundTunablesInit();
  WacLoaderReset();
  MpegDecoderClose();
}
