/*
 * Owns the pools of fighter and destroyer explosions and a set of hidden markers, builds them all
 * in Init from one definition cache, and updates them each frame before serving the "f_exp" and
 * "d_exp" mailboxes. A request picks a pool by its first field and takes the first loaded idle
 * explosion there. It either places that explosion on a live enemy ("object") or at a position and
 * direction ("pos"). Requests with too few fields, an unknown pool, no idle explosion or no such
 * enemy are dropped.
 */
#include "game/effects/HExplosionManager.h"

#include <cstdlib>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/scene/HGameObject.h"
#include "game/effects/HDestroyerExplosion.h"
#include "game/effects/HEffectParts.h"
#include "game/effects/HFighterExplosion.h"
#include "game/enemies/HEnemy.h"
#include "game/enemies/HEnemyRegistry.h"
#include "platform/HLog.h"

namespace {

// Style, silent and debris of the fighter pools 0 to 6 (pool 7 stays empty).
struct FighterPoolKind {
  int style;
  bool silent;
  bool debris;
};
constexpr FighterPoolKind kFighterKindTable[7] = {{-1, true, false}, {0, false, false}, {0, false, true},
                                                   {4, false, true},  {8, true, true},   {8, false, true},
                                                   {9, true, true}};

// atoi and atof give 0 for a field that is not a number, so a malformed field becomes pool 0 or a
// zero coordinate rather than an error.
int Int(const std::vector<std::string>& f, size_t i) { return std::atoi(f[i].c_str()); }
float Float(const std::vector<std::string>& f, size_t i) { return static_cast<float>(std::atof(f[i].c_str())); }
D3DXVECTOR3 Vector(const std::vector<std::string>& f, size_t i) {
  return D3DXVECTOR3(Float(f, i), Float(f, i + 1), Float(f, i + 2));
}

// Returned for a pool number out of range, so FindIdle sees an empty pool and yields null.
const std::vector<CHFighterExplosion*> kNoFighters;
const std::vector<CHDestroyerExplosion*> kNoDestroyers;

bool Enough(const std::vector<std::string>& fields, size_t needed, const char* box, const std::string& command) {
  if (fields.size() >= needed) return true;
  HLog("%s \"%s\" request with %zu fields (needs %zu) dropped\n", box, command.c_str(), fields.size(), needed);
  return false;
}

CHEnemy* FindEnemy(const std::string& handle, const char* box) {
  CHEnemy* enemy = g_EnemyRegistry.Find(handle.c_str());
  if (!enemy) HLog("%s \"object\" request names no live enemy (%s); dropped\n", box, handle.c_str());
  return enemy;
}

}  // namespace

CHExplosionManager::CHExplosionManager() : CHObject("explosionmanager") {}

CHExplosionManager::~CHExplosionManager() { Clear(); }

void CHExplosionManager::Clear() {
  for (auto& pool : m_FighterPools) DeleteAll(pool);
  for (auto& pool : m_DestroyerPools) DeleteAll(pool);
  DeleteAll(m_Markers);
}

HRESULT CHExplosionManager::Init() {
  // Clearing first lets a second Init replace the pools instead of adding to them.
  Clear();
  // Every definition is read once; each explosion gets its own copies.
  CHDefinitionCache definitions;
  // Each pass adds one explosion to every kind, so every pool ends with kPoolSize explosions.
  for (int pass = 0; pass < kPoolSize; ++pass) {
    for (int kind = 0; kind < 7; ++kind) {
      const FighterPoolKind& k = kFighterKindTable[kind];
      auto* e = new CHFighterExplosion(k.style, k.silent, k.debris, &definitions);
      // The result is ignored: an explosion that failed to load stays in its pool, but FindIdle
      // passes over it.
      e->Init();
      m_FighterPools[kind].push_back(e);
    }
  }
  for (int pass = 0; pass < kPoolSize; ++pass) {
    for (int kind = 0; kind < kDestroyerKinds; ++kind) {
      auto* e = new CHDestroyerExplosion(kind, &definitions);
      e->Init();
      m_DestroyerPools[kind].push_back(e);
    }
    CHGameObject* marker = nullptr;
    // A failed marker load only leaves fewer markers; Init returns S_OK whatever loaded.
    if (SUCCEEDED(definitions.Make("xplode.adf", &marker)) && marker) {
      marker->SetVisible(false);
      m_Markers.push_back(marker);
    }
  }
  return S_OK;
}

