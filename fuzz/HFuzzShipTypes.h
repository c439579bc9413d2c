// The harnesses of the fighters' and destroyers' files: the input's first
// byte picks which file of a ship type it replaces (the Info file, the ship
// definition or its shield definition), the second byte the type, the rest is
// the file. Two ships of the type are loaded as the mission loads its ships,
// released as the mission releases them and flown beside the player's ship
// (loaded once), then shot down.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/HFuzzGame.h"
#include "game/enemies/HDestroyer.h"
#include "game/enemies/HEnemyRegistry.h"
#include "platform/HResult.h"

// A loaded destroyer put into the level as the mission's course puts it:
// shown at `at`, its engines running, crossing the view downwards, armed.
inline void HFuzzReleaseDestroyer(CHDestroyer& d, const D3DXVECTOR3& at, float speed) {
  d.SetPosition(at);
  d.SetVisible(true);
  d.SetEngineSound(1.0f, 0.0f, 0.0f);
  d.SetDirection(D3DXVECTOR3(0.0f, -1.0f, 0.0f));
  d.m_Speed = speed;
  d.m_Armed = 1;
  g_Enemies.push_back(&d);
}

// The level of these harnesses: the player's ship and the effect managers.
constexpr unsigned kHFuzzShipTypeParts = kHFuzzShip | kHFuzzEffects;

// kind: "fighter" or "destroyer"; types: how many types the data set has.
// Ship: CHFighter or CHDestroyer; release(ship, index) puts a loaded ship
// into the level as the mission does.
template <class Ship, class Release>
int HFuzzShipType(const uint8_t* data, size_t size, const char* kind, int types, Release release) {
  CHFuzzLevel& level = HFuzzLevel(kHFuzzShipTypeParts);
  CHFuzzInput input(data, size);
  const int file = input.Byte() % 3;
  const int type = input.Byte() % types;
  const std::string name = kind + std::to_string(type + 1);
  const std::string path = file == 0   ? "Halvo\\Info\\" + name + ".txt"
                           : file == 1 ? "Halvo\\Objects\\" + name + ".adf"
                                       : "Halvo\\Objects\\" + name + "_sh.adf";
  HFuzzReplaceOnly(path, input.Rest());

  level.Build(0);
  std::unique_ptr<Ship> ships[2];
  for (int i = 0; i < 2; ++i) {
    ships[i] = std::make_unique<Ship>(type);
    if (FAILED(ships[i]->Load())) return 0;
    ships[i]->SetVisible(false);
    ships[i]->SetEngineSound(0.0f, 0.0f, 0.0f);
  }
  // The ships fly and fire for two seconds, are hit, then killed, and
  // their deaths run.
  release(*ships[0], 0);
  level.Fly(4, 0.1f, {ships[0].get()});
  release(*ships[1], 1);
  level.Fly(16, 0.1f, {ships[0].get(), ships[1].get()});
  level.ShootEverything();
  level.Fly(1, 0.1f, {ships[0].get(), ships[1].get()});
  // A fighter's first hit takes its shield, the second its life; a
  // destroyer loses one engine to each.
  for (int i = 0; i < 6; ++i) {
    level.ShootEverything(1000.0f);
    level.Fly(1, 0.1f, {ships[0].get(), ships[1].get()});
  }
  level.Fly(8, 0.1f, {ships[0].get(), ships[1].get()});
  return 0;
}
