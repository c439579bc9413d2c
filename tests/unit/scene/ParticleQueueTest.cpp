// Particle systems, sprites and bands in a game object go through the
// renderer's queues like any part: drawn from their own world-space arrays,
// a glowing sprite in the glow pass after the scene.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/core/HCamera.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HParticleSystem.h"
#include "platform/HRandom.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/scene/HSprite.h"
#include "support/NullGraphicsFixture.h"

namespace {

class ParticleQueueTest : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    g_Settings.ScreenWidth = 640;
    g_Settings.ScreenHeight = 480;
    testutil::WriteFile("Halvo/effects/simple.fx", "texture tex0\ntechnique t\n pass p\n end\nend\n");
    m_Graphics = std::make_unique<CHGraphics>();
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
    m_Saved = g_Graphics;
    g_Graphics = m_Graphics.get();
    m_Camera.m_Eye = D3DXVECTOR3(0, 0, 0);
    m_Camera.m_LookAt = D3DXVECTOR3(1, 0, 0);
    m_Camera.m_Up = D3DXVECTOR3(0, 0, 1);
    m_Camera.m_SceneNear = 1.0f;
    m_Camera.m_SceneFar = 100.0f;
    m_Camera.m_BackgroundNear = 1.0f;
    m_Camera.m_BackgroundFar = 1000.0f;
    ASSERT_EQ(m_Graphics->SetCamera(&m_Camera, false), S_OK);
    HSrand(3);
  }
  void TearDown() override {
    m_Object.reset();
    g_Graphics = m_Saved;
    m_Graphics.reset();
    Fixture::TearDown();
  }
  CHNullDevice* Device() const { return static_cast<CHNullDevice*>(m_Graphics->m_pDevice); }

  std::unique_ptr<CHGraphics> m_Graphics;
  CHGraphics* m_Saved = nullptr;
  CHCamera m_Camera{"camera"};
  std::unique_ptr<CHGameObject> m_Object;
};

const Vertex48& VertexOf(const HNullDraw& draw, size_t i) {
  return reinterpret_cast<const Vertex48*>(draw.vertices.data())[i];
}

TEST_F(ParticleQueueTest, EffectPartsDrawFromTheirWorldSpaceArrays) {
  m_Object = std::make_unique<CHGameObject>("particles");
  const D3DXVECTOR3 emitter(10.0f, 0.0f, 0.0f), zero(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
  auto* system = new CHParticleSystem("smoke", &emitter, &zero, &up, &zero, &zero, 0.5f, 10, 5.0f, 0, 1, 1, -1, -1,
                                      50, 0, 0.0f, false, 0.0f);
  system->AddVolume(CHTransform(D3DXVECTOR4(10.0f, 0.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f)));
  m_Object->AddSceneObject(system);
  const D3DXVECTOR3 spriteAt(10.0f, 2.0f, 0.0f);
  auto* sprite = new CHSprite(1.0f, 1.0f, &spriteAt, false);
  m_Object->AddSceneObject(sprite);
  sprite->SetRenderKind(2);
  const D3DXVECTOR3 a(10.0f, -2.0f, -2.0f), b(10.0f, -2.0f, 2.0f);
  m_Object->AddSceneObject(new CHAutoSprite(&a, &b, 0.5f));

  m_Object->Update(0.5f);  // five particles
  ASSERT_EQ(system->m_LiveCount, 5);
  Device()->m_Draws.clear();
  ASSERT_EQ(m_Graphics->Render(), S_OK);
  const auto& draws = Device()->m_Draws;
  ASSERT_EQ(draws.size(), 3u);
  // Scene pass: the particles and the band (registration order), then the glowing sprite.
  EXPECT_EQ(draws[0].numVertices, 20u);
  EXPECT_EQ(draws[0].primitiveCount, 10u);
  EXPECT_EQ(draws[1].numVertices, 4u);
  EXPECT_EQ(draws[2].numVertices, 4u);
  for (const HNullDraw& draw : draws) {
    EXPECT_EQ(draw.call, "DrawIndexedPrimitiveUP");
    EXPECT_EQ(draw.fvf, HFVF_VERTEX48);
    // Every vertex is already in the world, around x = 10.
    for (size_t i = 0; i < draw.numVertices; ++i) EXPECT_NEAR(VertexOf(draw, i).x, 10.0f, 1.0f);
  }
  EXPECT_NEAR(VertexOf(draws[2], 0).y, 2.0f, 1.01f);  // the sprite
  EXPECT_NEAR(VertexOf(draws[1], 0).y, -2.0f, 0.51f);  // the band

  // After the effect has finished the system is skipped.
  system->Reset();
  system->SetEmitLimit(0);
  m_Object->Update(0.5f);
  Device()->m_Draws.clear();
  ASSERT_EQ(m_Graphics->Render(), S_OK);
  EXPECT_EQ(Device()->m_Draws.size(), 2u);
}

}  // namespace
