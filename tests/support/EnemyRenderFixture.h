// The fixture of the render tests that draw the enemies from the shipped data
// archive: a hidden 640 x 480 session with a private command manager and a
// renderer, a camera placed by Look and lit by the usual sun, frames that
// update the test's objects, draw and read the picture back, and the mean
// lit colour around a world point. The test's objects go (Clear) before the
// renderer and the window.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Halvo/core/HCamera.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HEnemyRegistry.h"
#include "support/GLFrame.h"
#include "support/GLGraphicsSession.h"
#include "support/TestUtil.h"

namespace testsupport {

class EnemyRenderTest : public ::testing::Test {
 protected:
  using Rgb = MeanColour;
  static constexpr int kW = 640;
  static constexpr int kH = 480;

  void SetUp() override {
    std::string error;
    if (!StartVideo(&error)) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(m_Session.Open(Title(), kW, kH, &error)) << error;
    ASSERT_TRUE(UseBuiltArchive());
    m_Session.InstallCommands();
    m_Graphics = m_Session.StartRenderer();
    ASSERT_NE(m_Graphics, nullptr);
  }
  void TearDown() override {
    Clear();
    g_Enemies.clear();
    m_Session.Close();
  }

  // The window's title.
  virtual const char* Title() const = 0;
  // One still frame of the test's objects (dt 0), before the picture is drawn.
  virtual void UpdateObjects() = 0;
  // Drops the test's objects.
  virtual void Clear() = 0;

  // The camera at `eye` looking at `at` (z up), its scene from 1 to
  // `sceneFar` and its background from 1 to `backgroundFar`.
  void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float fov, float sceneFar, float backgroundFar) {
    m_Camera.m_Eye = eye;
    m_Camera.m_LookAt = at;
    m_Camera.m_Fov = fov;
    m_Camera.m_SceneNear = 1.0f;
    m_Camera.m_SceneFar = sceneFar;
    m_Camera.m_BackgroundNear = 1.0f;
    m_Camera.m_BackgroundFar = backgroundFar;
    ASSERT_EQ(m_Graphics->SetCamera(&m_Camera, false), S_OK);
  }
  // A warm white sun from above, behind and to the side.
  void LightBySun() {
    ASSERT_TRUE(m_Session.SetSun(D3DXVECTOR3(0.6f, 0.5f, -0.6f), D3DXCOLOR(1.0f, 0.95f, 0.9f, 1.0f)));
  }

  std::vector<uint32_t> Frame() {
    UpdateObjects();
    EXPECT_EQ(m_Graphics->Render(), S_OK);
    return ReadBackBuffer(*m_Graphics, kW, kH);
  }

  // The mean colour of the lit pixels in a square around a world point, and
  // how many of them there are.
  Rgb Around(const std::vector<uint32_t>& pixels, const D3DXVECTOR3& world, int half, int* lit) const {
    return MeanLitColour(*m_Graphics, pixels, world, half, kW, kH, lit);
  }

  static void WritePpm(const std::string& path, const std::vector<uint32_t>& pixels) {
    testsupport::WritePpm(path, pixels, kW, kH);
  }

  GLGraphicsSession m_Session;
  CHGraphics* m_Graphics = nullptr;
  CHCommandManager& m_Commands = m_Session.Commands();
  CHCamera m_Camera{"camera"};
};

}  // namespace testsupport
