// Sprites that face the camera from a fixed point, and bands between two
// points turned toward the camera.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HRandom.h"
#include "Halvo/scene/HSprite.h"
#include "Halvo/scene/HTextureAnimation.h"

namespace {

// The camera's world matrix is the identity: right +x, up +y, forward +z,
// eye at the origin unless a test moves it.
class SpriteTest : public ::testing::Test {
 protected:
  // Saves the camera globals that the tests overwrite, so TearDown can restore them.
  void SetUp() override {
    m_SavedView = g_Graphics->m_InverseView;
    m_SavedEye = g_Graphics->m_CameraEye;
    D3DXMatrixIdentity(&g_Graphics->m_InverseView);
    g_Graphics->m_CameraEye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXMatrixIdentity(&m_Identity);
  }
  void TearDown() override {
    // Clears the scripted source installed by Script, so queued values cannot reach later tests.
    HSetRandomSource({});
    g_Graphics->m_InverseView = m_SavedView;
    g_Graphics->m_CameraEye = m_SavedEye;
  }
  // Scripted values come out in order, and 0 is returned once the queue is empty.
  void Script(std::initializer_list<int> values) {
    m_Queue.assign(values.begin(), values.end());
    HSetRandomSource([this] {
      if (m_Queue.empty()) return 0;
      const int v = m_Queue.front();
      m_Queue.pop_front();
      return v;
    });
  }
  static void ExpectCorner(const Vertex48& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
  }

  std::deque<int> m_Queue;
  D3DXMATRIX m_SavedView;
  D3DXVECTOR3 m_SavedEye;
  D3DXMATRIX m_Identity;
};

TEST_F(SpriteTest, CornersAndBoxFollowTheHalfSizes) {
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  CHSprite sprite(2.0f, 1.0f, &origin, false);
  EXPECT_EQ(sprite.m_Name, "sprite");
  // Corners go counterclockwise from the lower left, at plus or minus the half width and half
  // height.
  const float expected[4][2] = {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sprite.m_BaseVertices[i].x, expected[i][0]);
    EXPECT_EQ(sprite.m_BaseVertices[i].y, expected[i][1]);
  }
  ASSERT_EQ(sprite.m_Volumes.size(), 1u);
  EXPECT_EQ(sprite.m_Volumes[0].m_HalfExtents.x, 2.0f);
  // The box is not flat: z also takes 2, the larger half size.
  EXPECT_EQ(sprite.m_Volumes[0].m_HalfExtents.z, 2.0f);

  CHSprite other(5.0f, 7.0f, &origin, false);
  // SetSize replaces the constructor's 5 and 7 and rebuilds both the corners and the box.
  other.SetSize(2.0f, 1.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(other.m_BaseVertices[i].x, expected[i][0]);
    EXPECT_EQ(other.m_BaseVertices[i].y, expected[i][1]);
  }
  ASSERT_EQ(other.m_Volumes.size(), 1u);
  EXPECT_EQ(other.m_Volumes[0].m_HalfExtents.y, 2.0f);
  EXPECT_EQ(other.m_Bounds.m_HalfExtents.y, 2.0f);
}

TEST_F(SpriteTest, PlainSpriteIsTurnedByAHalfTurn) {
  const D3DXVECTOR3 at(0.0f, 0.0f, 5.0f);
  CHSprite sprite(2.0f, 1.0f, &at, false);
  sprite.Update(0.016f);  // never placed: faces the camera from its translation
  // Corner 0, lower left in node space, is drawn at the upper right.
  ExpectCorner(sprite.GetVertices()[0], 2.0f, 1.0f, 5.0f);
  ExpectCorner(sprite.GetVertices()[2], -2.0f, -1.0f, 5.0f);
  EXPECT_TRUE(D3DXMatrixIsIdentity(sprite.GetMatrix()));
}

TEST_F(SpriteTest, RandomSpinIsDrawnPerSpriteAndPerClone) {
  const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
  // The constructor draws 100, giving a Z rotation of 1 radian. The clone draws 200, giving 2
  // radians. The empty queue afterwards shows both values were used.
  Script({100, 200});
  CHSprite sprite(1.0f, 1.0f, &at, true);
  D3DXMATRIX expected;
  D3DXMatrixRotationZ(&expected, 1.0f);
  EXPECT_EQ(sprite.m_Spin, expected);
  std::unique_ptr<CHSceneObject> copy(sprite.Clone());
  D3DXMatrixRotationZ(&expected, 2.0f);
  EXPECT_EQ(static_cast<CHSprite*>(copy.get())->m_Spin, expected);
  EXPECT_TRUE(m_Queue.empty());
}

