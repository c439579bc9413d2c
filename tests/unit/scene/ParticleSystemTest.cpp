// Particle systems: emission by rate and by distance, the cone, ageing, the
// atlas frame and row of a quad, tails, sparks, restarts, and the limits that
// keep the drawn geometry inside 16-bit indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <memory>

#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HParticleSystem.h"
#include "platform/HRandom.h"

namespace {

const D3DXVECTOR3 kZero(0.0f, 0.0f, 0.0f);

struct Settings {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 emitDir{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 gravity{0.0f, 0.0f, 0.0f};
  float scale = 1.0f;
  int rate = 1;
  float lifetime = 1.0f;
  int cone = 0;
  int frames = 1;
  int types = 1;
  int emitCount = -1;
  int tail = 0;
  float scaleSpeed = 0.0f;
  bool sparks = false;
  float radius = 0.0f;
};

std::unique_ptr<CHParticleSystem> Make(const Settings& s) {
  return std::make_unique<CHParticleSystem>("smoke", &s.position, &s.velocity, &s.emitDir, &kZero, &s.gravity,
                                            s.scale, s.rate, s.lifetime, s.cone, s.frames, s.types, -1, s.emitCount,
                                            50, s.tail, s.scaleSpeed, s.sparks, s.radius);
}

std::vector<CHParticleSystem::Particle*> Particles(const CHParticleSystem& ps) {
  std::vector<CHParticleSystem::Particle*> out;
  for (auto* p = ps.m_pParticles; p; p = p->next) out.push_back(p);
  return out;
}

// The camera at the origin with the world's axes, the sun white; random
// draws scripted where a test queues them.
class ParticleSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_SavedView = g_Graphics->m_InverseView;
    m_SavedEye = g_Graphics->m_CameraEye;
    m_SavedSun = g_Graphics->m_SunColorBytes;
    D3DXMatrixIdentity(&g_Graphics->m_InverseView);
    g_Graphics->m_CameraEye = kZero;
    g_Graphics->m_SunColorBytes = 0xFF102030u;
    HSrand(7);
  }
  void TearDown() override {
    HSetRandomSource({});
    g_Graphics->m_InverseView = m_SavedView;
    g_Graphics->m_CameraEye = m_SavedEye;
    g_Graphics->m_SunColorBytes = m_SavedSun;
  }
  // Each HRand() takes the next queued value, 0 once the queue is empty.
  void Script(std::initializer_list<int> values) {
    m_Queue.assign(values.begin(), values.end());
    HSetRandomSource([this] {
      if (m_Queue.empty()) return 0;
      const int v = m_Queue.front();
      m_Queue.pop_front();
      return v;
    });
  }

  std::deque<int> m_Queue;
  D3DXMATRIX m_SavedView;
  D3DXVECTOR3 m_SavedEye;
  uint32_t m_SavedSun = 0;
};

TEST_F(ParticleSystemTest, RateEmitsWholeParticlesAndDropsTheFraction) {
  Settings s;
  s.rate = 10;
  auto ps = Make(s);
  ps->Update(0.05f);
  EXPECT_EQ(ps->m_LiveCount, 0);
  EXPECT_FLOAT_EQ(ps->m_EmitAccumulator, 0.05f);
  ps->Update(0.05f);
  EXPECT_EQ(ps->m_LiveCount, 1);
  EXPECT_EQ(ps->m_EmitAccumulator, 0.0f);
  EXPECT_EQ(ps->GetVertexCount(), 4u);
  EXPECT_EQ(ps->GetIndexCount(), 6u);

  // 25 × 0.1 = 2.5: two particles, spaced along the emitter's travel.
  s.rate = 25;
  auto moving = Make(s);
  D3DXMATRIX placed;
  D3DXMatrixTranslation(&placed, 4.0f, 0.0f, 0.0f);
  moving->SetParentMatrix(&placed);
  moving->Update(0.1f);
  ASSERT_EQ(moving->m_LiveCount, 2);
  auto list = Particles(*moving);  // newest first
  EXPECT_FLOAT_EQ(list[1]->position.x, 4.0f);
  EXPECT_FLOAT_EQ(list[0]->position.x, 6.0f);
  EXPECT_EQ(moving->m_EmitAccumulator, 0.0f);
}

