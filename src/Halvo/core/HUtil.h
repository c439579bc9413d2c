// Small geometry and layout helpers shared across the engine and the game:
// a clamped arc cosine, placement of interface elements authored on the
// 1024 × 768 canvas, lens-flare glare accumulation, the closest point of a
// line, the sector test around the vertical axis and a byte copy.
#pragma once
#include <cstdint>
#include <string>

#include "platform/HMath.h"

// Lens-flare glare of the current frame. The game resets sum and count at the
// start of each frame, divides the sum by the count and keeps the smoothed value.
struct CHGlare {
  float sum = 0.0f;       // glare collected in the current frame
  float smoothed = 0.0f;  // the game's smoothed glare
  int32_t count = 0;      // samples collected in the current frame
};
extern CHGlare g_Glare;

// The two edge points of the sector tested by IsInsideSector; the player's
// ship sets them, zero until then.
extern D3DXVECTOR3 g_SectorEdge1;
extern D3DXVECTOR3 g_SectorEdge2;

// acos of x clamped to [-1, 1]: 0 above 1, pi below -1 and for a value that is
// not a number.
float ClampedAcos(float x);

// Moves a point authored on the 1024 × 768 canvas to the screen of the
// settings' size, keeping its distance from the anchored side or centre:
// "center", "lu", "ld", "ru", "rd", "cu", "cd" (exact, case-sensitive); any
// other word leaves the point where it is. Sizes are not scaled.
void AnchorToScreen(float* x, float* y, const std::string& anchor);

// Adds one glare sample for the screen point (x, y) at depth z: a point at
// the centre with z 0 adds 1, a corner adds 0, a larger z adds less. Points
// off the screen (the edges count as on it) add nothing.
void AccumulateGlare(float x, float y, float z);

// The point of the infinite line through a and b closest to p (not clamped
// to the segment). When a equals b the line has no direction and the result
// is that point.
D3DXVECTOR3* ClosestPointOnLine(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                                const D3DXVECTOR3* p);

// Whether p lies inside the sector around the z axis whose edges are the
// lines from (0, 0, -3) through g_SectorEdge1 (upper) and g_SectorEdge2
// (lower). p is first turned about z onto the -x half of the xz plane; the
// closest points of that turned point on the two edge lines go to edgePoint1
// and edgePoint2 when those are not null.
bool IsInsideSector(const D3DXVECTOR3* p, D3DXVECTOR3* edgePoint1, D3DXVECTOR3* edgePoint2);

// Copies n bytes and returns destination.
void* CopyBytes(void* destination, const void* source, unsigned n);
