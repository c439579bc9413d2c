/*
 * Compiles each effect file on its first request and keeps it for the manager's life. m_Records
 * owns the records in compile order; m_Index maps each name to the same pointer, and both gain an
 * entry only after a successful compile. The pool is released on device loss and recreated on
 * reset.
 */
#include "Halvo/render/HEffectManager.h"

#include "Halvo/files/HFile.h"
#include "platform/HLog.h"

CHEffectManager::CHEffectManager(IDirect3DDevice9* device) : m_Device(device) {
  // Room for 100 names before the index rehashes.
  m_Index.reserve(100);
  // Without a pool, "shared" effects simply compile unshared.
  if (FAILED(D3DXCreateEffectPool(&m_Pool))) m_Pool = nullptr;
}

CHEffectManager::~CHEffectManager() {
  if (!m_Records.empty()) {
    HLog("%d effects found in memory\n", static_cast<int>(m_Records.size()));
    for (auto& [name, record] : m_Records) {
      if (record->effect) record->effect->Release();
      record->effect = nullptr;
    }
    m_Records.clear();
    m_Index.clear();
    HLog("effects unloaded from memory successfully\n");
  }
  if (m_Pool) m_Pool->Release();
  m_Pool = nullptr;
}

CHEffectRecord* CHEffectManager::GetEffect(const std::string& name, bool shared) {
  auto found = m_Index.find(name);
  if (found != m_Index.end()) return found->second;

  auto record = std::make_unique<CHEffectRecord>();
  std::string path = std::string("Halvo") + "\\" + "Effects" + "\\" + name;
  CHFile file(path, false);
  // A failed load caches nothing, so every later request tries the file again.
  if (FAILED(file.Load())) {
    HLog("can't open \"%s\" effect\n", path.c_str());
    return nullptr;
  }
  std::string messages;
  HRESULT hr = D3DXCreateEffect(m_Device, file.Data(), file.Size(), nullptr, nullptr, 0, shared ? m_Pool : nullptr,
                                &record->effect, &messages);
  if (FAILED(hr) || !record->effect) {
    HLog("can't create \"%s\" effect\n", path.c_str());
    HREPORT("HEffectManager", FAILED(hr) ? hr : E_FAIL);
    return nullptr;
  }
  record->effect->SetTechnique(record->effect->GetTechnique(0));
  // The scan stops at the first missing name: with tex0, tex1 and tex3 only two handles are kept.
  for (int i = 0;; ++i) {
    std::string parameter = "tex" + std::to_string(i);
    D3DXHANDLE handle = record->effect->GetParameterByName(nullptr, parameter.c_str());
    if (!handle) break;
    record->textureHandles.push_back(handle);
  }
  // The pointer stays valid as m_Records grows, because the vector moves the owning pointers, not
  // the records.
  CHEffectRecord* result = record.get();
  m_Records.emplace_back(name, std::move(record));
  m_Index.emplace(name, result);
  return result;
}

void CHEffectManager::OnLostDevice() {
  // Effects compiled in the pool keep their own reference to it.
  if (m_Pool) m_Pool->Release();
  m_Pool = nullptr;
  for (auto& [name, record] : m_Records)
    if (record->effect) record->effect->OnLostDevice();
}

void CHEffectManager::OnResetDevice() {
  // Any pool still held is released before a new one is made.
  if (m_Pool) m_Pool->Release();
  if (FAILED(D3DXCreateEffectPool(&m_Pool))) m_Pool = nullptr;
  for (auto& [name, record] : m_Records)
    if (record->effect) record->effect->OnResetDevice();
}
