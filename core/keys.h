// The program's own constants that data files and their tools must agree on:
// the archive directory key, the CDATA shift counts, the sound byte key, the
// shift-register seeds and the game-state key. Change one and every data file
// written with the old value becomes unreadable.
#pragma once
#include <cstdint>

namespace keys {

// MFILE directory scramble: byte i ^= low8(i ^ ArchiveDirectoryKey[i % 4]).
inline constexpr uint32_t ArchiveDirectoryKey[4] = {0x5A3C96E1u, 0x0F1E2D3Cu, 0xC3A55A3Cu, 0x96695AA5u};

// CDATA Positional method: for residues 1, 2, 3 of the position the mix is
// i ^ (k >> right[r]) ^ (k << left[r]); the right shifts grow with the residue.
inline constexpr unsigned CDataRightShift[4] = {0, 3, 9, 17};
inline constexpr unsigned CDataLeftShift[4] = {0, 5, 2, 7};

// Every byte of a ".WAC" sound file is stored XORed with this byte.
inline constexpr uint8_t SoundXorKey = 0xA7;

// Combined with the tick count when the shift registers are seeded.
inline constexpr uint32_t LfsrSeedConstant[4] = {0x2545F491u, 0x9E3779B9u, 0x7F4A7C15u, 0xD1B54A32u};

// The game-state file key word, shift amounts and masks of its key stream.
inline constexpr uint32_t GameStateKeyWord = 0x6B43A9F1u;
inline constexpr unsigned GameStateShift[4] = {3, 5, 7, 11};
inline constexpr uint32_t GameStateMask[4] = {0, 0x00FF00FFu, 0x0F0F0F0Fu, 0x33333333u};

}  // namespace keys
