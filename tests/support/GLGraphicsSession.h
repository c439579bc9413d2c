// The OpenGL set-up that render tests and benchmarks share: a private working
// folder (removed afterwards, so nothing is left behind), a hidden window of
// the given size, the OpenGL graphics backend installed on it (unpaced),
// settings reset to that screen size and the archives forgotten. The
// destructor undoes all of it in reverse order, so the next user of the
// process starts from the same state as a fresh one.
#pragma once
#include <SDL.h>

#include <filesystem>
#include <string>

#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "platform/HGraphicsDevice.h"
#include "platform/gl/HGLDevice.h"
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

// Copies a file of the shipped data set (a path below data/, "Halvo/effects/simple.fx")
// into the same place below the working folder.
inline void CopyShippedFile(const std::string& path) {
  testutil::WriteFile(path, testutil::ReadFile(std::string(HALVO_SOURCE_DIR) + "/data/" + path));
}
inline void CopyShippedEffect(const std::string& name) { CopyShippedFile("Halvo/effects/" + name); }

class GLGraphicsSession {
 public:
  GLGraphicsSession() = default;
  GLGraphicsSession(const GLGraphicsSession&) = delete;
  GLGraphicsSession& operator=(const GLGraphicsSession&) = delete;
  ~GLGraphicsSession() { Close(); }

  // False with *error set when there is no display or no window.
  bool Open(const char* title, int width, int height, std::string* error) {
    if (!StartVideo(error)) return false;
    m_Window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!m_Window) {
      if (error) *error = SDL_GetError();
      return false;
    }
    HGLOptions options;
    options.window = m_Window;
    options.pacing = false;
    HInstallGLGraphics(options);
    ResetSettings();
    CHArchive::Reset();
    g_Settings.ScreenWidth = width;
    g_Settings.ScreenHeight = height;
    return true;
  }

  // Call after the renderer made on this window is gone.
  void Close() {
    if (!m_Window) return;
    SetGraphicsBackend(nullptr);
    ResetSettings();
    CHArchive::Reset();
    SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
  }

  SDL_Window* Window() const { return m_Window; }
  const std::filesystem::path& Folder() const { return m_Dir.Path(); }

 private:
  testutil::TempDir m_Dir;
  SDL_Window* m_Window = nullptr;
};

}  // namespace testsupport
