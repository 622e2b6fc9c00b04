// The reference data (the decoder's conformance streams) live beside the
// checkout, not in it. A test that needs them skips without them, so that a
// fresh clone runs its tests; but a CI run (CI=true) without them would pass
// while testing nothing of the decoder's conformance, so there their absence
// fails the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <strings.h>

inline bool ReferenceDataRequired() {
  const char* ci = std::getenv("CI");
  return ci && (strcasecmp(ci, "true") == 0 || std::string(ci) == "1");
}

// In a test body: go on when `present`, else skip (or fail under CI).
#define NEED_CONFORMANCE_STREAMS(present)                                                                  \
  do {                                                                                                     \
    if (!(present)) {                                                                                      \
      if (ReferenceDataRequired())                                                                         \
        GTEST_FAIL() << "no conformance streams in " KESTRO_TESTDATA_DIR "/mpeg, and CI=true needs them";  \
      else                                                                                                 \
        GTEST_SKIP() << "no conformance streams in " KESTRO_TESTDATA_DIR                                   \
                        "/mpeg (the reference data, kept beside the checkout)";                            \
    }                                                                                                      \
  } while (0)
