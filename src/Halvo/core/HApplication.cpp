/*
 * Starts the program and runs its per-frame clock and message handling. Init loads the settings,
 * then creates the window, graphics, input with its action file, and audio, each after the window
 * exists, and then primes the clock. Each Frame measures the last frame's length into
 * g_FrameDelta, adds it to g_RunningTime and handles at most one window message. Frame fails on a
 * quit message or an "exit" mailbox, the latter after saving the settings. WindowProc turns
 * activation changes into pausing and resuming the music, and key characters into interface posts.
 */
#include "Halvo/core/HApplication.h"

#include <cstdio>

#include "platform/HClock.h"
#include "Halvo/audio/HAudio.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"
#include "Halvo/audio/HMusic.h"
#include "Halvo/core/HObject.h"
#include "Halvo/core/HSettings.h"

// Seconds of the last frame; the music fades read it.
float g_FrameDelta = 0.0f;
float g_RunningTime = 0.0f;
uint8_t g_AppActive = 1;
float g_GameSpeed = 1.0f;

namespace {
const char* const kSettingsFile = "Halvo.cfg";

void Deactivate() {
  g_AppActive = 0;
  WindowSystem().ShowCursor(true);
  if (g_Music2 && g_Music2->IsPlaying()) g_Music2->Pause();
  if (g_Music1 && g_Music1->IsPlaying()) g_Music1->Pause();
}

// Only a renewed activation restores the graphics device; a size change back from minimized does
// not.
void Activate(bool restoreDevice) {
  g_AppActive = 1;
  WindowSystem().ShowCursor(false);
  // The time spent inactive must not reach the next updates as one long frame.
  g_FrameDelta = 0.0f;
  if (restoreDevice && g_Graphics) g_Graphics->RestoreDevice();
  if (g_Music1 && g_Music1->IsLoaded()) g_Music1->Resume();
  if (g_Music2 && g_Music2->IsLoaded()) g_Music2->Resume();
}
}  // namespace

CHApplication::CHApplication() = default;

CHApplication::~CHApplication() = default;

HRESULT CHApplication::Init(HINSTANCE instance, const std::string& title) {
  {
    CHLoader loader;
    // When the settings file can't be read, the settings in memory are written out as a new file.
    if (FAILED(loader.LoadSettings(kSettingsFile))) loader.SaveSettings(kSettingsFile);
  }
  if (FAILED(CreateMainWindow(instance, title))) {
    HLog("Can't create window\n");
    return E_FAIL;
  }
  if (!g_Graphics || FAILED(g_Graphics->Init(m_Window))) {
    HLog("Can't init graphics\n");
    return E_FAIL;
  }
  if (FAILED(m_Input.Init(instance, m_Window))) {
    HLog("Can't init input\n");
    return E_FAIL;
  }
  if (FAILED(m_Input.LoadActions(std::string("Halvo") + "\\" + "Halvo.act"))) {
    HLog("Can't load actions\n");
    return E_FAIL;
  }
  if (!g_Audio || FAILED(g_Audio->Init(m_Window))) {
    HLog("Can't init audio\n");
    return E_FAIL;
  }
  IClock& clock = Clock();
  m_HasCounter = clock.QueryFrequency(&m_CounterFrequency);
  if (m_HasCounter) {
    // The first stamp is taken at the end of Init, so the first Frame measures from here.
    m_LastTimeStamp = clock.QueryCounter();
  } else {
    m_LastTimeStamp = static_cast<int64_t>(clock.Milliseconds());
  }
  g_FrameDelta = 0.0f;
  g_RunningTime = 0.0f;
  return S_OK;
}

HRESULT CHApplication::Frame() {
  IClock& clock = Clock();
  if (m_HasCounter) {
    // The system counter is the same on every processor, so no pinning is needed.
    int64_t now = clock.QueryCounter();
    // A frequency of 10,000,000 and a difference of 166,667 counts give about 0.0167 s.
    g_FrameDelta = static_cast<float>(static_cast<double>(now - m_LastTimeStamp) /
                                      static_cast<double>(m_CounterFrequency));
    m_LastTimeStamp = now;
  } else {
    int64_t now = static_cast<int32_t>(clock.Milliseconds());
    g_FrameDelta = static_cast<float>(now - m_LastTimeStamp) * 0.001f;
    m_LastTimeStamp = now;
  }
  // A long stall is one long frame: the length is not clamped.
  g_RunningTime += g_FrameDelta;
  return PumpMessages();
}

void CHApplication::Close() {}

HRESULT CHApplication::PumpMessages() {
  // At most one message is handled per frame, and it is passed straight to WindowProc.
  if (WindowSystem().PeekMessage(&m_Message)) {
    if (m_Message.message == HWM_QUIT) return E_FAIL;
    WindowProc(m_Window, m_Message.message, m_Message.wParam, m_Message.lParam);
  }
  if (g_CommandManager && g_CommandManager->GetMailbox("exit")) {
    CHLoader loader;
    loader.SaveSettings(kSettingsFile);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CHApplication::CreateMainWindow(HINSTANCE, const std::string& title) {
  HWindowDesc desc;
  desc.title = title;
  desc.width = g_Settings.ScreenWidth;
  desc.height = g_Settings.ScreenHeight;
  desc.fullscreen = g_Settings.FullScreen;
  m_Window = WindowSystem().CreateMainWindow(desc);
  return m_Window ? S_OK : E_FAIL;
}

intptr_t WindowProc(HWND, uint32_t message, uintptr_t wParam, intptr_t) {
  switch (message) {
    case HWM_CREATE:
    case HWM_PAINT:
      return 0;
    case HWM_DESTROY:
      WindowSystem().PostMessage(HMSG{HWM_QUIT, 0, 0});
      return 0;
    case HWM_CHAR: {
      char text[16];
      // The character code is sent as decimal text: 'a' gives "97".
      std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(wParam));
      if (g_CommandManager) g_CommandManager->Post("interface", "key", text, 0);
      return 0;
    }
    case HWM_ACTIVATE:
      if (wParam == HWA_INACTIVE) {
        Deactivate();
      } else {
        Activate(true);
      }
      return 0;
    case HWM_SIZE:
      // Minimizing deactivates; any other size change activates without restoring the device.
      if (wParam == HSIZE_MINIMIZED || wParam == HSIZE_MAXHIDE) {
        Deactivate();
      } else {
        Activate(false);
      }
      return 0;
    default:
      return 0;
  }
}