TEST_F(ParticleSystemTest, EmitCountLimitsRateEmission) {
  Settings s;
  s.rate = 100;
  s.emitCount = 5;
  s.scaleSpeed = 1.0f;
  auto ps = Make(s);
  ps->Update(0.1f);  // ten due, five allowed
  EXPECT_EQ(ps->m_LiveCount, 5);
  EXPECT_EQ(ps->m_EmitCount, 0);
  ps->Update(0.1f);
  EXPECT_EQ(ps->m_LiveCount, 5);
  // With nothing left to emit the particles stop growing.
  for (auto* p : Particles(*ps)) EXPECT_FLOAT_EQ(p->size, 1.0f);

  s.emitCount = -1;
  auto unlimited = Make(s);
  EXPECT_EQ(unlimited->m_Unlimited, 1);
  unlimited->Update(0.1f);
  EXPECT_EQ(unlimited->m_LiveCount, 10);
  EXPECT_EQ(unlimited->m_EmitCount, -11);  // keeps falling, never reads as finished
}

TEST_F(ParticleSystemTest, ConeAngleSetsThePolarAngle) {
  struct Case {
    int cone;
    int polarDraw;
    float expectedPolarDegrees;
  };
  // Cones below 2 are raised to 2: rand() mod 1 is always 0.
  const Case cases[] = {{0, 12345, 0.0f}, {1, 777, 0.0f}, {2, 31, 0.0f}, {90, 44, 44.0f}, {90, 45, 0.0f}};
  for (const Case& c : cases) {
    Settings s;
    s.rate = 1;
    s.cone = c.cone;
    s.emitDir = D3DXVECTOR3(0.0f, 0.0f, 3.0f);
    auto ps = Make(s);
    Script({c.polarDraw, 0, 0, 0, 0, 0});  // polar, azimuth 0, f, type, spin offset, spin sign
    ps->Update(1.0f);
    ASSERT_EQ(ps->m_LiveCount, 1) << c.cone;
    const D3DXVECTOR3 v = ps->m_pParticles->velocity;
    EXPECT_NEAR(D3DXVec3Length(&v), 3.0f, 1e-5f);
    EXPECT_NEAR(std::atan2(v.x, v.z) * 180.0f / 3.14159265f, c.expectedPolarDegrees, 1e-3f) << c.cone;
  }

  // The cone turns with the emission direction: along +x here.
  Settings s;
  s.emitDir = D3DXVECTOR3(2.0f, 0.0f, 0.0f);
  auto ps = Make(s);
  Script({0, 0, 0, 0, 0, 0});
  ps->Update(1.0f);
  EXPECT_NEAR(ps->m_pParticles->velocity.x, 2.0f, 1e-5f);
  EXPECT_NEAR(ps->m_pParticles->velocity.z, 0.0f, 1e-5f);
}

TEST_F(ParticleSystemTest, RandomDrawsComeInTheDesignedOrder) {
  Settings s;
  s.cone = 90;
  s.types = 4;
  s.radius = 2.0f;
  s.emitDir = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
  auto ps = Make(s);
  // polar 0, azimuth 0, f = 1 (full radius), type 3, spin offset, odd: spin +1
  Script({0, 0, 32767, 3, 32767, 1});
  ps->Update(1.0f);
  ASSERT_EQ(ps->m_LiveCount, 1);
  const auto* p = ps->m_pParticles;
  EXPECT_EQ(p->type, 3);
  EXPECT_FLOAT_EQ(p->spinOffset, 1.0f);
  EXPECT_EQ(p->spinSign, 1.0f);
  // Started 2 units out along its flight, then moved by 1 s of velocity.
  EXPECT_NEAR(p->position.z, 3.0f, 1e-5f);
  EXPECT_TRUE(m_Queue.empty());
}

