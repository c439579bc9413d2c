// The fixture of the render tests that look at the player's ship through its
// own camera on the OpenGL device: a 320 x 240 session, the ship's generated
// models and the effect textures with the shipped effects they use, a
// command manager and a renderer in place, the level's globals reset, no
// factories for the ship's sky, stars or weapons, frames of 1/60 s. Frame runs the ship, ends the frame's commands, draws and reads
// the picture back.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "game/shell/HGameState.h"
#include "game/ship/HShipLinks.h"
#include "game/ship/HSpaceCamera.h"
#include "support/DataFiles.h"
#include "support/GLFrame.h"
#include "support/GLGraphicsSession.h"
#include "tools/HEffectTextures.h"
#include "tools/HShipModels.h"

namespace testsupport {

class ShipViewTest : public ::testing::Test {
 protected:
  static constexpr int kW = 320;
  static constexpr int kH = 240;

  // The window's title.
  virtual const char* Title() const = 0;

  void SetUp() override {
    std::string error;
    if (!StartVideo(&error)) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(m_Session.Open(Title(), kW, kH, &error)) << error;
    CopyShippedEffects({"simple.fx", "volume_cloud.fx", "kest_hull.fx"});
    CHDataBuild build;
    ASSERT_TRUE(GenerateShipModels(build, &error)) << error;
    ASSERT_TRUE(GenerateEffectTextures(build, &error)) << error;
    ASSERT_TRUE(WriteBuildFiles(build));
    m_Session.InstallCommands();
    m_Graphics = m_Session.StartRenderer();
    ASSERT_NE(m_Graphics, nullptr);
    ResetLevelGlobals();
    g_FrameDelta = 1.0f / 60.0f;
    ClearShipFactories();
  }
  void TearDown() override {
    m_Ship.reset();
    ClearShipFactories();
    m_Session.Close();
    ResetLevelGlobals();
  }

  // The ship builds none of the level's sky, stars or weapons unless a test
  // puts a factory in.
  static void ClearShipFactories() {
    g_ShipSkyFactory = nullptr;
    g_ShipStarsFactory = nullptr;
    g_ShipWeaponsFactory = nullptr;
  }

  std::vector<uint32_t> Frame() {
    EXPECT_EQ(m_Ship->Update(g_FrameDelta), S_OK);
    m_Commands.Update();
    EXPECT_EQ(m_Graphics->Render(), S_OK);
    return ReadBackBuffer(*m_Graphics, kW, kH);
  }

  static void WritePpm(const std::string& path, const std::vector<uint32_t>& pixels) {
    testsupport::WritePpm(path, pixels, kW, kH);
  }

  GLGraphicsSession m_Session;
  CHGraphics* m_Graphics = nullptr;
  CHCommandManager& m_Commands = m_Session.Commands();
  std::unique_ptr<CHSpaceCamera> m_Ship;
};

}  // namespace testsupport
