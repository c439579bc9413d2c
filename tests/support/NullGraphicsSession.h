// The null-device set-up that headless benchmarks share: a private working
// folder (removed afterwards) holding a minimal effect under the given names,
// the null graphics backend, default settings, the archives forgotten, a
// renderer made on it and installed as g_Graphics with a private command
// manager. The destructor puts the previous globals back.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "platform/null/HNullDevice.h"
#include "support/TestUtil.h"

namespace testsupport {

class NullGraphicsSession {
 public:
  explicit NullGraphicsSession(std::initializer_list<const char*> effects = {}) {
    for (const char* name : effects)
      testutil::WriteFile(std::string("Halvo/effects/") + name, "texture tex0\ntechnique t\n pass p\n end\nend\n");
    InstallNullGraphicsBackend();
    ResetSettings();
    CHArchive::Reset();
    m_Ready = SUCCEEDED(m_Graphics.Init(nullptr));
    m_SavedGraphics = g_Graphics;
    m_SavedCommands = g_CommandManager;
    g_Graphics = &m_Graphics;
    g_CommandManager = &m_Commands;
  }
  NullGraphicsSession(const NullGraphicsSession&) = delete;
  NullGraphicsSession& operator=(const NullGraphicsSession&) = delete;
  ~NullGraphicsSession() {
    g_Graphics = m_SavedGraphics;
    g_CommandManager = m_SavedCommands;
  }

  bool Ready() const { return m_Ready; }
  CHGraphics& Graphics() { return m_Graphics; }
  CHCommandManager& Commands() { return m_Commands; }
  CHNullDevice* Device() { return static_cast<CHNullDevice*>(m_Graphics.m_pDevice); }

 private:
  testutil::TempDir m_Dir;
  CHGraphics m_Graphics;
  CHCommandManager m_Commands;
  CHGraphics* m_SavedGraphics = nullptr;
  CHCommandManager* m_SavedCommands = nullptr;
  bool m_Ready = false;
};

}  // namespace testsupport
