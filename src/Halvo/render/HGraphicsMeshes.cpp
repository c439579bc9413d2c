// The renderer's mesh cache: one pair of managed device buffers per mesh key,
// shared by every scene object loaded from that key and released all
// together at a level change or at shutdown.
#include <cstring>

#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLineReader.h"
#include "platform/HLog.h"

namespace {

template <typename T>
void ReleaseBuffer(T*& buffer) {
  if (buffer) buffer->Release();
  buffer = nullptr;
}

// Copies `size` bytes into a whole-buffer lock of `buffer`.
template <typename T>
bool Fill(T* buffer, const void* data, uint32_t size) {
  void* locked = nullptr;
  if (FAILED(buffer->Lock(0, 0, &locked, 0)) || !locked) return false;
  std::memcpy(locked, data, size);
  return SUCCEEDED(buffer->Unlock());
}

}  // namespace

HMeshHandle CHGraphics::AddMesh(const std::string& name, const Vertex48* vertices, const uint16_t* indices,
                                uint32_t vertexCount, uint32_t indexCount) {
  std::string key = name;
  ToLower(key);
  if (auto found = m_MeshIndex.find(key); found != m_MeshIndex.end()) {
    return HMeshHandle{found->second, m_MeshGeneration};
  }

  // A record is only handed out with both buffers made and filled; without
  // geometry there is nothing to upload, so no buffer is made or locked and
  // the object draws from its own arrays (or not at all).
  if (!m_pDevice || !vertices || !indices || vertexCount == 0 || indexCount < 3) return {};
  if (vertexCount > UINT32_MAX / sizeof(Vertex48) || indexCount > UINT32_MAX / sizeof(uint16_t)) return {};
  for (uint32_t i = 0; i < indexCount; ++i) {
    if (indices[i] >= vertexCount) {
      HLog("mesh \"%s\": index %u reaches past its %u vertices\n", name.c_str(), static_cast<unsigned>(indices[i]),
           static_cast<unsigned>(vertexCount));
      return {};
    }
  }

  const uint32_t vertexBytes = vertexCount * static_cast<uint32_t>(sizeof(Vertex48));
  const uint32_t indexBytes = indexCount * static_cast<uint32_t>(sizeof(uint16_t));
  CHMeshRecord record;
  bool ok = SUCCEEDED(m_pDevice->CreateVertexBuffer(vertexBytes, 0, HFVF_VERTEX48, D3DPOOL_MANAGED,
                                                    &record.vertexBuffer, nullptr)) &&
            record.vertexBuffer;
  ok = ok &&
       SUCCEEDED(m_pDevice->CreateIndexBuffer(indexBytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &record.indexBuffer,
                                              nullptr)) &&
       record.indexBuffer;
  // Index buffer first, then the vertex buffer.
  ok = ok && Fill(record.indexBuffer, indices, indexBytes);
  ok = ok && Fill(record.vertexBuffer, vertices, vertexBytes);
  if (!ok) {
    HLog("can't create buffers of mesh \"%s\"\n", name.c_str());
    ReleaseBuffer(record.indexBuffer);
    ReleaseBuffer(record.vertexBuffer);
    return {};
  }
  record.vertexCount = vertexCount;
  record.triangleCount = indexCount / 3;

  const uint32_t index = static_cast<uint32_t>(m_MeshRecords.size());
  m_MeshRecords.push_back(record);
  m_MeshIndex.emplace(std::move(key), index);
  return HMeshHandle{index, m_MeshGeneration};
}

const CHMeshRecord* CHGraphics::ResolveMesh(HMeshHandle handle) const {
  if (!handle.IsSet() || handle.generation != m_MeshGeneration || handle.index >= m_MeshRecords.size()) {
    return nullptr;
  }
  return &m_MeshRecords[handle.index];
}

void CHGraphics::ReleaseMeshes() {
  for (CHMeshRecord& record : m_MeshRecords) {
    ReleaseBuffer(record.indexBuffer);
    ReleaseBuffer(record.vertexBuffer);
  }
  m_MeshRecords.clear();
  m_MeshIndex.clear();
  // Every handle issued so far now resolves to nothing; 0 stays "no mesh".
  if (++m_MeshGeneration == 0) m_MeshGeneration = 1;
}
