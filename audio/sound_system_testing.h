// Writable sound tunables for tests that set a scale or the field size
// without going through the tunables file. Only tests include this header.
#pragma once
#include "audio/sound_system.h"

SoundTunables& SoundTunablesStateForTest();