TEST_F(SpriteTest, OwnerScaleAppliesOnlyToPlacementsByTheOwner) {
  CHGameObject owner("ship");
  owner.m_Scale = D3DXVECTOR3(2.0f, 2.0f, 2.0f);
  const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
  CHSprite sprite(2.0f, 1.0f, &at, false);
  sprite.m_pOwner = &owner;

  D3DXMATRIX placed;
  D3DXMatrixTranslation(&placed, 0.0f, 0.0f, 10.0f);
  sprite.SetParentMatrix(&placed);  // the object moved this frame
  sprite.Update(0.016f);
  // Placed by the owner, the corner (2, 1) is scaled by 2 to (4, 2) and moved to z = 10.
  ExpectCorner(sprite.GetVertices()[0], 4.0f, 2.0f, 10.0f);

  sprite.Update(0.016f);  // not moved: re-faced by the sprite itself, unscaled
  ExpectCorner(sprite.GetVertices()[0], 2.0f, 1.0f, 10.0f);

  // A placement after the update keeps the flag into the next frame.
  sprite.SetParentMatrix(&placed);
  EXPECT_EQ(sprite.m_Positioned, 1);
  sprite.Update(0.016f);
  ExpectCorner(sprite.GetVertices()[0], 4.0f, 2.0f, 10.0f);
  // Update clears the flag that SetParentMatrix set, so the next frame is faced unscaled again.
  EXPECT_EQ(sprite.m_Positioned, 0);
}

TEST_F(SpriteTest, ClonesDropTheRenderKindAndGetAFreshAnimation) {
  const D3DXVECTOR3 at(1.0f, 2.0f, 3.0f);
  CHSprite sprite(1.0f, 1.0f, &at, false);
  sprite.m_Name = "sprite0";
  sprite.SetRenderKind(2);
  sprite.m_Type = 1;
  sprite.m_EffectName = "glow.fx";
  sprite.SetTextureAnimation(CreateTextureAnimation("fade", {"100"}));
  sprite.Update(0.05f);
  std::unique_ptr<CHSceneObject> copy(sprite.Clone());
  auto* s = dynamic_cast<CHSprite*>(copy.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_Name, "sprite0");
  EXPECT_EQ(s->m_RenderKind, 0);
  EXPECT_EQ(s->m_Type, 1);
  EXPECT_EQ(s->m_EffectName, "glow.fx");
  ASSERT_NE(s->GetTextureAnimation(), nullptr);
  EXPECT_NE(s->GetTextureAnimation(), sprite.GetTextureAnimation());
  // The original's animation was advanced by 0.05 s. The clone's starts fresh, at 255.
  EXPECT_EQ(static_cast<CHTextureFade*>(s->GetTextureAnimation())->m_Value, 255.0f);
  EXPECT_EQ(s->m_Positioned, 0);

  CHAutoSprite band(&at, &at, 1.0f);
  band.SetRenderKind(2);
  std::unique_ptr<CHSceneObject> bandCopy(band.Clone());
  EXPECT_NE(dynamic_cast<CHAutoSprite*>(bandCopy.get()), nullptr);
  // Bands also come back with render kind 0 when cloned.
  EXPECT_EQ(bandCopy->m_RenderKind, 0);
}

TEST_F(SpriteTest, BandFacesTheCameraAcrossTheLineOfSight) {
  const D3DXVECTOR3 start(0.0f, 0.0f, 0.0f), end(0.0f, 0.0f, 10.0f);
  CHAutoSprite band(&start, &end, 1.0f);
  EXPECT_EQ(band.m_Name, "autosprite");
  // Before the first update the corners lie on the two points.
  ExpectCorner(band.GetVertices()[1], 0.0f, 0.0f, 10.0f);
  g_Graphics->m_CameraEye = D3DXVECTOR3(5.0f, 0.0f, 5.0f);
  band.Update(0.016f);
  const Vertex48* v = band.GetVertices();
  // The band runs along z and the eye lies along +x from its middle, so the corners are offset by
  // the half width along y.
  ExpectCorner(v[0], 0.0f, -1.0f, 0.0f);
  ExpectCorner(v[1], 0.0f, 1.0f, 0.0f);
  ExpectCorner(v[2], 0.0f, 1.0f, 10.0f);
  ExpectCorner(v[3], 0.0f, -1.0f, 10.0f);

  band.m_HalfWidth = 3.0f;  // written by game code: taken at the next update
  // Corners still use the old half width of 1 until the next Update.
  ExpectCorner(band.GetVertices()[1], 0.0f, 1.0f, 0.0f);
  band.Update(0.016f);
  ExpectCorner(band.GetVertices()[1], 0.0f, 3.0f, 0.0f);

  // A placed band is built in world space and drawn with the identity.
  D3DXMATRIX placed;
  D3DXMatrixTranslation(&placed, 0.0f, 0.0f, 5.0f);
  band.SetParentMatrix(&placed);
  band.Update(0.016f);
  // The translation of 5 is built into the vertices, moving end z from 10 to 15.
  ExpectCorner(band.GetVertices()[2], 0.0f, 3.0f, 15.0f);
  EXPECT_TRUE(D3DXMatrixIsIdentity(band.GetMatrix()));
}