TEST_F(ParticleSystemTest, DistanceModeEmitsPerDistanceTravelled) {
  Settings s;
  s.rate = 0;
  auto ps = Make(s);
  ps->m_MinDistance = 2.0f;
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 1.0f, 0.0f, 0.0f);
  ps->SetParentMatrix(&m);
  ps->Update(0.0f);
  ASSERT_EQ(ps->m_LiveCount, 1);  // first update: one at the emitter
  EXPECT_FLOAT_EQ(ps->m_LastDistancePoint.x, 1.0f);

  D3DXMatrixTranslation(&m, 6.0f, 0.0f, 0.0f);  // 5 units on: two particles
  ps->SetParentMatrix(&m);
  ps->Update(0.0f);
  ASSERT_EQ(ps->m_LiveCount, 3);
  auto list = Particles(*ps);
  EXPECT_FLOAT_EQ(list[0]->position.x, 3.0f);
  EXPECT_FLOAT_EQ(list[1]->position.x, 1.0f);
  EXPECT_FLOAT_EQ(ps->m_LastDistancePoint.x, 6.0f);

  D3DXMatrixTranslation(&m, 7.5f, 0.0f, 0.0f);  // 1.5 units: nothing, the point stays
  ps->SetParentMatrix(&m);
  ps->Update(0.0f);
  EXPECT_EQ(ps->m_LiveCount, 3);
  EXPECT_FLOAT_EQ(ps->m_LastDistancePoint.x, 6.0f);
  EXPECT_EQ(ps->m_EmitCount, -1);  // not counted in this mode

  s.emitCount = 10;  // a limited system never emits by distance
  auto limited = Make(s);
  limited->m_MinDistance = 2.0f;
  limited->Update(1.0f);
  EXPECT_EQ(limited->m_LiveCount, 0);
}

TEST_F(ParticleSystemTest, AgeingRemovesAParticleOnceItsStartAgeReachesTheLifetime) {
  Settings s;
  s.rate = 20;
  s.emitCount = 1;
  s.lifetime = 0.1f;
  auto ps = Make(s);
  ps->Update(0.05f);
  ASSERT_EQ(ps->m_LiveCount, 1);
  EXPECT_FLOAT_EQ(ps->m_pParticles->life, 1.0f);
  ps->Update(0.05f);
  ASSERT_EQ(ps->m_LiveCount, 1);
  EXPECT_FLOAT_EQ(ps->m_pParticles->life, 0.5f);
  ps->Update(0.05f);  // starts at age 0.1 = lifetime
  EXPECT_EQ(ps->m_LiveCount, 0);
  EXPECT_EQ(ps->GetVertexCount(), 0u);
  EXPECT_EQ(ps->GetIndexCount(), 0u);

  s.lifetime = 0.0f;  // removed in the update that emits it
  s.emitCount = -1;
  auto instant = Make(s);
  instant->Update(1.0f);
  EXPECT_EQ(instant->m_LiveCount, 0);
}

TEST_F(ParticleSystemTest, BoundsEncloseEmitterAndParticlesInWorldSpace) {
  Settings s;
  s.rate = 1;
  s.emitDir = D3DXVECTOR3(0.0f, 0.0f, 4.0f);
  auto ps = Make(s);
  ps->Update(1.0f);  // emitted at the origin, moved 4 up
  ASSERT_EQ(ps->m_Volumes.size(), 1u);
  EXPECT_FLOAT_EQ(ps->m_Volumes[0].m_Centre.z, 2.0f);
  EXPECT_FLOAT_EQ(ps->m_Volumes[0].m_HalfExtents.z, 2.0f);
  EXPECT_FLOAT_EQ(ps->m_Bounds.m_WorldMax.z, 4.0f);
}

TEST_F(ParticleSystemTest, AtlasFrameAndRowFollowLifeAndType) {
  Settings s;
  s.frames = 4;
  s.types = 4;
  auto ps = Make(s);
  struct Case {
    float life;
    int type;
    float u0;  // u of corner 0 (template u 0)
    float v3;  // v of corner 3 (template v 0)
  };
  const Case cases[] = {
      {1.0f, 0, 0.0f, 0.0f}, {0.05f, 1, 0.75f, 0.25f}, {0.5f, 2, 0.5f, 0.5f}, {0.6f, 3, 0.25f, 0.75f}};
  for (const Case& c : cases) {
    ps->Reset();
    Script({c.type, 0, 0});
    ps->AddParticle(&kZero, &kZero);
    ps->m_pParticles->life = c.life;
    const D3DXMATRIX camera = g_Graphics->m_InverseView;
    ps->BuildQuads(&camera, 0.0f);
    const Vertex48* v = ps->GetVertices();
    EXPECT_FLOAT_EQ(v[0].u, c.u0) << c.life;
    EXPECT_FLOAT_EQ(v[1].u, c.u0 + 0.25f) << c.life;
    EXPECT_FLOAT_EQ(v[3].v, c.v3) << c.life;
    EXPECT_FLOAT_EQ(v[0].v, c.v3 + 0.25f) << c.life;
    EXPECT_EQ(v[0].diffuse, (static_cast<uint32_t>(c.life * 255.0f) << 24) | 0x102030u);
  }
}

