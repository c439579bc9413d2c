// Shared static meshes: the device buffers of one mesh key, uploaded once and
// drawn for every object loaded from that key. The renderer's mesh cache owns
// the records; scene objects keep a checked handle to them.
#pragma once
#include <cstdint>

#include "platform/HGraphicsDevice.h"

// One mesh key's geometry on the device: vertices (48 bytes each, managed
// pool) and 16-bit triangle-list indices (managed pool).
struct CHMeshRecord {
  IDirect3DVertexBuffer9* vertexBuffer = nullptr;
  IDirect3DIndexBuffer9* indexBuffer = nullptr;
  uint32_t vertexCount = 0;
  uint32_t triangleCount = 0;  // index count / 3, rounded down
};

// A checked reference to a mesh record: the record's slot in the cache and
// the cache generation it was issued in. Emptying the cache moves the
// generation on, so a handle kept past a level change resolves to nothing
// instead of reaching a freed record.
struct HMeshHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: no mesh
  bool IsSet() const { return generation != 0; }
  bool operator==(const HMeshHandle&) const = default;
};
