/*
 * Defines PlatformTest's shared static pointer, which starts out null.
 */
#include "platform_fixture.h"

PlatformTest* PlatformTest::current = nullptr;
