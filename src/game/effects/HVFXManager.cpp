/*
 * Holds a fixed pool of effects for each kind, built by Init and deleted by Clear. Each Update
 * first drains the "set_vfx" mailbox, turning every request into the start of an idle pooled
 * effect of the named kind, and then advances every pool. A request is dropped when its kind is
 * unknown, when it has too few fields, or when no effect of that kind is free. Pool hands out a
 * shared empty list for kinds outside the range.
 */
#include "game/effects/HVFXManager.h"

#include <cstdlib>

#include "Halvo/core/HCommandManager.h"
#include "platform/HLog.h"

namespace {
// Pool returns this for a kind outside the range, so callers always get a valid list to loop over.
const std::vector<CHVFX*> kNoEffects;
}  // namespace

CHVFXManager::CHVFXManager() : CHObject() {}

CHVFXManager::~CHVFXManager() { Clear(); }

void CHVFXManager::Clear() {
  for (auto& pool : m_Pools) DeleteAll(pool);
}

HRESULT CHVFXManager::Init() {
  // Clearing first makes a second Init replace the pools instead of adding another twenty effects
  // per kind.
  Clear();
  CHDefinitionCache definitions;
  for (int kind = 0; kind < HVFX_KINDS; ++kind) {
    for (int i = 0; i < kPoolSize; ++i) {
      auto* effect = new CHVFX(kind, &definitions);
      effect->Init();
      m_Pools[kind].push_back(effect);
    }
  }
  return S_OK;
}

HRESULT CHVFXManager::Update(float dt) {
  if (g_CommandManager) {
    if (const CHCommandList* box = g_CommandManager->GetMailbox("set_vfx"))
      for (const CHCommand& c : *box) StartEffect(c.command, c.argument);
  }
  for (int kind = 0; kind < HVFX_KINDS; ++kind) UpdatePool(kind, dt);
  return S_OK;
}

void CHVFXManager::StartEffect(const std::string& command, const std::string& argument) {
  // KindOf is negative for a name it does not know, and such a request is dropped without a log
  // line.
  const int kind = CHVFX::KindOf(command);
  if (kind < 0) return;
  std::vector<std::string> f;
  SplitString(argument, f);
  // The kinds without sparks read only the position.
  const bool readsDirection = kind == HVFX_LASER || kind == HVFX_LASER2 || kind == HVFX_LASER3;
  // Example: "1,2,3" for a laser has 3 of 6 fields and is dropped with a log line; for another
  // kind it starts at (1,2,3) with direction (0,0,0).
  const size_t needed = readsDirection ? 6 : 3;
  if (f.size() < needed) {
    HLog("set_vfx \"%s\" request with %zu fields (needs %zu) dropped\n", command.c_str(), f.size(), needed);
    return;
  }
  float v[6] = {};
  // atof yields 0 for a field that does not parse, and fields past the sixth are ignored.
  for (size_t i = 0; i < 6 && i < f.size(); ++i) v[i] = static_cast<float>(std::atof(f[i].c_str()));
  for (CHVFX* effect : m_Pools[kind]) {
    // When all twenty effects of the kind are busy or unloaded, the request is lost.
    if (!effect->IsLoaded() || effect->IsRunning()) continue;
    effect->Start(D3DXVECTOR3(v[0], v[1], v[2]), D3DXVECTOR3(v[3], v[4], v[5]));
    return;
  }
}

void CHVFXManager::UpdatePool(int kind, float dt) {
  if (kind < 0 || kind >= HVFX_KINDS) return;
  for (CHVFX* effect : m_Pools[kind]) effect->Update(dt);
}

const std::vector<CHVFX*>& CHVFXManager::Pool(int kind) const {
  return kind >= 0 && kind < HVFX_KINDS ? m_Pools[kind] : kNoEffects;
}
