// The two vertex records of the renderer, laid out field by field with no
// gaps (little-endian, as the mesh files store them).
#pragma once
#include <cstdint>

// The vertex of all 3-D geometry and of mesh files: position, normal, diffuse
// and specular colours (0xAARRGGBB), two texture-coordinate sets (FVF 0x2D2).
struct Vertex48 {
  float x, y, z;
  float nx, ny, nz;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
  float u2, v2;
};
static_assert(sizeof(Vertex48) == 48);

// The pretransformed screen vertex of the interface and the full-screen
// passes: pixels, depth, reciprocal w, diffuse colour, one texture-coordinate
// set (FVF 0x144).
struct Vertex28 {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(Vertex28) == 28);