TEST_F(ParticleSystemTest, TailQuadsFadeBehindTheParticle) {
  Settings s;
  s.tail = 2;
  s.scale = 0.5f;
  auto ps = Make(s);
  const D3DXVECTOR3 at(0.0f, 0.0f, 3.0f);
  ps->AddParticle(&kZero, &at);
  ps->m_pParticles->life = 0.75f;
  EXPECT_EQ(ps->GetVertexCount(), 0u);  // nothing built yet
  const D3DXMATRIX camera = g_Graphics->m_InverseView;
  ps->BuildQuads(&camera, 0.0f);
  ASSERT_EQ(ps->GetVertexCount(), 12u);
  ASSERT_EQ(ps->GetIndexCount(), 18u);
  const Vertex48* v = ps->GetVertices();
  EXPECT_EQ(v[0].diffuse >> 24, 191u);
  EXPECT_EQ(v[4].diffuse >> 24, 127u);
  EXPECT_EQ(v[8].diffuse >> 24, 63u);
  // Tail squares step back toward the owner's position (the origin here)
  // by the initial size; they face the camera without spinning.
  EXPECT_FLOAT_EQ((v[4].z + v[6].z) * 0.5f, 2.5f);
  EXPECT_FLOAT_EQ((v[8].z + v[10].z) * 0.5f, 2.0f);
  EXPECT_FLOAT_EQ(v[4].x, -0.5f);
  const uint16_t* idx = ps->GetIndices();
  EXPECT_EQ(idx[6], 4);
  EXPECT_EQ(idx[7], 6);
  EXPECT_EQ(idx[8], 5);
}

TEST_F(ParticleSystemTest, SparkAtRestCollapsesOntoTheParticle) {
  Settings s;
  s.sparks = true;
  s.scale = 0.3f;
  auto ps = Make(s);
  g_Graphics->m_CameraEye = D3DXVECTOR3(-10.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 at(1.0f, 2.0f, 3.0f);
  ps->AddParticle(&kZero, &at);
  const D3DXMATRIX camera = g_Graphics->m_InverseView;
  ps->BuildQuads(&camera, 0.1f);
  const Vertex48* v = ps->GetVertices();
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, 1.0f);
    EXPECT_FLOAT_EQ(v[i].z, 3.0f);
  }
  // A moving spark: a streak from the particle forward to its tip, 0.3 wide
  // each side, across the line of sight.
  ps->Reset();
  const D3DXVECTOR3 vel(0.0f, 0.0f, 4.0f);
  const D3DXVECTOR3 ahead(1.0f, 0.0f, 3.0f);
  ps->AddParticle(&vel, &ahead);
  ps->BuildQuads(&camera, 0.1f);
  v = ps->GetVertices();
  EXPECT_FLOAT_EQ(v[0].z, 3.3f);  // tip = position + velocity × 0.3 × 0.25
  EXPECT_FLOAT_EQ(v[3].z, 3.0f);
  EXPECT_NEAR(std::fabs(v[0].y - v[1].y), 0.6f, 1e-5f);
  EXPECT_EQ(ps->GetIndices()[1], 1);  // spark winding
}

TEST_F(ParticleSystemTest, ResetWithLimitZeroStaysSilent) {
  Settings s;
  s.rate = 50;
  s.emitDir = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  auto ps = Make(s);
  ps->Update(0.1f);
  ASSERT_GT(ps->m_LiveCount, 0);
  ps->Reset();
  ps->SetEmitLimit(0);
  EXPECT_EQ(ps->GetVertexCount(), 0u);
  ps->Update(0.1f);
  EXPECT_EQ(ps->m_LiveCount, 0);
  EXPECT_EQ(ps->GetIndexCount(), 0u);
  EXPECT_EQ(ps->m_EmitDirection, kZero);
  EXPECT_EQ(ps->m_Unlimited, 0);

  // Restart: no direction yet, so only the emitter's (zero) velocity.
  ps->SetEmitLimit(3);
  ps->Update(0.1f);
  EXPECT_EQ(ps->m_LiveCount, 3);
  for (auto* p : Particles(*ps)) EXPECT_EQ(p->velocity, kZero);
}

