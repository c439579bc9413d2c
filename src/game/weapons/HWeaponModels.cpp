#include "game/weapons/HWeaponModels.h"

#include "Halvo/files/HLoader.h"
#include "Halvo/scene/HGameObject.h"

CHWeaponModels::CHWeaponModels() = default;
CHWeaponModels::~CHWeaponModels() = default;

HRESULT CHWeaponModels::Make(const std::string& file, CHGameObject** out) {
  *out = nullptr;
  auto found = m_Prototypes.find(file);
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
  if (FAILED(hr)) {
    delete *out;
    *out = nullptr;
  }
  return hr;
}
