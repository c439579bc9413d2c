// The models of the guns' shots (bolts, beams, rockets, streaks). A level's
// guns hold thousands of copies of a few definitions: each definition is read
// once and every further copy is a clone that shares its meshes and textures.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/HResult.h"

class CHGameObject;

class CHWeaponModels {
 public:
  CHWeaponModels();
  ~CHWeaponModels();
  CHWeaponModels(const CHWeaponModels&) = delete;
  CHWeaponModels& operator=(const CHWeaponModels&) = delete;

  // A new copy of the definition, owned by the caller, in *out; a definition
  // that failed once is not read again. The failure is logged by the loader.
  HRESULT Make(const std::string& file, CHGameObject** out);

 private:
  std::map<std::string, std::unique_ptr<CHGameObject>> m_Prototypes;  // null: failed
};

// Makes a copy through `models`, or loads the file on its own without one.
HRESULT MakeWeaponModel(CHWeaponModels* models, const std::string& file, CHGameObject** out);

// True when no update of the model's parts carries state into the next one
// (no part or child has a texture animation): a hidden copy may then skip its
// updates, since showing it places it and its parts afresh.
bool SkipsUpdatesWhileHidden(const CHGameObject* model);
