// The ship description file of a fighter or destroyer type: the scale, life,
// shield and speed values, then the weapon mounts and the engines. Both ship
// kinds share the layout; each fills in what is its own afterwards (the
// fighter's novice shields, the destroyer's engine lives and hit boxes).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "game/enemies/HWeaponMount.h"

struct CHShipFile {
  // The values a missing or short file leaves in place; the caller sets
  // `speed` to its own default before reading.
  float scaleFactor = 1.0f;
  float maxLife = 1.0f;
  float maxShield = 0.0f;
  float shieldRegen = 0.0f;
  float speed = 0.0f;
  // Weapon mounts (batteries created and loaded, positions scaled) and
  // engines (trail widths scaled), at most maxMounts and maxEngines.
  std::vector<CHWeaponMount> mounts;
  std::vector<CHEngineMount> engines;

  // Reads the file `name` of type `typeIndex`; `who` ("fighter",
  // "destroyer") starts every log line. Returns false, with one log line,
  // when the file cannot be loaded; the values then keep their defaults. A
  // short or non-numeric file is read as far as it goes, its missing values
  // taking their defaults, and is named in one log line.
  bool Read(const std::string& name, const char* who, int typeIndex, int maxMounts, int maxEngines);
};

// Reads the ship file of `ship` (a fighter or a destroyer: its type, file
// name, limits and fields) with the ship's speed as the default, and takes
// the scale, life, shield, regeneration, speed and weapon mounts. The engines
// are handed back for the ship to fit; none, with the ship unchanged, when
// the file cannot be loaded. `who` starts every log line.
template <class Ship>
std::vector<CHEngineMount> ReadShipFile(Ship& ship, const char* who) {
  CHShipFile file;
  file.speed = ship.m_InfoSpeed;
  if (!file.Read(Ship::InfoFileName(ship.m_TypeIndex), who, ship.m_TypeIndex, Ship::kMaxMounts, Ship::kMaxEngines))
    return {};
  ship.m_ScaleFactor = file.scaleFactor;
  ship.m_MaxLife = file.maxLife;
  ship.m_MaxShield = file.maxShield;
  ship.m_ShieldRegen = file.shieldRegen;
  ship.m_InfoSpeed = file.speed;
  for (auto& mount : file.mounts) ship.m_Mounts.push_back(std::move(mount));
  return std::move(file.engines);
}
