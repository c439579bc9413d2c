// The game application: the frame of the game on top of the framework. It
// creates the interface manager and the sound-event player at start-up, runs
// the frame in its fixed order and builds and tears down levels on request.
#pragma once
#include <string>

#include "Halvo/core/HApplication.h"

class CHGameInterface;

class CHGame : public CHApplication {
 public:
  CHGame();
  ~CHGame() override;

  HRESULT Init(HINSTANCE instance, const std::string& title) override;
  HRESULT Frame() override;
  void Close() override;

  // Updates every live object in list order; stops at the first failure.
  HRESULT UpdateLoopEntities(float dt);
  // The live objects, first to last.
  std::vector<CHObject*>& LoopEntities() { return m_Objects; }

  CHGameInterface* Interface() const { return m_pInterface; }
  CHObject* SpaceCamera() const { return m_pSpaceCamera; }
  CHObject* Mission() const { return m_pMission; }
  CHObject* ExplosionManager() const { return m_pExplosions; }
  CHObject* VFXManager() const { return m_pVFX; }
  // True from a level build until its teardown.
  bool LevelLoaded() const { return m_pSpaceCamera != nullptr; }

 private:
  // The work of an active frame, in its one fixed order.
  void RunFrame();
  // Carries out the first level request of "change_game_mode".
  void ChangeGameMode();
  void BuildLevel();
  void TearDownLevel();
  // Takes the ship and the mission out of the live objects and deletes them.
  void RemoveLevel();
  // Empties the caches a level filled and resets what a level set.
  void ReleaseLevelResources();
  // Mutes sound effects for a build or a teardown; gives back the volume.
  float MuteForLevelChange();
  void RestoreAfterLevelChange(float volume);

  CHGameInterface* m_pInterface = nullptr;
  CHObject* m_pSpaceCamera = nullptr;
  CHObject* m_pMission = nullptr;
  CHObject* m_pSoundCasher = nullptr;
  CHObject* m_pExplosions = nullptr;
  CHObject* m_pVFX = nullptr;
};
