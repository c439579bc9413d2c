// The heads-up display shown while a level is played, laid out by "game.int".
// Everything it shows arrives as commands in the mailbox "game_interface":
// life and energy bars, score, shields, weapon icons and rocket counters, big
// and small messages, the crosshair, target markers, edge arrows and the
// rocket lock-on. It keeps the ship's life gauge and ends the level when a
// "complete" or "failed" message has been shown for three seconds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Halvo/interface/HScreen.h"
#include "platform/HMath.h"

class CHSoundBuffer;
class CHWindow;
class CHTextBox;

// Whether the segment p1 p2 crosses the segment p3 p4, and where.
bool IntersectSegments(const D3DXVECTOR2& p1, const D3DXVECTOR2& p2, const D3DXVECTOR2& p3, const D3DXVECTOR2& p4,
                       D3DXVECTOR2* out);
// Where the edge arrow of a target seen at p goes, in the coordinates of the
// 612 x 420 indicator frame (z always 0).
D3DXVECTOR3 ScreenEdgePoint(const D3DXVECTOR2& p, int inFront);

class CHGameHud : public CHScreen {
 public:
  static constexpr int kSlots = 15;
  static constexpr int kFighterArrows = 20;
  static constexpr int kDestroyerArrows = 10;
  static constexpr int kBonusArrows = 10;

  CHGameHud();
  ~CHGameHud() override;

  // Loads "game.int" afresh and resets the level's state; always succeeds.
  HRESULT Load();
  HRESULT Init() override { return Load(); }
  HRESULT Update(float dt) override;
  void SetVisible(bool visible) override;

  int32_t GetScore() const { return m_Score; }
  void ResetScore() { m_Score = 0; }
  void SetBracketsVisible(bool visible, int slot);

  struct LockSlot {
    int32_t handle = 0;
    float lockTimer = 0.0f;
    float blinkTimer = 0.0f;
    uint8_t announced = 0;
  };

  // State, open to the game's tests.
  float m_Life = 100.0f;
  float m_Energy = 1.0f;
  int32_t m_Score = 0;
  uint8_t m_BigActive = 0;
  int32_t m_BigKind = 0;
  float m_BigTimer = 0.0f;
  uint8_t m_SmallActive = 0;
  float m_SmallTimer = 0.0f;
  uint8_t m_LevelOver = 0;
  uint8_t m_RocketsSent = 0;
  LockSlot m_Locks[kSlots];
  float m_CentreX = 0.0f;
  float m_CentreY = 0.0f;
  float m_ArrowBlink = 0.0f;
  CHWindow* m_Crosshair = nullptr;

 private:
  struct TargetSlot {
    CHWindow* t = nullptr;
    CHWindow* c = nullptr;
    CHWindow* s = nullptr;
    CHWindow* blu = nullptr;
    CHWindow* bru = nullptr;
    CHWindow* bld = nullptr;
    CHWindow* brd = nullptr;
    CHWindow* lb = nullptr;
    CHWindow* lb2 = nullptr;
    CHWindow* lb3 = nullptr;
    CHWindow* lb4 = nullptr;
  };

  void FindElements();
  void HandleCommand(const std::string& command, const std::string& argument);
  void ShowWeaponIcons(const std::vector<int>& values);
  void ShowAmmoDigits();
  void ShowShields(bool on);
  void ShowBigMessage(int kind);
  void EnemyHit(float damage);
  void TargetPos();
  void ChangeTarget(int k);
  void TargetMarker(const std::vector<std::string>& fields);
  void EdgeArrow(int kind, const std::vector<std::string>& fields);
  void LockOn(float dt);
  void HideUnused();
  void EndBigMessage();

  CHWindow* m_Crosshairs[6] = {};
  CHWindow* m_PlayerLife = nullptr;
  CHWindow* m_PlayerEnergy = nullptr;
  CHWindow* m_Ready = nullptr;
  CHWindow* m_Ready2 = nullptr;
  CHWindow* m_Complete = nullptr;
  CHWindow* m_Failed = nullptr;
  CHTextBox* m_SmallMessage = nullptr;
  CHWindow* m_ShieldParts[5] = {};  // "shp0" .. "shp4"
  CHWindow* m_ShieldLevels[3] = {};
  TargetSlot m_Targets[kSlots];
  CHWindow* m_DestroyerArrows[kDestroyerArrows] = {};
  CHWindow* m_BonusArrows[kBonusArrows] = {};
  CHWindow* m_FighterArrows[kFighterArrows] = {};
  CHWindow* m_WeaponSelect[6] = {};
  CHWindow* m_Ammo[2] = {};            // "wammo5", "wammo6"
  CHWindow* m_WeaponIcons[6][4] = {};  // kind 1..6, level 1..4
  CHWindow* m_Digits[4][10] = {};
  CHTextBox* m_ScoreText = nullptr;

  CHSoundBuffer* m_Siren = nullptr;
  CHSoundBuffer* m_Warning = nullptr;
  CHSoundBuffer* m_Done = nullptr;
  CHSoundBuffer* m_Done2 = nullptr;
  CHSoundBuffer* m_BigMessageSound = nullptr;
  CHSoundBuffer* m_SmallMessageSound = nullptr;

  // Per update.
  int m_SlotsUsed = 0;
  int m_FightersUsed = 0;
  int m_DestroyersUsed = 0;
  int m_BonusesUsed = 0;
  bool m_FighterBlink[kFighterArrows] = {};
  bool m_DestroyerBlink[kDestroyerArrows] = {};
  std::vector<int32_t> m_Candidates;
  float m_OffsetX = 0.0f;
  float m_OffsetY = 0.0f;
};
