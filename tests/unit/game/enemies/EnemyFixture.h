// Shared set-up of the enemy tests: the shipped data archive in a private
// working folder, a fresh command manager, the level globals cleared, a fixed
// camera, and helpers to read mailboxes and run frames.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "platform/HRandom.h"
#include "support/NullGraphicsFixture.h"

namespace enemytest {

class Fixture : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    nullgfx::Fixture::SetUp();
    std::filesystem::create_directories("Halvo");
    std::filesystem::copy_file(HALVO_BUILD_DIR "/run/Halvo/halvo.dat", "Halvo/halvo.dat");
    ASSERT_EQ(CHArchive::Init(), S_OK);
    m_SavedCommands = g_CommandManager;
    g_CommandManager = &m_Commands;
    g_Enemies.clear();
    ResetLevelGlobals();
    for (int32_t& s : g_LevelStats) s = 0;
    for (int32_t& w : g_WeaponState) w = 0;
    g_Difficulty = 2;
    g_TargetRange = 200.0f;
    g_TargetDistance = 200.0f;
    g_Settings.ScreenWidth = 1024;
    g_Settings.ScreenHeight = 768;
    // The camera sits at the ship and looks down -x (the fighters come from there).
    LookFrom(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(-100.0f, 0.0f, 0.0f));
  }
  void TearDown() override {
    HSetRandomSource(nullptr);
    g_Enemies.clear();
    g_CommandManager = m_SavedCommands;
    ResetLevelGlobals();
    CHArchive::Reset();
    nullgfx::Fixture::TearDown();
  }

  static void LookFrom(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
    g_Graphics->m_CameraEye = eye;
    g_Graphics->m_CameraLookAt = at;
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 4.0f / 3.0f, 1.0f, 2000.0f);
    D3DXMatrixMultiply(&g_Graphics->m_ViewProjection, &view, &projection);
  }

  // The entries of a mailbox, in posting order (none when it does not exist).
  std::vector<CHCommand> Mail(const std::string& name) const {
    const CHCommandList* list = m_Commands.GetMailbox(name);
    return list ? std::vector<CHCommand>(list->begin(), list->end()) : std::vector<CHCommand>{};
  }
  std::vector<CHCommand> Mail(const std::string& name, const std::string& command) const {
    std::vector<CHCommand> out;
    for (const CHCommand& c : Mail(name))
      if (c.command == command) out.push_back(c);
    return out;
  }
  // The end of a frame: commands and records age.
  void EndFrame() { m_Commands.Update(); }
  // Two frame ends: even the posts that live one extra frame are gone.
  void Settle() {
    EndFrame();
    EndFrame();
  }

  CHCommandManager m_Commands;
  CHCommandManager* m_SavedCommands = nullptr;
};

// Numbers of a comma-separated text.
inline std::vector<float> Numbers(const std::string& text) {
  std::vector<std::string> fields;
  SplitString(text, fields);
  std::vector<float> out;
  for (const std::string& f : fields) out.push_back(static_cast<float>(std::atof(f.c_str())));
  return out;
}

}  // namespace enemytest
