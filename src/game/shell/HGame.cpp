#include "game/shell/HGame.h"

#include <algorithm>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HMusic.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/audio/HSoundCasher.h"
#include "Halvo/audio/HSoundManager.h"
#include "Halvo/core/HCamera.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HObject.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/render/HTextureManager.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HFactories.h"
#include "game/shell/HGameInterface.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

CHGame::CHGame() = default;

CHGame::~CHGame() {
  delete m_pExplosions;
  m_pExplosions = nullptr;
  delete m_pVFX;
  m_pVFX = nullptr;
  // Close deletes the live objects; a game destroyed without it (a failed
  // start) must not leak them.
  for (CHObject*& object : m_Objects) {
    delete object;
    object = nullptr;
  }
  delete m_pInterface;
  m_pInterface = nullptr;
}

HRESULT CHGame::Init(HINSTANCE instance, const std::string& title) {
  HRESULT hr = CHApplication::Init(instance, title);
  if (FAILED(hr)) {
    HLog("Can't init application\n");
    return hr;
  }
  g_RandomPicture = HRand() % 20 + 1;

  // The manager creates every screen and starts the intro. A screen that
  // failed to load is there all the same (empty), so the game goes on.
  m_pInterface = new CHGameInterface();
  m_pInterface->SetSavedSoundVolume(g_Settings.SoundVolume);
  m_pInterface->Init();
  // Sound effects stay silent through the intro, until the manager restores them.
  m_pInterface->MuteSounds();

  // The sound-event player is the first live object: it plays the sound
  // events of the previous frame before anything adds new ones.
  auto* soundCasher = new CHSoundCasher();
  soundCasher->Init();
  m_pSoundCasher = soundCasher;
  m_Objects.push_back(soundCasher);
  if (g_Music2) g_Music2->SetUpdateInterval(15);
  if (g_Music1) g_Music1->SetUpdateInterval(30);
  hr = CHApplication::Frame();
  if (FAILED(hr)) return HREPORT("HGame", hr);
  m_pInterface->MuteSounds();
  return hr;
}

HRESULT CHGame::UpdateLoopEntities(float dt) {
  HRESULT hr = S_OK;
  const size_t count = m_Objects.size();
  for (size_t i = 0; i < count && i < m_Objects.size(); ++i) {
    CHObject* object = m_Objects[i];
    if (!object) continue;
    hr = object->Update(dt);
    if (FAILED(hr)) return HREPORT("HGame", hr);
  }
  return hr;
}

HRESULT CHGame::Frame() {
  if (FAILED(CHApplication::Frame())) {
    HLog("app exit\n");
    return E_FAIL;
  }
  // While the window is inactive nothing runs and the commands do not age.
  if (!g_AppActive) return S_OK;
  RunFrame();
  return S_OK;
}

void CHGame::RunFrame() {
  g_Glare.sum = 0.0f;
  g_Glare.count = 0;

  // Input first: its commands reach every reader of this frame.
  m_Input.Update();
  const float dt = g_FrameDelta * g_GameSpeed;
  // Every sound started in this frame plays at its file's rate times the game speed.
  g_SoundPitchScale = g_GameSpeed;
  // The live objects: the sound-event player, then the ship and the mission.
  UpdateLoopEntities(dt);

  // The glare samples of this frame become their mean, and the smoothed
  // value follows it without overshooting.
  if (g_Glare.count != 0) {
    g_Glare.sum /= static_cast<float>(g_Glare.count);
    float step = (g_Glare.sum - g_Glare.smoothed) * g_FrameDelta * g_GameSpeed * 10.0f;
    float next = g_Glare.smoothed + step;
    if ((step > 0.0f && next > g_Glare.sum) || (step < 0.0f && next < g_Glare.sum)) next = g_Glare.sum;
    g_Glare.smoothed = next;
  }

  // The screens (the heads-up display among them), then the two effect managers.
  if (m_pInterface) m_pInterface->Update(dt);
  if (m_pExplosions) m_pExplosions->Update(dt);
  if (m_pVFX) m_pVFX->Update(dt);

  if (g_Graphics) g_Graphics->Render();
  if (g_Music2) g_Music2->Update();
  if (g_Music1) g_Music1->Update();

  // Level requests the manager posted in this frame are carried out after
  // the drawing; the commands age last.
  ChangeGameMode();
  if (g_CommandManager) g_CommandManager->Update();
}

void CHGame::Close() {
  HLog("App closing...\n");
  CHApplication::Close();
  HLog("Deleting loop entities...\n");
  for (auto& object : m_Objects) {
    delete object;
    object = nullptr;
  }
  // The ship, the mission and the sound-event player were live objects.
  m_pSpaceCamera = nullptr;
  m_pMission = nullptr;
  m_pSoundCasher = nullptr;
  HLog("Loop entities deleted...\n");
}

