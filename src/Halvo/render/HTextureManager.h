// The texture cache: every texture of the program is loaded once by file
// name (compared exactly, case-sensitive) from "Halvo\\Textures\\" and kept
// until the whole cache is released when a level is torn down.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/HGraphicsDevice.h"

// A checked reference to a cached texture. It names a table entry and the
// cache generation it was issued in; once the cache is released the
// generation moves on and every older handle resolves to nothing, so a slot
// can never reach a texture that was freed.
struct HTextureHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: no texture
  bool IsSet() const { return generation != 0; }
};

// A texture slot of a scene object or window: the texture file name and the
// texture bound on first use.
struct CHTextureSlot {
  HTextureHandle texture;
  std::string name;
};

class CHTextureManager {
 public:
  explicit CHTextureManager(IDirect3DDevice9* device);
  virtual ~CHTextureManager();
  CHTextureManager(const CHTextureManager&) = delete;
  CHTextureManager& operator=(const CHTextureManager&) = delete;

  // The texture of that name, loading it on the first request; null when the
  // file is missing or cannot be decoded (nothing is cached then, so the next
  // request tries again). keepFormat keeps the file's own format (otherwise
  // the "dxt5" setting may ask for compression); fullDetail ignores the
  // "lowtex" setting. A texture already loaded is returned as it is, whatever
  // the flags. The cache owns the texture; callers never release it.
  IDirect3DTexture9* GetTexture(const std::string& name, bool keepFormat, bool fullDetail);

  // The slot's texture when its handle is still valid; otherwise the texture
  // of the slot's name, whose handle is stored in the slot (an empty handle
  // when it cannot be had, so the next use tries again). Null for a null slot.
  IDirect3DTexture9* GetSlotTexture(CHTextureSlot* slot, bool keepFormat, bool fullDetail);

  // The texture a handle refers to; null when the handle is empty or was
  // issued before the last ReleaseAll.
  IDirect3DTexture9* Resolve(HTextureHandle handle) const;
  // The handle of a cached texture; empty when the name is not cached.
  HTextureHandle Find(const std::string& name) const;

  // Releases every texture and empties the cache.
  void ReleaseAll();

  size_t Count() const { return m_Entries.size(); }

 private:
  struct Entry {
    std::string name;
    IDirect3DTexture9* texture;  // one reference, owned
  };
  IDirect3DTexture9* Load(const std::string& name, bool keepFormat, bool fullDetail);

  IDirect3DDevice9* m_Device;  // not owned
  std::vector<Entry> m_Entries;  // in load order
  std::unordered_map<std::string, uint32_t> m_Index;
  uint32_t m_Generation;
};