TEST_F(ParticleSystemTest, FramesAndTypesBelowOneActAsOne) {
  for (int bad : {0, -3}) {
    Settings s;
    s.frames = bad;
    s.types = bad;
    auto ps = Make(s);
    EXPECT_EQ(ps->m_Frames, 1);
    EXPECT_EQ(ps->m_Types, 1);
    ps->Update(1.0f);
    ASSERT_EQ(ps->m_LiveCount, 1);
    EXPECT_EQ(ps->m_pParticles->type, 0);
    const Vertex48* v = ps->GetVertices();
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
  }
}

TEST_F(ParticleSystemTest, DrawnGeometryStaysWithinSixteenBitIndices) {
  struct Case {
    int tail;
    int particles;
    uint32_t drawnQuads;
  };
  const Case cases[] = {{0, 20000, 16384}, {3, 5000, 16384}, {2, 100, 300}};
  for (const Case& c : cases) {
    Settings s;
    s.rate = c.particles;
    s.tail = c.tail;
    s.emitCount = c.particles;
    auto ps = Make(s);
    ps->Update(1.0f);
    ASSERT_EQ(ps->m_LiveCount, c.particles);  // all live on
    EXPECT_EQ(ps->GetVertexCount(), c.drawnQuads * 4u);
    EXPECT_EQ(ps->GetIndexCount(), c.drawnQuads * 6u);
    const uint16_t* idx = ps->GetIndices();
    uint32_t highest = 0;
    for (uint32_t i = 0; i < ps->GetIndexCount(); ++i) highest = std::max<uint32_t>(highest, idx[i]);
    EXPECT_EQ(highest + 1, ps->GetVertexCount()) << c.tail;
  }
}

TEST_F(ParticleSystemTest, HostileRatesAndTravelEmitAtMostTheLiveLimit) {
  Settings s;
  s.rate = 2000000000;
  s.lifetime = 100.0f;
  auto byRate = Make(s);
  byRate->Update(1.0f / 60.0f);
  EXPECT_EQ(byRate->m_LiveCount, CHParticleSystem::kMaxLive);
  byRate->Update(1.0f / 60.0f);
  EXPECT_EQ(byRate->m_LiveCount, CHParticleSystem::kMaxLive);

  s.rate = 0;
  auto byDistance = Make(s);
  byDistance->m_MinDistance = 1e-6f;
  D3DXMATRIX far;
  D3DXMatrixTranslation(&far, 1.0f, 0.0f, 0.0f);
  byDistance->SetParentMatrix(&far);
  byDistance->Update(0.0f);
  D3DXMatrixTranslation(&far, 1e6f, 0.0f, 0.0f);
  byDistance->SetParentMatrix(&far);
  byDistance->Update(0.0f);
  EXPECT_EQ(byDistance->m_LiveCount, CHParticleSystem::kMaxLive);
}

TEST_F(ParticleSystemTest, OutOfRangeTailsKeepTheCountsSound) {
  // A negative tail draws plain quads; a tail too long for even one particle draws nothing.
  const std::pair<int, uint32_t> cases[] = {{-4, 4u}, {16383, 65536u}, {16384, 0u}, {INT32_MAX, 0u}};
  for (const auto& [tail, vertices] : cases) {
    Settings s;
    s.tail = tail;
    auto ps = Make(s);
    ps->Update(1.0f);
    EXPECT_EQ(ps->m_LiveCount, 1);
    EXPECT_EQ(ps->GetVertexCount(), vertices) << tail;
  }
}

TEST_F(ParticleSystemTest, CloneIsAPlainNodeWithTheQuadsOfThatMoment) {
  Settings s;
  s.rate = 0;
  auto ps = Make(s);
  ps->AddParticle(&kZero, &kZero);
  ps->AddParticle(&kZero, &kZero);
  ps->Update(0.5f);  // the arrays hold two quads from now on
  ps->m_pParticles->age = 1.0f;
  ps->Update(0.5f);  // the newer one dies
  ASSERT_EQ(ps->m_LiveCount, 1);
  std::unique_ptr<CHSceneObject> copy(ps->Clone());
  EXPECT_EQ(dynamic_cast<CHParticleSystem*>(copy.get()), nullptr);
  EXPECT_EQ(copy->GetVertexCount(), 4u);
  EXPECT_EQ(copy->GetIndexCount(), 6u);
  EXPECT_EQ(copy->m_BaseVertices.size(), 4u);
}

}  // namespace
