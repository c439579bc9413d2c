// The one place where the game's real parts are wired into the shell.
#include "game/shell/HFactories.h"

#include "game/effects/HExplosionManager.h"
#include "game/effects/HVFXManager.h"
#include "game/hud/HGameHud.h"
#include "game/mission/HArcadeMission.h"
#include "game/shell/HAuthors.h"
#include "game/shell/HCredits.h"
#include "game/shell/HDifficultyLevel.h"
#include "game/shell/HFade.h"
#include "game/shell/HLoadGame.h"
#include "game/shell/HLoading.h"
#include "game/shell/HMainMenu.h"
#include "game/shell/HOptions.h"
#include "game/shell/HResults.h"
#include "game/shell/HSplash.h"
#include "game/shell/HSure.h"
#include "game/shell/HGameState.h"
#include "game/ship/HShipLinks.h"
#include "game/ship/HSpaceCamera.h"
#include "game/sky/HSkyBox.h"
#include "game/sky/HStarField.h"
#include "game/weapons/HWeaponSystem.h"

namespace {

// The ship's view of the level's sky box.
class CHSkyLink : public CHShipSky {
 public:
  // Owns a CHSkyBox by value and forwards each ship call to it.
  explicit CHSkyLink(int levelIndex) : m_Sky(levelIndex) {}
  HRESULT Init() override { return m_Sky.Init(); }
  HRESULT Update(float dt) override { return m_Sky.Update(dt); }
  void DriftLayers(const D3DXVECTOR3* d1, const D3DXVECTOR3* d2, float dt, bool nearBox) override {
    m_Sky.DriftLayers(d1, d2, dt, nearBox);
  }
  // The sky box takes a pointer, so the address of the caller's vector is passed on.
  void SetPosition(const D3DXVECTOR3& position) override { m_Sky.SetPosition(&position); }
  void UpdateSunLight() override { m_Sky.UpdateSunLight(); }
  // The four speed getters read the sky box's fields directly on every call. Star count and star
  // speed map to its debris values; the first scroll maps to the drifter and the second to the
  // clouds.
  int32_t StarCount() const override { return m_Sky.m_DebrisCount; }
  float StarSpeed() const override { return m_Sky.m_DebrisSpeed; }
  float FirstScrollSpeed() const override { return m_Sky.m_DrifterSpeed; }
  float SecondScrollSpeed() const override { return m_Sky.m_CloudSpeed; }

 private:
  CHSkyBox m_Sky;
};

// The ship's view of the field of rocks streaming past.
class CHStarsLink : public CHShipStars {
 public:
  // Owns a CHStarField that is built with the same four arguments the factory receives.
  CHStarsLink(const std::string& definition, bool flag, float minScale, float maxScale)
      : m_Field(definition, flag, minScale, maxScale) {}
  HRESULT Init() override { return m_Field.Init(); }
  HRESULT Update(float dt) override { return m_Field.Update(dt); }
  // The box corners, edge fade and particle count are written straight into the field's members
  // without calling any of its methods.
  void SetBox(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) override {
    m_Field.m_BoxMin = minimum;
    m_Field.m_BoxMax = maximum;
  }
  void SetEdgeFade(float distance) override { m_Field.m_EdgeFade = distance; }
  void SetParticleCount(int32_t count) override { m_Field.m_Count = count; }
  void SetSpeed(float factor) override { m_Field.SetSpeed(factor); }
  void SetDrift(bool on, const D3DXVECTOR3& direction) override { m_Field.SetDrift(on, &direction); }

 private:
  CHStarField m_Field;
};

// Stores under `name` a factory that makes a new Screen on each call and hands it back as a
// CHScreen pointer.
template <class Screen>
void RegisterScreen(const char* name) {
  g_ScreenFactories[name] = [] { return static_cast<CHScreen*>(new Screen()); };
}

}  // namespace

