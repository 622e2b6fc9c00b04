/*
 * Keeps the installed backend pointer and falls back to the headless backend while it is null.
 */
#include "platform/backend.h"

#include "platform/headless/headless_platform.h"

namespace {
PlatformBackend* g_backend = nullptr;
}

void PlatformBackendInstall(PlatformBackend* backend) { g_backend = backend; }

PlatformBackend& Backend() { return g_backend ? *g_backend : HeadlessDefaultBackend(); }
