/*
 * Builds and drives the ship's guns: a grid of six kinds by four mount slots, of which only the
 * selected kind's first slots are active. Load makes every gun and takes the group counts from
 * g_WeaponState. Each Update then reads the selection keys and the "weapon_upgrade" mail, updates
 * every gun, and tells the heads-up display through "game_interface". SelectGroup is the one place
 * that switches guns, slot markers and the targeting mode, and Refresh re-applies the current
 * group after the counts change.
 */
#include "game/weapons/HWeaponSystem.h"

#include <algorithm>
#include <cstdio>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneObject.h"
#include "game/shell/HGameState.h"
#include "game/ship/HWeaponState.h"
#include "game/weapons/HBeamGuns.h"
#include "game/weapons/HBoltGuns.h"
#include "game/weapons/HLightningGuns.h"
#include "game/weapons/HRocketGuns.h"
#include "game/weapons/HShipMuzzles.h"
#include "platform/HLog.h"

// Rows follow the kind order of kGroupNames. Slots go left, right, left, right, so even slots are
// left mounts. The two launcher rows list the "_l2" pair first, so their slots 0 and 1 take that
// pair's mounts.
const char* const CHWeaponSystem::kMountNames[HWEAPON_KINDS][HWEAPON_SLOTS] = {
    {"pl_l", "pl_r", "pl_l2", "pl_r2"},     {"bl_l", "bl_r", "bl_l2", "bl_r2"},
    {"p_l", "p_r", "p_l2", "p_r2"},         {"l_l", "l_r", "l_l2", "l_r2"},
    {"rl_l2", "rl_r2", "rl_l", "rl_r"},     {"crl_l2", "crl_r2", "crl_l", "crl_r"}};

namespace {

const char* const kGroupNames[HWEAPON_KINDS] = {"pl", "bl", "p", "l", "rl", "crl"};
const char* const kSelectKeys[HWEAPON_KINDS] = {"lasers", "beamlasers", "plasma", "lightning", "rockets", "rockets2"};
// The g_WeaponState word that holds each group's count.
const int kCountWords[HWEAPON_KINDS] = {HWS_LASER_COUNT, HWS_BEAM_COUNT,   HWS_PLASMA_COUNT,
                                        HWS_LIGHTNING_COUNT, HWS_ROCKET_COUNT, HWS_ROCKET2_COUNT};
const char* const kMarkerNames[HWEAPON_SLOTS] = {"lu", "ru", "ld", "rd"};

// Shot id bases by slot for the four kinds that are not launchers. The launchers use 200 + 50 *
// slot and 400 + 50 * slot instead, e.g. 350 for slot 3 of the single launchers.
const int32_t kShotIdBases[HWEAPON_SLOTS] = {0, 50, 100, 150};

// The four tubes of a salvo pod, across the pod; mirrored on the two sides.
std::vector<D3DXVECTOR3> SalvoOffsets(bool leftMount) {
  // Left mounts keep the signs and right ones flip them, so the right pod's first tube sits at y =
  // +0.15.
  const float s = leftMount ? 1.0f : -1.0f;
  return {D3DXVECTOR3(0.0f, -0.15f * s, 0.0f), D3DXVECTOR3(0.0f, -0.05f * s, 0.0f),
          D3DXVECTOR3(0.0f, 0.05f * s, 0.0f), D3DXVECTOR3(0.0f, 0.15f * s, 0.0f)};
}

void ShowMarker(CHSceneObject* marker, bool shown) {
  if (!marker) return;
  marker->m_Visible = shown ? 1 : 0;
  for (CHSceneObject* child : marker->m_Children) child->SetVisibleRecursive(shown);
}

void PostInterface(const char* command, const char* argument) {
  if (g_CommandManager) g_CommandManager->Post("game_interface", command, argument, 0);
}

}  // namespace

CHWeaponSystem::CHWeaponSystem(CHGameObject* shipModel) : CHObject(), m_ShipModel(shipModel) {}

CHWeaponSystem::~CHWeaponSystem() {
  for (auto& kind : m_Guns)
    for (CHWeapon*& gun : kind) {
      delete gun;
      gun = nullptr;
    }
  // The held fighter belongs to this level only.
  g_LightningTarget = 0;
}

