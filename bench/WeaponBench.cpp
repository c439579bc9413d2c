// The player's weapons on the null device: building the weapon system of a
// fully equipped ship (every group at four guns: 3,072 rocket models and
// 1,024 trail ribbons among them), and one frame of all 24 guns firing with
// every rocket slot and ribbon of the eight launchers in flight.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "game/enemies/HEnemy.h"
#include "game/shell/HGameState.h"
#include "game/ship/HWeaponState.h"
#include "game/weapons/HRocketGuns.h"
#include "game/weapons/HWeaponSystem.h"
#include "platform/null/HNullDevice.h"
#include "support/DataFiles.h"
#include "support/NullGraphicsSession.h"
#include "tools/HShipModels.h"
#include "tools/HWeaponData.h"

namespace {

// A private working folder with the ship's and the guns' generated files,
// the null renderer and a command manager in place, and the ship model.
class WeaponBed {
 public:
  WeaponBed() {
    CHDataBuild build;
    std::string error;
    m_Ok = m_Session.Ready() && GenerateShipModels(build, &error) && GenerateWeaponData(build, &error) &&
           testsupport::WriteBuildFiles(build);
    ResetLevelGlobals();
    SetDefaultWeaponState();
    for (int word : {HWS_LASER_COUNT, HWS_BEAM_COUNT, HWS_PLASMA_COUNT, HWS_LIGHTNING_COUNT, HWS_ROCKET_COUNT,
                     HWS_ROCKET2_COUNT})
      g_WeaponState[word] = 4;
    g_WeaponState[HWS_ROCKET_AMMO] = g_WeaponState[HWS_ROCKET2_AMMO] = 99;
    g_Difficulty = 2;
    g_ControlEnabled = 1;
    g_ShipEnergy = 1.0f;
    CHLoader loader;
    CHGameObject* ship = nullptr;
    m_Ok = m_Ok && SUCCEEDED(loader.LoadDefinition("kestravon.adf", &ship, false));
    m_Ship.reset(ship);
    if (m_Ship) {
      m_Ship->SetPositionXYZ(0.0f, 0.0f, -6.0f);
      m_Ship->UpdateMatrix();
    }
  }
  ~WeaponBed() {
    m_Ship.reset();
    ResetLevelGlobals();
  }

  testsupport::NullGraphicsSession m_Session;
  CHCommandManager& m_Commands = m_Session.Commands();
  bool m_Ok = false;
  std::unique_ptr<CHGameObject> m_Ship;
};

// Bytes in use on the heap (the resident size where the allocator does not
// report it, as under the address sanitizer).
double HeapBytes() {
  const size_t used = mallinfo2().uordblks;
  if (used > 0) return static_cast<double>(used);
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void BM_WeaponSystemBuild(benchmark::State& state) {
  WeaponBed bed;
  if (!bed.m_Ok) {
    state.SkipWithError("no weapon data or no null device");
    return;
  }
  double bytes = 0.0;
  for (auto _ : state) {
    const double before = HeapBytes();
    auto system = std::make_unique<CHWeaponSystem>(bed.m_Ship.get());
    system->Load();
    bytes = HeapBytes() - before;
    benchmark::DoNotOptimize(system.get());
    state.PauseTiming();
    system.reset();
    bed.m_Commands.Update();
    state.ResumeTiming();
  }
  state.counters["bytes"] = bytes;
}

void BM_WeaponFrameAllGuns(benchmark::State& state) {
  WeaponBed bed;
  if (!bed.m_Ok) {
    state.SkipWithError("no weapon data or no null device");
    return;
  }
  CHWeaponSystem system(bed.m_Ship.get());
  system.Load();
  CHEnemy target("fighter", HENEMY_FIGHTER);
  target.SetPositionXYZ(-150.0f, 20.0f, 0.0f);
  target.SetVisible(true);
  // Every gun on, the trigger held, every rocket slot and ribbon in flight.
  for (int kind = 0; kind < HWEAPON_KINDS; ++kind)
    for (int slot = 0; slot < HWEAPON_SLOTS; ++slot) {
      CHWeapon* gun = system.Gun(kind, slot);
      gun->SetActive(true);
      if (auto* launcher = dynamic_cast<CHRocketGuns*>(gun))
        for (int i = 0; i < launcher->SlotCount(); ++i) {
          const D3DXVECTOR3 at(-1.0f - 0.5f * static_cast<float>(i), 0.0f, -6.0f);
          launcher->LaunchUnguided(i, at, D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
          launcher->LaunchHoming(i, at, D3DXVECTOR3(-1.0f, 0.0f, 0.0f), target.Handle());
        }
    }
  bed.m_Commands.Post("keyboard", "fire", "1", 0);
  system.Update(1.0f / 60.0f);
  bed.m_Commands.Update();
  // Steps short enough that nothing reaches its end while the benchmark runs.
  constexpr float kStep = 1e-4f;
  for (auto _ : state) {
    system.Update(kStep);
    bed.m_Commands.Update();
  }
}

}  // namespace

BENCHMARK(BM_WeaponSystemBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WeaponFrameAllGuns)->Unit(benchmark::kMicrosecond);
