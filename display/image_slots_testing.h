// Writable image slots for tests that place a slot or give it a size without
// loading a picture. Only tests include this header.
#pragma once
#include "display/image_slots.h"

ImageSlotTable& ImageSlotsStateForTest();
