// The fixture of the render tests that draw the enemies from the shipped data
// archive: a hidden 640 x 480 session with a private command manager and a
// renderer, a camera placed by Look and lit by the usual sun, destroyers,
// fighters and bonus carriers set out for a still picture, frames that update
// them, draw and read the picture back, and the measures the tests take. The
// enemies go before the renderer and the window.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HCamera.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HDestroyer.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/enemies/HFighter.h"
#include "game/mission/HBonuses.h"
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
    m_Ships.clear();
    m_Fighters.clear();
    m_Bonuses.reset();
    g_Enemies.clear();
    m_Session.Close();
  }

  // The window's title.
  virtual const char* Title() const = 0;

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

  // A loaded and disarmed enemy of the type appended to `list`; null when it
  // fails to load.
  template <class Enemy>
  static Enemy* AddLoaded(std::vector<std::unique_ptr<Enemy>>& list, int type) {
    auto enemy = std::make_unique<Enemy>(type);
    if (enemy->Load() != S_OK) {
      ADD_FAILURE() << enemy->m_ObjectName << " type " << type << " does not load";
      return nullptr;
    }
    enemy->m_Armed = 0;
    list.push_back(std::move(enemy));
    return list.back().get();
  }
  // A destroyer of the type, disarmed, with its engines running, at `at`
  // heading along the unit `direction`; null when it fails to load.
  CHDestroyer* AddDestroyer(int type, const D3DXVECTOR3& at, const D3DXVECTOR3& direction) {
    CHDestroyer* d = AddLoaded(m_Ships, type);
    if (!d) return nullptr;
    d->SetPosition(at);
    d->SetVisible(true);
    d->SetEngineSound(1.0f, 0.0f, 0.0f);
    d->SetDirection(direction);
    return d;
  }
  // A fighter of the type, disarmed, at full life, at `at` turned by `turn`
  // about z; null when it fails to load.
  CHFighter* AddFighter(int type, const D3DXVECTOR3& at, float turn) {
    CHFighter* f = AddLoaded(m_Fighters, type);
    if (!f) return nullptr;
    f->SetVisible(true);
    f->m_Life = f->m_MaxLife;
    f->SetPosition(at);
    D3DXMATRIX rotation;
    D3DXMatrixRotationZ(&rotation, turn);
    f->m_Rotation = rotation;
    f->SetPartsLocalMatrix(rotation);
    return f;
  }
  // The world point half way along an engine's flame (which starts 0.2 ahead
  // of the engine point) on a ship turned by `rotation` and placed by `world`.
  static D3DXVECTOR3 FlameMiddle(const CHEngineMount& engine, const D3DXMATRIX& rotation, const D3DXMATRIX& world) {
    D3DXVECTOR3 middle = engine.position + D3DXVECTOR3(0.5f * 1.3f * 1.5f * engine.flameScale.x - 0.2f, 0.0f, 0.0f);
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &rotation, &world);
    D3DXVec3TransformCoord(&middle, &middle, &m);
    return middle;
  }

  // One still frame (dt 0) of the destroyers, the fighters and the carriers,
  // drawn and read back.
  std::vector<uint32_t> Frame() {
    for (auto& d : m_Ships) d->Update(0.0f);
    for (auto& f : m_Fighters) f->Update(0.0f);
    if (m_Bonuses)
      for (auto& c : m_Bonuses->m_Carriers) c.carrier->Update(0.0f);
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
  std::vector<std::unique_ptr<CHDestroyer>> m_Ships;
  std::vector<std::unique_ptr<CHFighter>> m_Fighters;
  std::unique_ptr<CHBonuses> m_Bonuses;
};

}  // namespace testsupport
