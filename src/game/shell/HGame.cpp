#include "game/shell/HGame.h"

#include <algorithm>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HLog.h"
#include "Halvo/audio/HMusic.h"
#include "Halvo/core/HObject.h"
#include "Halvo/audio/HSoundCasher.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HUtil.h"

CHGame::CHGame() = default;

CHGame::~CHGame() {
  // Close deletes the live objects; a game destroyed without it (a failed
  // start) must not leak them.
  for (CHObject* object : m_Objects) delete object;
}

HRESULT CHGame::Init(HINSTANCE instance, const std::string& title) {
  HRESULT hr = CHApplication::Init(instance, title);
  if (FAILED(hr)) {
    HLog("Can't init application\n");
    return hr;
  }
  // The sound-event player is the first live object: it plays the sound
  // events of the previous frame before anything adds new ones.
  auto* soundCasher = new CHSoundCasher();
  soundCasher->Init();
  m_Objects.push_back(soundCasher);
  if (g_Music2) g_Music2->SetUpdateInterval(15);
  if (g_Music1) g_Music1->SetUpdateInterval(30);
  hr = CHApplication::Frame();
  if (FAILED(hr)) return HREPORT("HGame", hr);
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
  if (!g_AppActive) return S_OK;

  g_Glare.sum = 0.0f;
  g_Glare.count = 0;

  m_Input.Update();
  const float dt = g_FrameDelta * g_GameSpeed;
  // Every sound started in this frame plays at its file's rate times the game speed.
  g_SoundPitchScale = g_GameSpeed;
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

  // The screens that will draw the menus don't exist yet. Until they do, the
  // frame shows the loading picture in place of the empty scene and interface.
  if (g_Graphics) g_Graphics->DrawLoadingScreen();
  if (g_Music2) g_Music2->Update();
  if (g_Music1) g_Music1->Update();
  if (g_CommandManager) g_CommandManager->Update();
  return S_OK;
}

void CHGame::Close() {
  HLog("App closing...\n");
  CHApplication::Close();
  HLog("Deleting loop entities...\n");
  for (auto& object : m_Objects) {
    delete object;
    object = nullptr;
  }
  HLog("Loop entities deleted...\n");
}