// May run again on a loaded system, since each slot's old gun is deleted before its new one is
// made. The counts of 1 set here are overwritten by Refresh from g_WeaponState.
HRESULT CHWeaponSystem::Load() {
  m_Groups.clear();
  for (const char* name : kGroupNames) m_Groups.push_back(HWeaponGroup{name, 1});
  g_LightningTarget = 0;

  CHSceneObject* hull = m_ShipModel ? m_ShipModel->GetPart("kestravon") : nullptr;
  for (int s = 0; s < HWEAPON_SLOTS; ++s) m_Markers[s] = hull ? hull->FindChild(kMarkerNames[s]) : nullptr;
  if (!hull) HLog("HWeaponSystem: the ship model has no part \"kestravon\"; the guns stay silent\n");

  for (int kind = 0; kind < HWEAPON_KINDS; ++kind) {
    for (int s = 0; s < HWEAPON_SLOTS; ++s) {
      delete m_Guns[kind][s];
      const char* mount = kMountNames[kind][s];
      // The muzzle in the flash node's frame, which is the ship model's.
      const D3DXVECTOR3 muzzle = ShipMuzzle(mount);
      const int32_t id = kShotIdBases[s];
      CHWeapon* gun = nullptr;
      switch (kind) {
        case 0: gun = new CHLaserGuns(m_ShipModel, mount, true, muzzle, id, 0.35f, &m_Models); break;
        case 1: gun = new CHBeamGuns(m_ShipModel, mount, true, muzzle, id, 0.5f, &m_Models); break;
        case 2: gun = new CHPlasmaGuns(m_ShipModel, mount, true, muzzle, id, 0.5f, &m_Models); break;
        case 3: gun = new CHLightningGuns(m_ShipModel, mount, false, muzzle, id, 0.5f, &m_Models); break;
        case 4:
          gun = new CHRocketGuns(m_ShipModel, mount, true, muzzle, 200 + 50 * s, 0.35f, {}, 1, &m_Models);
          break;
        default:
          // Salvo pods take the left offsets on even slots, which are the left mounts.
          gun = new CHRocketGuns(m_ShipModel, mount, false, muzzle, 400 + 50 * s, 0.35f,
                                 SalvoOffsets(s % 2 == 0), 4, &m_Models);
          break;
      }
      gun->Init();
      m_Guns[kind][s] = gun;
    }
  }

  m_SelectSound = g_Audio ? g_Audio->GetSound("bomb.wav", 0, 0) : nullptr;
  g_TargetRange = 200.0f;
  m_CurrentGroup = 0;
  Refresh();
  return S_OK;
}

void CHWeaponSystem::Refresh() {
  CopyCounts();
  SelectGroup(m_CurrentGroup, m_Groups.empty() ? 0 : m_Groups[static_cast<size_t>(m_CurrentGroup)].count);
}

// Does nothing unless there are exactly six groups, as there are after Load.
void CHWeaponSystem::CopyCounts() {
  if (m_Groups.size() != HWEAPON_KINDS) return;
  for (int g = 0; g < HWEAPON_KINDS; ++g) m_Groups[static_cast<size_t>(g)].count = g_WeaponState[kCountWords[g]];
}

void CHWeaponSystem::PostIcons() const {
  char argument[160];
  auto count = [&](int g) { return m_Groups.size() == HWEAPON_KINDS ? m_Groups[static_cast<size_t>(g)].count : 0; };
  // Nine numbers: the current group, the two launcher ammo counts, then the six group counts, e.g.
  // "4,10,0,2,0,0,0,1,0".
  std::snprintf(argument, sizeof(argument), "%d,%d,%d,%d,%d,%d,%d,%d,%d", m_CurrentGroup,
                g_WeaponState[HWS_ROCKET_AMMO], g_WeaponState[HWS_ROCKET2_AMMO], count(0), count(1), count(2),
                count(3), count(4), count(5));
  PostInterface("update_weapon_icons", argument);
}

// Every gun is switched off and every marker hidden first. Then only the first min(count, 4) slots
// of the group come on, so a count of 6 still lights 4. An unknown group or a count of 0 leaves
// everything off and posts no "activate_weapon". The icons are still posted, and the targeting
// mode stays 0.
void CHWeaponSystem::SelectGroup(int group, int32_t count) {
  g_WeaponState[HWS_TARGETING] = 0;
  const bool known = group >= 0 && group < HWEAPON_KINDS;
  char argument[64];
  std::snprintf(argument, sizeof(argument), "%s,%d", known ? kGroupNames[group] : "", count);

  for (int s = 0; s < HWEAPON_SLOTS; ++s) {
    for (int kind = 0; kind < HWEAPON_KINDS; ++kind)
      if (m_Guns[kind][s]) m_Guns[kind][s]->SetActive(false);
    ShowMarker(m_Markers[s], false);
  }

  if (known && count > 0) {
    const int used = std::min(count, HWEAPON_SLOTS);
    for (int s = 0; s < used; ++s) {
      if (m_Guns[group][s]) m_Guns[group][s]->SetActive(true);
      ShowMarker(m_Markers[s], true);
    }
    PostInterface("activate_weapon", argument);
    if (group == 4) g_WeaponState[HWS_TARGETING] = 1;
    if (group == 5) g_WeaponState[HWS_TARGETING] = 2;
  }
  PostIcons();
}

// Walks from the current group in the step's direction, wrapping around, and takes the first group
// with a nonzero count. Adding HWEAPON_KINDS keeps the index non-negative for step -1: group 0
// stepping back gives 5. The current group is tried last. If every count is 0, nothing changes and
// false is returned.
bool CHWeaponSystem::StepGroup(int step) {
  if (m_Groups.size() != HWEAPON_KINDS) return false;
  int group = m_CurrentGroup;
  for (int i = 0; i < HWEAPON_KINDS; ++i) {
    group = (group + step + HWEAPON_KINDS) % HWEAPON_KINDS;
    if (m_Groups[static_cast<size_t>(group)].count != 0) {
      m_CurrentGroup = group;
      SelectGroup(group, m_Groups[static_cast<size_t>(group)].count);
      return true;
    }
  }
  return false;
}

