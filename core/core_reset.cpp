/*
 * Calls the resets of the archive table, the tunables and the random sources.
 */
#include "core/core_reset.h"

#include "core/random.h"
#include "core/resfile.h"
#include "core/tunables.h"

void CoreReset() {
  ArchiveTableReset();
  TunablesReset();
  RandomReset();
}
