/*
 * Turns the command manager's sound events into 3-D sounds. Init reserves a fixed pool of
 * instances per table row through unique store requests. Each Update matches every listed event to
 * the first row with its exact name, scales its position and plays the first idle instance of that
 * row's pool.
 */
#include "Halvo/audio/HSoundCasher.h"

#include <cstring>

#include "Halvo/audio/HAudio.h"
#include "Halvo/core/HCommandManager.h"
#include "platform/HMath.h"

// Rows that share a file, like the two flagship sounds, still get separate instances, as each
// unique request reserves its own.
const CHSoundCasher::Row CHSoundCasher::kTable[CHSoundCasher::kRows] = {
    {"destroyer_exp", "flagship_exp.wav", 4, 0.15f},
    {"fighter_exp", "fighter_exp.wav", 4, 0.15f},
    {"flagship_exp", "flagship_exp.wav", 2, 0.05f},
    {"bonus_exp", "exp2_bonus.wav", 4, 0.05f},
    {"enemy_beam", "enemy_beam_laser.wav", 20, 1.0f},
    {"enemy_laser", "enemy_laser.wav", 20, 1.0f},
    {"laser", "laser.wav", 30, 1.0f},
    {"plasma", "enemy_photon.wav", 30, 1.0f},
    {"beam_laser", "beam_laser.wav", 30, 1.0f},
    {"enemy_beam_exp", "laser_exp.wav", 30, 1.0f},
    {"enemy_rocket", "ioncannon.wav", 20, 1.0f},
    {"enemy_rocket_exp", "rocket_exp.wav", 10, 1.0f},
};

CHSoundCasher::CHSoundCasher() : CHObject("soundcasher") {}

// The pools' sounds belong to the sound store.
CHSoundCasher::~CHSoundCasher() = default;

HRESULT CHSoundCasher::Init() {
  for (auto& pool : m_Pools) pool.clear();
  if (!g_Audio) return S_OK;
  for (int row = 0; row < kRows; ++row)
    for (int i = 0; i < kTable[row].instances; ++i) {
      CHSoundBuffer* sound = g_Audio->GetSound(kTable[row].file, 1, 1);
      if (sound) m_Pools[row].push_back(sound);
    }
  return S_OK;
}

HRESULT CHSoundCasher::Update(float) {
  if (!g_CommandManager || !g_Audio) return S_OK;
  const D3DXVECTOR3 still(0.0f, 0.0f, 0.0f);
  for (const CHSoundEvent& event : g_CommandManager->GetSoundEvents()) {
    int row = 0;
    while (row < kRows && event.name != kTable[row].event) ++row;
    if (row == kRows) continue;
    // With scale 0.15, an event at (100, 0, 0) sounds at (15, 0, 0).
    D3DXVECTOR3 position = event.position * kTable[row].positionScale;
    for (CHSoundBuffer* sound : m_Pools[row]) {
      // When every instance of the row is playing, the event is not played.
      if (sound->IsPlaying()) continue;
      g_Audio->SetSoundPosition(sound, &position, &still);
      sound->Play(0, 0);
      break;
    }
  }
  return S_OK;
}
