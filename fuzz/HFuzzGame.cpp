/*
 * Prepares a private game folder and one reusable level for the fuzz targets. HFuzzGameSetUp runs
 * once: it copies every loadable "halvo\" archive entry out as a loose file, stops the null device
 * recording, starts the audio with the null device and registers the game parts. HFuzzReplace and
 * HFuzzRestore swap a file's bytes in and put the data set's own bytes back, remembering the first
 * original for each resolved path. CHFuzzLevel, one per process through HFuzzLevel, rebuilds the
 * mission, ship and effect managers in the game's order on a freshly reset command manager, seed
 * and level globals, and Fly runs frames in the game's update order.
 */
#include "fuzz/HFuzzGame.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "Halvo/audio/HAudio.h"
#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCamera.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HObject.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HDestroyer.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/enemies/HFighter.h"
#include "game/mission/HArcadeMission.h"
#include "game/shell/HFactories.h"
#include "game/shell/HGameState.h"
#include "game/ship/HSpaceCamera.h"
#include "game/ship/HShipLinks.h"
#include "platform/HFileSystem.h"
#include "platform/HRandom.h"
#include "platform/null/HNullDevice.h"

namespace {

// The data set's own bytes of every replaced file, by real path; no entry
// for a file the data set does not have.
std::map<std::string, std::optional<std::string>>& Originals() {
  // A nullopt value means the file did not exist before its first replacement, so restoring it
  // deletes the file.
  static std::map<std::string, std::optional<std::string>> originals;
  return originals;
}

void WriteAll(const std::string& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

void HFuzzGameSetUp() {
  // The flag is set before any of the work, so every later call returns at once.
  static bool done = false;
  if (done) return;
  done = true;
  HFuzzSetUp();
  namespace fs = std::filesystem;
  for (const CHArchiveRecord& record : g_ArchiveRecords)
    for (const auto& entry : record.entries) {
      std::string key = entry.first;
      // Only keys beginning with "halvo\" are copied: "halvo\a\b.x" becomes "Halvo/a/b.x", since
      // substr(6) drops the six-character prefix and the backslashes turn into slashes.
      if (key.rfind("halvo\\", 0) != 0) continue;
      CHFile file(key, false);
      if (FAILED(file.Load())) continue;
      std::string path = "Halvo/" + key.substr(6);
      for (char& c : path)
        if (c == '\\') c = '/';
      // A file already on disk is kept, not overwritten by the archive's copy.
      if (fs::exists(path)) continue;
      fs::create_directories(fs::path(path).parent_path());
      WriteAll(path, reinterpret_cast<const char*>(file.Data()), file.Size());
    }
  ForgetFolderListings();
  // The null device only counts the level's draw calls: a record of every
  // call would grow with each input and cost more than the frames.
  if (auto* device = g_Graphics ? dynamic_cast<CHNullDevice*>(g_Graphics->m_pDevice) : nullptr)
    device->m_Recording = false;
  // The default sound system is the null device; the level's sounds are not
  // in the private folder, so every sound is silent.
  if (g_Audio) g_Audio->Init(nullptr);
  CHLoader().LoadStringTable();
  RegisterGameParts();
}

void HFuzzReplace(const std::string& path, const uint8_t* data, size_t size) {
  // Keys use the resolved path, so two spellings of one file share a single stored original.
  const std::string real = ResolvePath(path);
  auto& originals = Originals();
  // Only the first replacement of a path records the original; later ones leave it alone, so the
  // data set's bytes are never overwritten by a previous input's bytes.
  if (originals.find(real) == originals.end()) {
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(real, &bytes) == HReadStatus::Ok)
      originals[real] = std::string(bytes.begin(), bytes.end());
    else
      originals[real] = std::nullopt;
  }
  std::filesystem::create_directories(std::filesystem::path(real).parent_path());
  WriteAll(real, reinterpret_cast<const char*>(data), size);
}

void HFuzzReplace(const std::string& path, const std::string& bytes) {
  HFuzzReplace(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A path that was never replaced is left as it is. The entry stays in the map, so a later
// replacement keeps the same original. A failed removal is ignored through the error code.
void HFuzzRestore(const std::string& path) {
  const std::string real = ResolvePath(path);
  auto found = Originals().find(real);
  if (found == Originals().end()) return;
  if (found->second) {
    WriteAll(real, found->second->data(), found->second->size());
  } else {
    std::error_code ec;
    std::filesystem::remove(real, ec);
  }
}

// At most one file stays replaced: a new path restores the previous one first, while the same path
// repeated is simply overwritten. Nothing is restored on the first call, while previous is empty.
void HFuzzReplaceOnly(const std::string& path, const std::string& bytes) {
  static std::string previous;
  if (!previous.empty() && previous != path) HFuzzRestore(previous);
  HFuzzReplace(path, bytes);
  previous = path;
}

CHFuzzLevel& HFuzzLevel(unsigned parts) {
  // The level is built on the first call with that call's parts; later arguments are ignored, and
  // the object is never deleted, so its destructor does not run at exit.
  static CHFuzzLevel* level = new CHFuzzLevel(parts);
  return *level;
}

CHFuzzLevel::CHFuzzLevel(unsigned parts) : m_Parts(parts) {
  HFuzzGameSetUp();
  Build(parts);
}

CHFuzzLevel::~CHFuzzLevel() { Remove(m_Parts); }

// Only the parts that are both requested and present are deleted; the ship's camera is deactivated
// before the ship is freed.
void CHFuzzLevel::Remove(unsigned parts) {
  // The ship and the mission go first (the level's teardown), the effect
  // managers after them.
  if ((parts & kHFuzzShip) && m_Ship) {
    if (auto* camera = dynamic_cast<CHCamera*>(m_Ship)) camera->SetActive(false);
    delete m_Ship;
    m_Ship = nullptr;
  }
  if ((parts & kHFuzzMission) && m_Mission) {
    delete m_Mission;
    m_Mission = nullptr;
  }
  if (parts & kHFuzzEffects) {
    delete m_Explosions;
    m_Explosions = nullptr;
    delete m_VFX;
    m_VFX = nullptr;
  }
}

void CHFuzzLevel::Build(unsigned parts) {
  // Requested parts outside the construction parts are dropped. The requested ones are torn down
  // here, and the code below builds only the parts that are missing, so a part kept out of the
  // request survives untouched.
  parts &= m_Parts;
  Remove(parts);
  // A fresh start for every input: no command, shot or random draw of the
  // previous one reaches it.
  delete g_CommandManager;
  // The command manager is replaced before anything is built, so the new objects never see
  // commands or shots left over from the last input.
  g_CommandManager = new CHCommandManager();
  HSrand(1);
  ResetLevelGlobals();
  g_LevelIndex = kHFuzzLevel;
  g_Difficulty = 2;
  g_ControlEnabled = 1;
  g_GameSpeed = 1.0f;
  g_FrameDelta = 1.0f / 30.0f;
  // The enemy list is emptied only when the mission was rebuilt; a kept mission keeps its enemies
  // registered.
  if (!m_Mission) g_Enemies.clear();

  // The order of the game's level build: mission, ship, effect managers.
  if ((m_Parts & kHFuzzMission) && !m_Mission && g_LevelFactories.arcadeMission) {
    m_Mission = g_LevelFactories.arcadeMission(kHFuzzLevel);
    if (m_Mission) m_Mission->Init();
    if (auto* mission = dynamic_cast<CHArcadeMission*>(m_Mission)) mission->m_StartDelay = mission->kStartDelay;
  }
  if ((m_Parts & kHFuzzShip) && !m_Ship && g_LevelFactories.spaceCamera) {
    // The ship without its guns: the factory is left empty while it loads.
    auto weapons = g_ShipWeaponsFactory;
    // The weapons factory is saved, nulled for the load when the weapons part is not wanted, and
    // put back right after, so only this ship is built without guns.
    if (!(m_Parts & kHFuzzShipWeapons)) g_ShipWeaponsFactory = nullptr;
    m_Ship = g_LevelFactories.spaceCamera();
    if (m_Ship) m_Ship->Init();
    g_ShipWeaponsFactory = weapons;
    if (auto* camera = dynamic_cast<CHCamera*>(m_Ship)) {
      camera->SetActive(true);
      if (g_Graphics) g_Graphics->SetCamera(camera, true);
    }
  }
  if ((m_Parts & kHFuzzEffects) && !m_Explosions) {
    // The VFX manager is built whenever the explosion manager is missing, and each manager is
    // built only when its factory is set.
    m_Explosions = g_LevelFactories.explosionManager ? g_LevelFactories.explosionManager() : nullptr;
    if (m_Explosions) m_Explosions->Init();
    m_VFX = g_LevelFactories.vfxManager ? g_LevelFactories.vfxManager() : nullptr;
    if (m_VFX) m_VFX->Init();
  }
}

// Returns null when there is no ship or it is not a CHSpaceCamera.
CHSpaceCamera* CHFuzzLevel::Ship() const { return dynamic_cast<CHSpaceCamera*>(m_Ship); }

// g_FrameDelta holds dt for the whole run; zero or negative frames do nothing. Null entries of
// also are skipped, and the others update after the mission.
void CHFuzzLevel::Fly(int frames, float dt, std::initializer_list<CHObject*> also) {
  g_FrameDelta = dt;
  for (int i = 0; i < frames; ++i) {
    // The game's frame: the live objects (ship, then mission), the effect
    // managers, the drawing, then the commands age.
    if (m_Ship) m_Ship->Update(dt);
    if (m_Mission) m_Mission->Update(dt);
    for (CHObject* object : also)
      if (object) object->Update(dt);
    if (m_Explosions) m_Explosions->Update(dt);
    if (m_VFX) m_VFX->Update(dt);
    if (g_Graphics) g_Graphics->Render();
    g_CommandManager->Update();
  }
}

void CHFuzzLevel::Post(const std::string& mailbox, const std::string& command, const std::string& argument,
                       int frames) {
  g_CommandManager->Post(mailbox, command, argument, frames);
}

// Aims one player shot at each visible, unfinished fighter that has life left, at the middle of
// each destroyer's target engine box (skipped when the index is out of range), and at every bonus
// carrier. Each shot points from the origin toward its target and starts 8 units short of it: for
// a target at (20,0,0), dir is (1,0,0), tail is (8,0,0) and the shot starts at (12,0,0). The names
// run "fuzz1", "fuzz2" and so on.
void CHFuzzLevel::ShootEverything(float damage) {
  std::vector<D3DXVECTOR3> targets;
  for (CHEnemy* e : g_Enemies) {
    if (!e->IsVisible() || e->m_Done) continue;
    if (auto* f = dynamic_cast<CHFighter*>(e)) {
      if (f->m_Life > 0.0f) targets.push_back(f->GetPosition());
    } else if (auto* d = dynamic_cast<CHDestroyer*>(e)) {
      const int engine = d->TargetEngine();
      if (engine < 0 || static_cast<size_t>(engine) >= d->m_Engines.size()) continue;
      const CHTransform& box = d->m_Engines[static_cast<size_t>(engine)].box;
      targets.push_back((box.m_WorldMin + box.m_WorldMax) * 0.5f);
    }
  }
  if (auto* mission = dynamic_cast<CHArcadeMission*>(m_Mission))
    for (const CHBonusCarrier& c : mission->m_Bonuses.m_Carriers) targets.push_back(c.carrier->GetPosition());
  int shot = 0;
  for (const D3DXVECTOR3& target : targets) {
    D3DXVECTOR3 dir = target;
    // The negated test also catches a NaN length; a target within 1e-3 of the origin is shot along
    // +x.
    if (!(D3DXVec3Length(&dir) > 1e-3f)) dir = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    D3DXVec3Normalize(&dir, &dir);
    const D3DXVECTOR3 tail = target - dir * 12.0f;
    g_CommandManager->AddPlayerShot(tail + dir * 4.0f, dir, damage, 20.0f, 0, tail, "laser",
                                    "fuzz" + std::to_string(++shot), 0);
  }
}
