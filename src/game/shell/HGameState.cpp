/*
 * Defines the game-state globals with their starting values and two helpers. ResetLevelGlobals
 * puts back every per-level value, including globals that other modules declare.
 * RaiseLevelsReached only ever raises the level count kept in the record table.
 */
#include "game/shell/HGameState.h"

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/render/HPostEffects.h"
#include "Halvo/render/HGraphics.h"

uint8_t g_ControlEnabled = 0;
uint8_t g_GamePaused = 0;
uint8_t g_LevelExists = 0;
int32_t g_LevelIndex = 0;
int32_t g_CarriedScore = 0;
// Starts at 2, and RaiseLevelsReached can only raise it from there.
int32_t g_LevelsReached = 2;
int32_t g_Difficulty = 0;
int32_t g_RandomPicture = 1;
float g_ShipEnergy = 1.0f;
float g_EnergyRate = 0.0f;
float g_TargetDistance = 0.0f;
float g_LevelClock = 0.0f;
D3DXVECTOR3 g_LightningDir(0.0f, 0.0f, 1.0f);
int32_t g_LightningTarget = 0;
float g_LightningHoldDistance = 0.0f;
float g_PitchLimitLow = 0.0f;
float g_PitchLimitHigh = 0.0f;
int32_t g_WeaponState[HWEAPON_STATE_WORDS] = {};
int32_t g_LevelStats[HLEVEL_STATS_COUNT] = {};

void ResetLevelGlobals() {
  g_GameSpeed = 1.0f;
  g_GamePaused = 0;
  g_ControlEnabled = 0;
  g_LightningTarget = 0;
  g_LightningHoldDistance = 0.0f;
  g_LightningDir = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
  g_Glare = CHGlare{};
  g_SectorEdge1 = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  g_SectorEdge2 = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  g_TargetRange = 200.0f;
  g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
  g_Settings.MotionBlur = 0.0f;
  // Without a graphics object the composite colour and zoom are left alone, while every other
  // global is still reset.
  if (g_Graphics) {
    g_Graphics->SetCompositeColor(255, 255, 255);
    g_Graphics->m_ZoomTarget = 200.0f;
    g_Graphics->m_ZoomValue = 200.0f;
  }
}

void RaiseLevelsReached(int32_t levelIndex) {
  // For example, leaving index 1 with g_LevelsReached at 2 gives 1 + 1 >= 2, so it becomes 3;
  // leaving index 0 gives 1 < 2, so it stays 2. It never goes down.
  if (levelIndex + 1 >= g_LevelsReached) g_LevelsReached = levelIndex + 2;
}
