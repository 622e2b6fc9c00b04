// One call that brings the audio modules back to their program-start state:
// no sound loaded, no device, the decoder closed, the default dither source.
#pragma once

void AudioReset();
