// Shared set-up of the explosion and effect tests: the built data set copied
// into a private folder, a renderer on the null device with its camera at the
// origin looking along +x (so lights can be taken and given back), and the
// command manager emptied before and after every test.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCamera.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HRandom.h"
#include "support/DataFiles.h"
#include "support/NullGraphicsFixture.h"

namespace effects_test {

class EffectsFixture : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    Drain();
    g_Settings.ScreenWidth = 640;
    g_Settings.ScreenHeight = 480;
    if (CopyData()) {
      ASSERT_TRUE(testsupport::UseBuiltDataSet());
      // The enemy rockets' impact flash is shipped with the rocket batteries;
      // until it is, the tests stand in one of their own.
      CHFile rocketFlash("Halvo\\Objects\\exp5.adf", false);
      if (FAILED(rocketFlash.Load()))
        testutil::WriteFile("Halvo/objects/exp5.adf",
                            "object = empty\n[sprite]\n3 3\n0 0 0\ntexturefile1 = hit_orange.tga\n"
                            "effectfile = volume_cloud.fx\ntype = 1\ncollision = 0\nvertexeffect = anim 4,2,20\n");
    }
    m_Graphics = std::make_unique<CHGraphics>();
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
    m_Saved = g_Graphics;
    g_Graphics = m_Graphics.get();
    m_Camera.m_Eye = D3DXVECTOR3(0, 0, 0);
    m_Camera.m_LookAt = D3DXVECTOR3(1, 0, 0);
    m_Camera.m_Up = D3DXVECTOR3(0, 0, 1);
    m_Camera.m_SceneNear = 1.0f;
    m_Camera.m_SceneFar = 1000.0f;
    m_Camera.m_BackgroundNear = 1.0f;
    m_Camera.m_BackgroundFar = 5000.0f;
    ASSERT_EQ(m_Graphics->SetCamera(&m_Camera, false), S_OK);
  }
  void TearDown() override {
    Drain();
    HSetRandomSource({});
    g_Graphics = m_Saved;
    m_Graphics.reset();
    CHArchive::Reset();
    Fixture::TearDown();
  }
  // Tests of broken data start from an empty folder.
  virtual bool CopyData() const { return true; }

  // Ends the frame: the command manager ages its commands and lists.
  static void EndFrame() { g_CommandManager->Update(); }
  static void Drain() {
    for (int i = 0; i < 16; ++i) g_CommandManager->Update();
  }
  static size_t Mailbox(const std::string& name) {
    const CHCommandList* box = g_CommandManager->GetMailbox(name);
    return box ? box->size() : 0;
  }
  // The blast hazards (tag "0") in the hazard list.
  static int Blasts() {
    int n = 0;
    for (const CHEnemyShot& shot : g_CommandManager->GetEnemyShots()) n += shot.tag == "0" ? 1 : 0;
    return n;
  }
  int LightsOn() const {
    int n = 0;
    for (DWORD i = 1; i <= 7; ++i) n += m_Graphics->IsLightEnabled(i) ? 1 : 0;
    return n;
  }

  std::unique_ptr<CHGraphics> m_Graphics;
  CHGraphics* m_Saved = nullptr;
  CHCamera m_Camera{"camera"};
};

}  // namespace effects_test