// The camera factory reads g_LevelIndex when it is called, not when it is registered, so it takes
// whatever level index is current at that moment.
void RegisterGameParts() {
  // The player's ship for the level being built; its Init runs Load.
  g_LevelFactories.spaceCamera = [] { return static_cast<CHObject*>(new CHSpaceCamera(g_LevelIndex)); };
  // Unlike the camera, the sky factory receives the level index as an argument.
  g_ShipSkyFactory = [](int levelIndex) { return static_cast<CHShipSky*>(new CHSkyLink(levelIndex)); };
  // The weapon factory is the plain function MakeWeaponSystem, with no wrapping lambda.
  g_ShipWeaponsFactory = MakeWeaponSystem;
  g_ShipStarsFactory = [](const std::string& definition, bool flag, float minScale, float maxScale) {
    return static_cast<CHShipStars*>(new CHStarsLink(definition, flag, minScale, maxScale));
  };

  // Explosions and visual effects.
  g_LevelFactories.explosionManager = [] { return static_cast<CHObject*>(new CHExplosionManager()); };
  g_LevelFactories.vfxManager = [] { return static_cast<CHObject*>(new CHVFXManager()); };

  // The shell's own screens.
  RegisterScreen<CHFade>("fade");
  // The screen names here are the keys g_ScreenFactories is looked up by.
  RegisterScreen<CHSplash>("splash");
  RegisterScreen<CHSure>("sure");

  // Menu screens, by the names the interface manager shows them under, and
  // what the manager asks of them.
  RegisterScreen<CHMainMenu>("main_menu");
  RegisterScreen<CHCredits>("credits");
  RegisterScreen<CHOptions>("options");
  RegisterScreen<CHLoadGame>("load_game");
  RegisterScreen<CHAuthors>("authors");
  RegisterScreen<CHResults>("results");
  RegisterScreen<CHLoading>("loading");
  // The difficulty screen is registered as "select_level"; this is the name the level selection
  // screen posts with "change_interface" once a level is picked.
  RegisterScreen<CHDifficultyLevel>("select_level");
  // Every hook checks the screen's class with dynamic_cast. A screen of any other class, or null,
  // makes the action hooks do nothing and the value hooks return their fallback.
  g_ScreenHooks.findSaves = [](CHScreen* s) {
    if (auto* screen = dynamic_cast<CHLoadGame*>(s)) screen->FindSaves();
  };
  // The fallback is INT32_MAX when the screen is not the credits screen.
  g_ScreenHooks.lastRecord = [](CHScreen* s) {
    auto* screen = dynamic_cast<CHCredits*>(s);
    return screen ? static_cast<int>(screen->LastRecord()) : INT32_MAX;
  };
  g_ScreenHooks.addRecord = [](CHScreen* s, const std::string& name, int score) {
    if (auto* screen = dynamic_cast<CHCredits*>(s)) screen->AddRecord(name, score);
  };
  // Writes the options screen's in-game flag as 1 or 0.
  g_ScreenHooks.setOptionsInGame = [](CHScreen* s, bool inGame) {
    if (auto* screen = dynamic_cast<CHOptions*>(s)) screen->m_InGame = inGame ? 1 : 0;
  };
  // The heads-up display and the score the manager takes from it.
  RegisterScreen<CHGameHud>("hud");
  // Returns 0 when the screen is not the heads-up display.
  g_ScreenHooks.hudScore = [](CHScreen* s) {
    auto* hud = dynamic_cast<CHGameHud*>(s);
    return hud ? static_cast<int>(hud->GetScore()) : 0;
  };
  g_ScreenHooks.resetHudScore = [](CHScreen* s) {
    if (auto* hud = dynamic_cast<CHGameHud*>(s)) hud->ResetScore();
  };
  // Puts the loading screen into waiting. Its Update then blinks the prompt until the player acts,
  // and then posts "start_game".
  g_ScreenHooks.setLoadingWaiting = [](CHScreen* s) {
    if (auto* screen = dynamic_cast<CHLoading*>(s)) screen->SetWaiting(true);
  };
  // The level's mission: its enemies, waves and bonuses.
  g_LevelFactories.arcadeMission = [](int levelIndex) -> CHObject* { return new CHArcadeMission(levelIndex); };
}
