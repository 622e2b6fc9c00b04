// The rotated sprite rasteriser: a sprite object's frame mapped as a texture
// onto a convex quadrilateral, either turned about its hotspot by the
// object's angle (tenths of a degree, positive counter-clockwise on the
// screen) or stretched into the object's four corners. Two 16.16 edge
// walkers step down the left and right sides a row at a time (a Bresenham
// walk of x); a span interpolates the texture across each row.
//
// Like every sprite draw, texels go through the current palette lookup on
// high-colour screens with index 0 transparent, and keyed on 8-bit ones.
// The clip's bottom row and right column are never drawn, and of an unturned
// frame only the first width - 1 columns and height - 1 rows.
#pragma once
#include <cstdint>

struct SpriteObject;

inline int32_t FixedFromInt(int32_t x) { return int32_t(uint32_t(x) << 16); }
inline int32_t FixedToInt(int32_t x) { return x >> 16; }

struct EdgeWalker {
  int32_t direction;  // -1 or +1: the order the corners are visited in
  int32_t rowsLeft;
  int32_t endVertex;
  int32_t u, v;       // texture, 16.16
  int32_t du, dv;     // per row
  int32_t x;          // screen column
  int32_t xStep;      // whole columns per row
  int32_t sign;
  int32_t error, errorStep, denominator;
};

// Walk the quadrilateral being drawn (the one state the rasteriser keeps).
int EdgeSetup(EdgeWalker* edge, int32_t vertex);
int EdgeStep(EdgeWalker* edge);
void SpanDraw(const EdgeWalker* a, const EdgeWalker* b);

void SpriteObjectDrawRotated(SpriteObject* o);
void SpriteObjectDrawQuad(SpriteObject* o);