void CHWeaponSystem::ApplyUpgrade(const std::string& command, const std::string& argument) {
  struct Counted {
    const char* command;
    int word;
    int step;
    int cap;
  };
  static const Counted kCounted[] = {
      {"laser1", HWS_LASER_COUNT, 1, HMAX_GUN_COUNT},      {"laser2", HWS_BEAM_COUNT, 1, HMAX_GUN_COUNT},
      {"plasma", HWS_PLASMA_COUNT, 1, HMAX_GUN_COUNT},     {"lightning", HWS_LIGHTNING_COUNT, 1, HMAX_GUN_COUNT},
      {"rocket1", HWS_ROCKET_COUNT, 1, HMAX_GUN_COUNT},    {"rocket2", HWS_ROCKET2_COUNT, 1, HMAX_GUN_COUNT},
      {"rocket1up", HWS_ROCKET_AMMO, 5, HMAX_AMMO},        {"rocket2up", HWS_ROCKET2_AMMO, 10, HMAX_AMMO}};
  for (const Counted& c : kCounted) {
    if (command != c.command) continue;
    // Counted upgrades take no argument; one that comes with an argument changes nothing.
    if (!argument.empty()) {
      HLog("HWeaponSystem: ignored the upgrade \"%s\" with the argument \"%s\"\n", command.c_str(),
           argument.c_str());
      return;
    }
    // Adds the step and clamps the result to the cap, e.g. "rocket2up" adds 10 to the salvo ammo.
    // Refresh then re-applies the current group with the new counts.
    int32_t& word = g_WeaponState[c.word];
    word = std::min(word + c.step, c.cap);
    Refresh();
    return;
  }
  if (command == "rate") {
    // The laser guns and every rocket launcher fire twice as fast.
    for (int s = 0; s < HWEAPON_SLOTS; ++s)
      for (int kind : {0, 4, 5})
        if (m_Guns[kind][s]) m_Guns[kind][s]->SetRateFactor(2.0f);
    PostInterface("laser_rate", "on");
    PostInterface("rocket_rate", "on");
  } else if (command == "targeting") {
    PostInterface("targeting", "on");
  }
}

HRESULT CHWeaponSystem::Update(float dt) {
  const bool paused = g_GameSpeed == 0.0f;

  const CHCommandList* keys = g_CommandManager ? g_CommandManager->GetMailbox("keyboard") : nullptr;
  if (keys && g_ControlEnabled && !paused) {
    bool selected = false;
    for (const CHCommand& c : *keys) {
      // Only presses (argument "1") select. Several presses in one frame are applied in order, so
      // the last that succeeds decides, and the sound plays once.
      if (c.argument != "1") continue;
      if (c.command == "weapons1" || c.command == "weapons2") {
        CopyCounts();
        selected |= StepGroup(c.command == "weapons1" ? 1 : -1);
        continue;
      }
      for (int g = 0; g < HWEAPON_KINDS; ++g) {
        if (c.command != kSelectKeys[g]) continue;
        CopyCounts();
        // A group whose count is 0 cannot be selected, so its key is ignored.
        if (m_Groups.size() == HWEAPON_KINDS && m_Groups[static_cast<size_t>(g)].count != 0) {
          m_CurrentGroup = g;
          SelectGroup(g, m_Groups[static_cast<size_t>(g)].count);
          selected = true;
        }
        break;
      }
    }
    if (selected && m_SelectSound) {
      m_SelectSound->Rewind();
      m_SelectSound->Play(0, 0);
    }
  }

  // Upgrades are read even while paused or with controls off.
  if (const CHCommandList* upgrades = g_CommandManager ? g_CommandManager->GetMailbox("weapon_upgrade") : nullptr)
    for (const CHCommand& c : *upgrades) ApplyUpgrade(c.command, c.argument);

  // Guns are updated slot by slot across all kinds, inactive ones included.
  for (int s = 0; s < HWEAPON_SLOTS; ++s)
    for (int kind = 0; kind < HWEAPON_KINDS; ++kind)
      if (m_Guns[kind][s]) m_Guns[kind][s]->Update(dt);

  // While a launcher group is selected, the icons are posted every frame as long as either
  // launcher's ammo is 0.
  if ((m_CurrentGroup == 4 || m_CurrentGroup == 5) &&
      (g_WeaponState[HWS_ROCKET_AMMO] == 0 || g_WeaponState[HWS_ROCKET2_AMMO] == 0))
    PostIcons();
  return S_OK;
}

CHShipWeapons* MakeWeaponSystem(CHGameObject* shipModel) { return new CHWeaponSystem(shipModel); }