// ---------------------------------------------------------------------------
// Levels

void CHGame::ChangeGameMode() {
  if (!g_CommandManager) return;
  const CHCommandList* mailbox = g_CommandManager->GetMailbox("change_game_mode");
  if (!mailbox) return;
  for (const CHCommand& command : *mailbox) {
    if (command.command == "in_game2" && command.argument == "1") {
      BuildLevel();
      return;
    }
    if (command.command == "in_game" && command.argument == "0" && m_pSpaceCamera) {
      TearDownLevel();
      return;
    }
  }
}

float CHGame::MuteForLevelChange() {
  const float volume = g_Settings.SoundVolume;
  g_Settings.SoundVolume = 0.0f;
  if (g_Audio) g_Audio->ApplySoundVolume();
  return volume;
}

void CHGame::RestoreAfterLevelChange(float volume) {
  g_Settings.SoundVolume = volume;
  if (g_Audio) g_Audio->ApplySoundVolume();
}

void CHGame::RemoveLevel() {
  if (!m_pSpaceCamera) return;
  auto remove = [this](CHObject* object) {
    auto it = std::find(m_Objects.begin(), m_Objects.end(), object);
    if (it != m_Objects.end()) m_Objects.erase(it);
  };
  remove(m_pSpaceCamera);
  if (m_pMission) remove(m_pMission);
  if (auto* camera = dynamic_cast<CHCamera*>(m_pSpaceCamera)) camera->SetActive(false);
  delete m_pSpaceCamera;
  m_pSpaceCamera = nullptr;
  delete m_pMission;
  m_pMission = nullptr;
}

void CHGame::ReleaseLevelResources() {
  // Persistent screens keep naming their textures: their slots hold checked
  // handles, so the next draw loads the texture again.
  if (g_Graphics && g_Graphics->m_pTextureManager) g_Graphics->m_pTextureManager->ReleaseAll();
  ResetLevelGlobals();
  g_Enemies.clear();
}

void CHGame::BuildLevel() {
  const float volume = MuteForLevelChange();
  ReleaseLevelResources();
  RemoveLevel();
  if (g_Graphics) g_Graphics->ReleaseMeshes();
  if (g_Audio && g_Audio->SoundManager()) g_Audio->SoundManager()->StopAll();

  if (g_LevelFactories.arcadeMission) m_pMission = g_LevelFactories.arcadeMission(g_LevelIndex);
  if (m_pMission) m_pMission->Init();

  // Until the ship exists, a level is an empty scene under a plain camera.
  if (g_LevelFactories.spaceCamera) m_pSpaceCamera = g_LevelFactories.spaceCamera();
  if (!m_pSpaceCamera) m_pSpaceCamera = new CHCamera("spacecamera");
  m_pSpaceCamera->Init();
  if (auto* camera = dynamic_cast<CHCamera*>(m_pSpaceCamera)) {
    camera->SetActive(true);
    if (g_Graphics) g_Graphics->SetCamera(camera, true);
  }
  m_Objects.push_back(m_pSpaceCamera);
  if (m_pMission) m_Objects.push_back(m_pMission);
  g_LevelExists = 1;

  delete m_pExplosions;
  m_pExplosions = g_LevelFactories.explosionManager ? g_LevelFactories.explosionManager() : nullptr;
  if (m_pExplosions) m_pExplosions->Init();
  delete m_pVFX;
  m_pVFX = g_LevelFactories.vfxManager ? g_LevelFactories.vfxManager() : nullptr;
  if (m_pVFX) m_pVFX->Init();

  if (g_CommandManager) g_CommandManager->Post("change_game_mode", "game_loaded", "", 1);
  // The volume comes back before the extra step: should that step leave the
  // program, the settings it writes hold the player's volume.
  RestoreAfterLevelChange(volume);
  CHApplication::Frame();
}

void CHGame::TearDownLevel() {
  const float volume = MuteForLevelChange();
  if (g_Graphics) g_Graphics->DrawLoadingScreen();
  g_GameSpeed = 1.0f;
  if (g_LevelExists) {
    ReleaseLevelResources();
    RemoveLevel();
    if (g_Graphics) g_Graphics->ReleaseMeshes();
    if (g_Audio && g_Audio->SoundManager()) g_Audio->SoundManager()->StopAll();
    delete m_pExplosions;
    m_pExplosions = nullptr;
    delete m_pVFX;
    m_pVFX = nullptr;
  }
  RestoreAfterLevelChange(volume);
  CHApplication::Frame();
}
