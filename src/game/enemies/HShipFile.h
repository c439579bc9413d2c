// The ship description file of a fighter or destroyer type: the scale, life,
// shield and speed values, then the weapon mounts and the engines. Both ship
// kinds share the layout; each fills in what is its own afterwards (the
// fighter's novice shields, the destroyer's engine lives and hit boxes).
#pragma once
#include <string>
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