TEST_F(SpriteTest, DegenerateBandsCollapse) {
  struct Case {
    D3DXVECTOR3 start, end, eye;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, {5, 0, 0}},    // equal points
      {{0, 0, 0}, {0, 0, 10}, {0, 0, -5}},  // eye on the line
  };
  for (const Case& c : cases) {
    CHAutoSprite band(&c.start, &c.end, 2.0f);
    g_Graphics->m_CameraEye = c.eye;
    band.Update(0.016f);
    const Vertex48* v = band.GetVertices();
    // With no direction across the line of sight, both corners at each end fall onto that end
    // point.
    ExpectCorner(v[0], c.start.x, c.start.y, c.start.z);
    ExpectCorner(v[1], c.start.x, c.start.y, c.start.z);
    ExpectCorner(v[2], c.end.x, c.end.y, c.end.z);
    ExpectCorner(v[3], c.end.x, c.end.y, c.end.z);
  }
}

TEST_F(SpriteTest, MovingTheBandPointsRefreshesItsBox) {
  const D3DXVECTOR3 start(0.0f, 0.0f, 0.0f), end(4.0f, 0.0f, 0.0f);
  CHAutoSprite band(&start, &end, 1.0f);
  // Centre is the midpoint, x = 2, and the half extent is half the length of 4.
  EXPECT_EQ(band.m_Volumes[0].m_Centre.x, 2.0f);
  EXPECT_EQ(band.m_Volumes[0].m_HalfExtents.x, 2.0f);
  D3DXMATRIX placed;
  D3DXMatrixTranslation(&placed, 0.0f, 10.0f, 0.0f);
  band.SetParentMatrix(&placed);
  const D3DXVECTOR3 a(0.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 6.0f);
  band.SetPoints(&a, &b);
  EXPECT_EQ(band.m_Volumes[0].m_Centre.y, 10.0f);
  EXPECT_EQ(band.m_Volumes[0].m_Centre.z, 3.0f);
  EXPECT_EQ(band.m_Volumes[0].m_HalfExtents.z, 3.0f);
  // World max z is centre 3 plus half extent 3.
  EXPECT_EQ(band.m_Bounds.m_WorldMax.z, 3.0f + 3.0f);
}

TEST_F(SpriteTest, BandEndPointsSpanTheirWorldBoxWithItsMinimumSize) {
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  CHAutoSprite band(&origin, &origin, 5.0f);
  D3DXMATRIX placed;
  D3DXMatrixTranslation(&placed, 1.0f, 2.0f, 3.0f);
  band.SetParentMatrix(&placed);
  // Equal points: a box of the least size on every axis; the width plays no part.
  band.SetEndPoints(2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f);
  // Centre is the point (2, 2, 2) moved by the placement (1, 2, 3), with w = 1.
  EXPECT_EQ(band.m_Volumes[0].m_Centre, D3DXVECTOR4(3.0f, 4.0f, 5.0f, 1.0f));
  for (float h : {band.m_Volumes[0].m_HalfExtents.x, band.m_Volumes[0].m_HalfExtents.y,
                  band.m_Volumes[0].m_HalfExtents.z})
    EXPECT_FLOAT_EQ(h, 0.001f);
  // Along one axis: the two others keep the least size.
  band.SetEndPoints(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 8.0f, 0.0f));
  // Eight units along y give a half extent of 4, while x and z keep the least size.
  EXPECT_FLOAT_EQ(band.m_Bounds.m_HalfExtents.y, 4.0f);
  EXPECT_FLOAT_EQ(band.m_Bounds.m_HalfExtents.x, 0.001f);
  EXPECT_FLOAT_EQ(band.m_Bounds.m_HalfExtents.z, 0.001f);
  EXPECT_EQ(band.m_End, D3DXVECTOR3(0.0f, 8.0f, 0.0f));
}

}  // namespace
