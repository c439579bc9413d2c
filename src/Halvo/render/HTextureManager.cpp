/*
 * Caches each texture once by file name: GetTexture looks the name up in m_Index and, on a miss,
 * loads it from "Halvo\\Textures\\" and appends an entry whose position in m_Entries becomes its
 * index. Handles pair that index with the cache's generation. Resolve accepts a handle only while
 * the generation still matches, so GetSlotTexture can keep a handle in a slot and fall back to a
 * name lookup once it goes stale. ReleaseAll drops one reference per entry, empties both tables
 * and takes a new generation, which makes every earlier handle stale.
 */
#include "Halvo/render/HTextureManager.h"

#include "Halvo/files/HFile.h"
#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"

namespace {
// Generations are unique in the process, so a handle issued by one cache (or
// before a release) never resolves in another.
uint32_t NextGeneration() {
  static uint32_t next = 0;
  // On wraparound, 0 is skipped because generation 0 marks an empty handle.
  if (++next == 0) ++next;
  return next;
}
}  // namespace

CHTextureManager::CHTextureManager(IDirect3DDevice9* device)
    : m_Device(device), m_Generation(NextGeneration()) {
  m_Index.reserve(100);
}

CHTextureManager::~CHTextureManager() { ReleaseAll(); }

IDirect3DTexture9* CHTextureManager::GetTexture(const std::string& name, bool keepFormat, bool fullDetail) {
  auto found = m_Index.find(name);
  if (found != m_Index.end()) return m_Entries[found->second].texture;
  IDirect3DTexture9* texture = Load(name, keepFormat, fullDetail);
  if (!texture) return nullptr;
  // The index is taken before push_back, so it equals the new entry's position in m_Entries.
  m_Index.emplace(name, static_cast<uint32_t>(m_Entries.size()));
  m_Entries.push_back(Entry{name, texture});
  return texture;
}

IDirect3DTexture9* CHTextureManager::Load(const std::string& name, bool keepFormat, bool fullDetail) {
  std::string path = std::string("Halvo") + "\\" + "Textures" + "\\" + name;
  CHFile file(path, false);
  if (FAILED(file.Load())) {
    HLog("texture %s not found\n", path.c_str());
    return nullptr;
  }
  D3DFORMAT format = D3DFMT_UNKNOWN;
  // D3DFMT_UNKNOWN keeps the file's own format; DXT5 is requested only when keepFormat is false
  // and the "dxt5" setting is on.
  if (!keepFormat && g_Settings.DXT5) format = D3DFMT_DXT5;
  IDirect3DTexture9* texture = nullptr;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(m_Device, file.Data(), file.Size(), D3DX_DEFAULT, D3DX_DEFAULT,
                                                   D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                   D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
  if (FAILED(hr) || !texture) {
    HLog("can't load \"%s\" texture\n", path.c_str());
    return nullptr;
  }
  // Low texture detail: the device never samples the most detailed level.
  if (!fullDetail && g_Settings.LowTex) texture->SetLOD(1);
  return texture;
}

IDirect3DTexture9* CHTextureManager::GetSlotTexture(CHTextureSlot* slot, bool keepFormat, bool fullDetail) {
  if (!slot) return nullptr;
  if (IDirect3DTexture9* texture = Resolve(slot->texture)) return texture;
  IDirect3DTexture9* texture = GetTexture(slot->name, keepFormat, fullDetail);
  // A non-null texture is now in m_Index, so Find yields a handle with the current generation; a
  // failed load stores an empty handle so the next call retries.
  slot->texture = texture ? Find(slot->name) : HTextureHandle{};
  return texture;
}

IDirect3DTexture9* CHTextureManager::Resolve(HTextureHandle handle) const {
  // The index check also covers a handle whose generation matches but whose slot was never filled.
  if (handle.generation != m_Generation || handle.index >= m_Entries.size()) return nullptr;
  return m_Entries[handle.index].texture;
}

HTextureHandle CHTextureManager::Find(const std::string& name) const {
  auto found = m_Index.find(name);
  if (found == m_Index.end()) return HTextureHandle{};
  return HTextureHandle{found->second, m_Generation};
}

void CHTextureManager::ReleaseAll() {
  if (m_Entries.empty()) return;
  HLog("%d textures found in memory\n", static_cast<int>(m_Entries.size()));
  // Each entry holds exactly one reference, so one Release per entry frees it.
  for (Entry& entry : m_Entries) entry.texture->Release();
  m_Entries.clear();
  m_Index.clear();
  // Every handle issued so far goes stale.
  m_Generation = NextGeneration();
  HLog("textures unloaded from memory successfully\n");
}
