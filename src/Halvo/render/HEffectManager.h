// The effect cache: every effect is compiled once per name (compared exactly,
// case-sensitive) from "Halvo\\Effects\\", with its first technique selected
// and its texture parameters "tex0", "tex1", ... listed, and kept until the
// renderer shuts down.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/HGraphicsDevice.h"

// One compiled effect. Owned by the cache; callers keep the pointer no longer
// than the frame.
struct CHEffectRecord {
  ID3DXEffect* effect = nullptr;  // owned
  // Handles of "tex0", "tex1", ... in order, up to the first missing name.
  std::vector<D3DXHANDLE> textureHandles;
};

class CHEffectManager {
 public:
  explicit CHEffectManager(IDirect3DDevice9* device);
  virtual ~CHEffectManager();
  CHEffectManager(const CHEffectManager&) = delete;
  CHEffectManager& operator=(const CHEffectManager&) = delete;

  // The record of that effect, compiling it on the first request (in the
  // shared pool when `shared` is set and a pool exists); null when the file is
  // missing or does not compile, and nothing is cached then. A record already
  // compiled is returned whatever `shared` says.
  CHEffectRecord* GetEffect(const std::string& name, bool shared);

  // The device-loss steps of every effect, around a device reset. Effects
  // compiled "shared" after the reset share a new pool.
  void OnLostDevice();
  void OnResetDevice();

  size_t Count() const { return m_Records.size(); }
  ID3DXEffectPool* Pool() const { return m_Pool; }

 private:
  IDirect3DDevice9* m_Device;  // not owned
  ID3DXEffectPool* m_Pool = nullptr;  // owned; null while the device is lost
  // In compile order, so the device-loss steps and the release run in a fixed order.
  std::vector<std::pair<std::string, std::unique_ptr<CHEffectRecord>>> m_Records;
  std::unordered_map<std::string, CHEffectRecord*> m_Index;
};
