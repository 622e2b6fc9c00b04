// Writable sound tunables for tests that set a scale or the field size
// without going through the tunables file; a table of the test's own in
// place of the built-in one (its rows are not copied; null restores the
// built-in table); and the switch that makes new buffers positioned, so that
// a test can load flat sounds as the table does. A reset restores both.
// Only tests include this header.
#pragma once
#include "audio/sound_system.h"

SoundTunables& SoundTunablesStateForTest();
void SoundTableSetForTest(const SoundTableRow* rows, int count);
void SoundSetCreate3DForTest(int on);
