// The game-state globals that the shell, the ship, the guns, the enemies and
// the effects share. The frame globals (g_FrameDelta, g_RunningTime,
// g_GameSpeed) live with the framework, g_TargetRange with the renderer.
#pragma once
#include <cstdint>

#include "platform/HMath.h"

// 1 while the player controls the ship and its guns.
extern uint8_t g_ControlEnabled;
// 1 while the confirmation screen holds a game in progress.
extern uint8_t g_GamePaused;
// 1 once a level has been built; cleared by "new_game" and "load_game".
extern uint8_t g_LevelExists;
// 0-based index of the level to play (level n has index n - 1); 20 after the last.
extern int32_t g_LevelIndex;
// Score carried into the next level.
extern int32_t g_CarriedScore;
// Highest level reached, kept in the record table.
extern int32_t g_LevelsReached;
// 0 until the player first chooses, then 1 to 4 (novice .. superman).
extern int32_t g_Difficulty;
// 1 to 20: the background picture "level%d.tga" of the menu screens.
extern int32_t g_RandomPicture;
// The ship's energy, 0 to 1, and its change per second in this frame.
extern float g_ShipEnergy;
extern float g_EnergyRate;
// Shot speed of the selected weapon.
extern float g_TargetDistance;
// Seconds of game time since the ship was loaded.
extern float g_LevelClock;
// The lightning beam's holding direction, the handle of the fighter it holds
// (0 when none; see CHEnemyRegistry) and the hold distance.
extern D3DXVECTOR3 g_LightningDir;
extern int32_t g_LightningTarget;
extern float g_LightningHoldDistance;
// The ship's pitch limits in degrees (the sector edges are g_SectorEdge1/2).
extern float g_PitchLimitLow;
extern float g_PitchLimitHigh;

// The 13 words of the player's weapons: 0, 1 rocket counts; 2 shield class;
// 3..5 shield levels; 6, 7 rocket launcher levels; 8 laser, 9 beam laser,
// 10 plasma, 11 lightning levels; 12 targeting level.
constexpr int HWEAPON_STATE_WORDS = 13;
extern int32_t g_WeaponState[HWEAPON_STATE_WORDS];

// The 18 counters of the running level, shown by the results screen.
constexpr int HLEVEL_STATS_COUNT = 18;
extern int32_t g_LevelStats[HLEVEL_STATS_COUNT];

// Resets every global that a level sets (game speed, pause, control, motion
// blur, composite colour, view range, explosion blur, glare, the lightning
// hold, sector edges): called when a level is built and when it is torn down.
void ResetLevelGlobals();

// The levels-reached rule, applied when a level is left: with i the level
// index, g_LevelsReached becomes i + 2 when i + 1 reaches it.
void RaiseLevelsReached(int32_t levelIndex);
