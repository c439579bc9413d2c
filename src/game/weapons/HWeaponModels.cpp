/*
 * Makes shot models, either once per file into a prototype cache that hands out clones, or
 * straight from the file when no cache is given.
 */
#include "game/weapons/HWeaponModels.h"

#include "Halvo/files/HLoader.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneObject.h"

CHWeaponModels::CHWeaponModels() = default;
CHWeaponModels::~CHWeaponModels() = default;

HRESULT CHWeaponModels::Make(const std::string& file, CHGameObject** out) {
  *out = nullptr;
  auto found = m_Prototypes.find(file);
  // A failed load is stored as a null prototype, so later calls for that file return E_FAIL
  // without touching the loader again.
  if (found == m_Prototypes.end()) {
    CHGameObject* loaded = nullptr;
    CHLoader loader;
    const HRESULT hr = loader.LoadDefinition(file, &loaded, false);
    if (FAILED(hr)) {
      delete loaded;
      loaded = nullptr;
    }
    found = m_Prototypes.emplace(file, std::unique_ptr<CHGameObject>(loaded)).first;
  }
  if (!found->second) return E_FAIL;
  *out = new CHGameObject(found->second.get(), false);
  return S_OK;
}

HRESULT MakeWeaponModel(CHWeaponModels* models, const std::string& file, CHGameObject** out) {
  if (models) return models->Make(file, out);
  *out = nullptr;
  CHLoader loader;
  const HRESULT hr = loader.LoadDefinition(file, out, false);
  // Any partial object the loader left is deleted, and the loader's own error code is returned.
  if (FAILED(hr)) {
    delete *out;
    *out = nullptr;
  }
  return hr;
}

namespace {

bool Animated(const CHSceneObject* part) {
  if (!part) return false;
  if (part->GetTextureAnimation()) return true;
  for (const CHSceneObject* child : part->m_Children)
    if (Animated(child)) return true;
  return false;
}

}  // namespace

// A null model returns false, so it is never treated as skippable.
bool SkipsUpdatesWhileHidden(const CHGameObject* model) {
  if (!model) return false;
  for (const auto& entry : model->GetParts())
    if (Animated(entry.second)) return false;
  return true;
}