HRESULT CHExplosionManager::Update(float dt) {
  // Explosions are updated before the mailboxes are served, so one started this frame gets its
  // first update on the next frame.
  for (int kind = 0; kind < 7; ++kind)
    for (CHFighterExplosion* e : m_FighterPools[kind]) e->Update(dt);
  for (auto& pool : m_DestroyerPools)
    for (CHDestroyerExplosion* e : pool) e->Update(dt);
  for (CHGameObject* m : m_Markers) m->Update(dt);
  if (!g_CommandManager) return S_OK;
  if (const CHCommandList* box = g_CommandManager->GetMailbox("f_exp"))
    for (const CHCommand& c : *box) ServeFighter(c.command, c.argument);
  if (const CHCommandList* box = g_CommandManager->GetMailbox("d_exp"))
    for (const CHCommand& c : *box) ServeDestroyer(c.command, c.argument);
  return S_OK;
}

const std::vector<CHFighterExplosion*>& CHExplosionManager::GetFighterPool(int kind) const {
  return kind >= 0 && kind < kFighterKinds ? m_FighterPools[kind] : kNoFighters;
}

const std::vector<CHDestroyerExplosion*>& CHExplosionManager::GetDestroyerPool(int kind) const {
  return kind >= 0 && kind < kDestroyerKinds ? m_DestroyerPools[kind] : kNoDestroyers;
}

CHFighterExplosion* CHExplosionManager::FindIdleFighterExplosion(const std::vector<CHFighterExplosion*>& pool) {
  return CHExplosion::FindIdle(pool);
}

CHDestroyerExplosion* CHExplosionManager::FindIdleDestroyerExplosion(const std::vector<CHDestroyerExplosion*>& pool) {
  return CHExplosion::FindIdle(pool);
}

void CHExplosionManager::ServeFighter(const std::string& command, const std::string& argument) {
  const bool object = command == "object";
  if (!object && command != "pos") return;
  std::vector<std::string> f;
  SplitString(argument, f);
  // "object" needs pool, enemy handle and the two start flags in fields 5 and 6 (fields 2 to 4 are
  // not read); "pos" needs pool, position 1 to 3, direction 4 to 6 and flags 7 and 8.
  if (!Enough(f, object ? 7 : 9, "f_exp", command)) return;
  CHFighterExplosion* e = FindIdleFighterExplosion(GetFighterPool(Int(f, 0)));
  if (!e) return;
  if (object) {
    CHEnemy* enemy = FindEnemy(f[1], "f_exp");
    if (!enemy) return;
    e->AttachTo(enemy);
    e->Start(Int(f, 5) != 0, Int(f, 6) != 0);
  } else {
    const D3DXVECTOR3 p = Vector(f, 1), d = Vector(f, 4);
    e->PlaceAt(p.x, p.y, p.z, &d);
    e->Start(Int(f, 7) != 0, Int(f, 8) != 0);
  }
}

void CHExplosionManager::ServeDestroyer(const std::string& command, const std::string& argument) {
  const bool object = command == "object";
  if (!object && command != "pos") return;
  std::vector<std::string> f;
  SplitString(argument, f);
  // "object" reads the enemy handle and a direction in fields 2 to 4; "pos" reads position 1 to 3
  // and direction 4 to 6.
  if (!Enough(f, object ? 5 : 7, "d_exp", command)) return;
  CHDestroyerExplosion* e = FindIdleDestroyerExplosion(GetDestroyerPool(Int(f, 0)));
  if (!e) return;
  if (object) {
    CHEnemy* enemy = FindEnemy(f[1], "d_exp");
    if (!enemy) return;
    // Each cloud of an explosion on an enemy emits 18 particles, and each cloud of a placed one
    // 30.
    e->Prepare(enemy->GetPosition(), Vector(f, 2), 18);
    e->Start(true);
  } else {
    const D3DXVECTOR3 p = Vector(f, 1), d = Vector(f, 4);
    e->Prepare(p, d, 30);
    e->Start(true);
    // Any field past the seventh asks for a marker; its value is not read.
    if (f.size() > 7) ShowMarker(p, d);
  }
}

void CHExplosionManager::ShowMarker(const D3DXVECTOR3& position, const D3DXVECTOR3& direction) {
  // The first hidden marker is shown; when every marker is already showing, the request shows
  // none.
  for (CHGameObject* marker : m_Markers) {
    if (marker->IsVisible()) continue;
    marker->SetVisible(true);
    D3DXMATRIX s, t, world;
    D3DXMatrixScaling(&s, 2.0f, 2.0f, 2.0f);
    const D3DXMATRIX r = RotationOntoDirection(direction);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    // Row-vector order: doubled in size, turned so +z faces the direction, then moved to the
    // position.
    D3DXMatrixMultiply(&world, &s, &r);
    D3DXMatrixMultiply(&world, &world, &t);
    marker->SetWorldMatrix(world);
    return;
  }
}
