// The Layer III code tables as code words and lengths; the decoder builds its
// lookup tables from them once.
#pragma once
#include <cstdint>

struct HuffmanCodeTable {
  uint32_t size;     // values per coordinate (pair tables), 0 for quadruples
  uint32_t linbits;  // extension bits of the value 15
  const uint16_t* codes;
  const uint8_t* lengths;
};

// Tables 0..31 code pairs (0, 4 and 14 are empty), 32 and 33 quadruples.
extern const HuffmanCodeTable Layer3CodeTables[34];
