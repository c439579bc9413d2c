// The OpenGL set-up that render tests and benchmarks share: a private working
// folder (removed afterwards, so nothing is left behind), a hidden window of
// the given size, the OpenGL graphics backend installed on it (unpaced unless
// asked),
// settings reset to that screen size and the archives forgotten. On request
// also a private command manager and a renderer made on the window, each
// installed as the global one. The destructor undoes all of it in reverse
// order, so the next user of the process starts from the same state as a
// fresh one.
#pragma once
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HGraphicsDevice.h"
#include "platform/gl/HGLDevice.h"
#include "support/DataFiles.h"
#include "support/TestUtil.h"

namespace testsupport {

// The video subsystem is started once per process and stays up: unloading
// the GL driver would hide its process-wide allocations from the leak
// checker's suppressions.
inline bool StartVideo(std::string* error) {
  static const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
  static const std::string message = video ? std::string() : std::string(SDL_GetError());
  if (!video && error) *error = message;
  return video;
}

class GLGraphicsSession {
 public:
  GLGraphicsSession() = default;
  GLGraphicsSession(const GLGraphicsSession&) = delete;
  GLGraphicsSession& operator=(const GLGraphicsSession&) = delete;
  ~GLGraphicsSession() { Close(); }

  // False with *error set when there is no display or no window. Paced,
  // the device holds presents to the display's refresh as the game does.
  bool Open(const char* title, int width, int height, std::string* error, bool paced = false) {
    if (!StartVideo(error)) return false;
    m_Window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!m_Window) {
      if (error) *error = SDL_GetError();
      return false;
    }
    HGLOptions options;
    options.window = m_Window;
    options.pacing = paced;
    HInstallGLGraphics(options);
    ResetSettings();
    CHArchive::Reset();
    g_Settings.ScreenWidth = width;
    g_Settings.ScreenHeight = height;
    return true;
  }

  // A private command manager installed as g_CommandManager until Close.
  CHCommandManager& InstallCommands() {
    if (!m_CommandsInstalled) m_SavedCommands = g_CommandManager;
    m_CommandsInstalled = true;
    g_CommandManager = &m_Commands;
    return m_Commands;
  }

  // A renderer made on the window and installed as g_Graphics until Close
  // (which drops it before the window goes). Null when it fails to start.
  CHGraphics* StartRenderer() {
    if (!m_Window) return nullptr;
    if (!m_Graphics) {
      m_Graphics = std::make_unique<CHGraphics>();
      m_SavedGraphics = g_Graphics;
    }
    g_Graphics = m_Graphics.get();
    return SUCCEEDED(m_Graphics->Init(nullptr)) ? m_Graphics.get() : nullptr;
  }

  // Lights the scene of the renderer by a sun; false when it refuses.
  bool SetSun(const D3DXVECTOR3& direction, const D3DXCOLOR& color) {
    return m_Graphics && SUCCEEDED(m_Graphics->SetSunLight(&direction, &color));
  }

  // Call after what was made on the renderer is gone.
  void Close() {
    if (m_Graphics) {
      g_Graphics = m_SavedGraphics;
      m_Graphics.reset();
    }
    if (m_CommandsInstalled) {
      g_CommandManager = m_SavedCommands;
      m_CommandsInstalled = false;
    }
    if (!m_Window) return;
    SetGraphicsBackend(nullptr);
    ResetSettings();
    CHArchive::Reset();
    SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
  }

  SDL_Window* Window() const { return m_Window; }
  CHGraphics* Graphics() const { return m_Graphics.get(); }
  // The private command manager (installed or not); it lives as long as the session.
  CHCommandManager& Commands() { return m_Commands; }
  const std::filesystem::path& Folder() const { return m_Dir.Path(); }

 private:
  testutil::TempDir m_Dir;
  SDL_Window* m_Window = nullptr;
  CHCommandManager m_Commands;
  CHCommandManager* m_SavedCommands = nullptr;
  bool m_CommandsInstalled = false;
  std::unique_ptr<CHGraphics> m_Graphics;
  CHGraphics* m_SavedGraphics = nullptr;
};

}  // namespace testsupport
