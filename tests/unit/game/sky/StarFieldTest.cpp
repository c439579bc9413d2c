// The field of passing rocks on the null backends: loading the pieces, their
// motion along a drift or against the view, the wrap around the camera, and
// boxes, scale ranges and definitions it cannot use as given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HSceneObject.h"
#include "game/sky/HSkyBox.h"
#include "game/sky/HStarField.h"
#include "platform/HRandom.h"
#include "support/NullGraphicsFixture.h"
#include "support/TestUtil.h"
#include "tools/HMeshBuilder.h"

namespace {

class StarFieldTest : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_NE(g_Graphics, nullptr);
    HMeshModel model;
    model.AddPart("stone").Box(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 0xFFFFFFFFu);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildMeshFile(model, &bytes, &error)) << error;
    testutil::WriteFile("Halvo/objects/stone.a3d", std::string(bytes.begin(), bytes.end()));
    testutil::WriteFile("Halvo/objects/stone.adf", "object = stone.a3d\n");
    testutil::WriteFile("Halvo/objects/nostone.adf", "object = empty\n");
    m_SavedEye = g_Graphics->m_CameraEye;
    m_SavedLookAt = g_Graphics->m_CameraLookAt;
  }
  void TearDown() override {
    g_Graphics->m_CameraEye = m_SavedEye;
    g_Graphics->m_CameraLookAt = m_SavedLookAt;
    g_Graphics->ClearFrameLists();
    HSetRandomSource({});
    Fixture::TearDown();
  }
  // A counting generator that always answers `value`.
  void CountDraws(int value) {
    m_Draws = 0;
    HSetRandomSource([this, value] {
      ++m_Draws;
      return value;
    });
  }
  void Camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt) {
    g_Graphics->m_CameraEye = eye;
    g_Graphics->m_CameraLookAt = lookAt;
  }

  int m_Draws = 0;
  D3DXVECTOR3 m_SavedEye, m_SavedLookAt;
};

TEST_F(StarFieldTest, LoadMakesPiecesOnTheGridWithTheirDraws) {
  CountDraws(12345);
  CHStarField field("stone.adf", 0.1f, 0.3f);
  field.m_Count = 4;
  field.m_BoxMin = D3DXVECTOR3(-100, -100, -100);
  field.m_BoxMax = D3DXVECTOR3(100, 100, 100);
  ASSERT_EQ(field.Init(), S_OK);
  ASSERT_EQ(field.Pieces().size(), 4u);
  EXPECT_EQ(m_Draws, 4 * 7) << "three coordinates, the scale and three angles per piece";
  // 12345 % 2000 = 345: 34.5 above the lower corner; scale 12345 % 20 = 5 -> 0.15.
  const CHStarPiece& piece = field.Pieces()[0];
  EXPECT_NEAR(piece.m_Position.x, -65.5f, 1e-4f);
  EXPECT_NEAR(piece.m_Position.z, -65.5f, 1e-4f);
  D3DXVECTOR3 axis(1, 0, 0), scaled;
  D3DXVec3TransformNormal(&scaled, &axis, &piece.m_Orientation);
  EXPECT_NEAR(D3DXVec3Length(&scaled), 0.15f, 1e-4f);

  // Equal smallest and largest scale: that scale, with no draw for it.
  CountDraws(12345);
  CHStarField same("stone.adf", 0.2f, 0.2f);
  same.m_Count = 3;
  ASSERT_EQ(same.Init(), S_OK);
  EXPECT_EQ(m_Draws, 3 * 6);
  D3DXVec3TransformNormal(&scaled, &axis, &same.Pieces()[2].m_Orientation);
  EXPECT_NEAR(D3DXVec3Length(&scaled), 0.2f, 1e-5f);
  ASSERT_EQ(same.Init(), S_OK);
  EXPECT_EQ(same.Pieces().size(), 3u) << "a second load replaces the pieces";
}

TEST_F(StarFieldTest, DriftAndCounterViewMotion) {
  CHStarField field("stone.adf", true, 0.1f, 0.3f);
  field.m_Count = 5;
  field.m_BoxMin = D3DXVECTOR3(-100, -100, -100);
  field.m_BoxMax = D3DXVECTOR3(100, 100, 100);
  ASSERT_EQ(field.Init(), S_OK);
  Camera(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0));
  field.Update(0.0f);
  std::vector<D3DXVECTOR3> start;
  for (const CHStarPiece& p : field.Pieces()) start.push_back(p.m_Position);

  // Along the drift: 8 x 0.1 toward -x, whatever the camera does.
  const D3DXVECTOR3 drift(-1, 0, 0);
  field.SetDrift(true, &drift);
  field.SetSpeed(8.0f);
  Camera(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0));
  EXPECT_EQ(field.Update(0.1f), S_OK);
  for (size_t i = 0; i < start.size(); ++i) {
    EXPECT_NEAR(field.Pieces()[i].m_Position.x, start[i].x - 0.8f, 1e-4f);
    EXPECT_NEAR(field.Pieces()[i].m_Position.y, start[i].y, 1e-4f);
  }
  // Against the view: a look-at point 1 unit ahead along +y brings the
  // pieces 8 x dt toward the viewer.
  field.SetDrift(false, &drift);
  field.Update(0.1f);
  for (size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(field.Pieces()[i].m_Position.y, start[i].y - 0.8f, 1e-4f);
  // Every piece goes to the renderer with its world matrix.
  const D3DXMATRIX* world = field.Pieces()[0].m_Object->GetMatrix();
  EXPECT_NEAR(world->_41, field.Pieces()[0].m_Position.x, 1e-4f);
  EXPECT_NEAR(world->_42, field.Pieces()[0].m_Position.y, 1e-4f);
}

TEST_F(StarFieldTest, PiecesWrapAroundTheBoxAtTheCamera) {
  CHStarField field("stone.adf", 0.1f, 0.3f);
  field.m_Count = 4;
  ASSERT_EQ(field.Init(), S_OK);  // box -50 .. 50
  const D3DXVECTOR3 none(0, 0, 0);
  field.SetDrift(true, &none);
  Camera(D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(11, 0, 0));  // box x from -40 to 60
  auto& pieces = const_cast<std::vector<CHStarPiece>&>(field.Pieces());
  pieces[0].m_Position = D3DXVECTOR3(60.5f, 0, 0);   // hi + 0.5 -> lo + 0.5
  pieces[1].m_Position = D3DXVECTOR3(-40.5f, 0, 0);  // lo - 0.5 -> hi - 0.5
  pieces[2].m_Position = D3DXVECTOR3(0, 0, 175.0f);  // 125 beyond: one wrap, not two
  pieces[3].m_Position = D3DXVECTOR3(0, -51.0f, 49.0f);
  field.Update(0.0f);
  EXPECT_NEAR(pieces[0].m_Position.x, -39.5f, 1e-4f);
  EXPECT_NEAR(pieces[1].m_Position.x, 59.5f, 1e-4f);
  EXPECT_NEAR(pieces[2].m_Position.z, 75.0f, 1e-4f);
  EXPECT_NEAR(pieces[3].m_Position.y, 49.0f, 1e-4f);
  // The camera moves on: pieces left behind come back ahead of it.
  Camera(D3DXVECTOR3(100, 0, 0), D3DXVECTOR3(101, 0, 0));  // box x from 50 to 150
  field.Update(0.0f);
  EXPECT_NEAR(pieces[3].m_Position.x, 100.0f, 1e-4f) << "0 is below 50: it comes back at 150 - 50";
}

TEST_F(StarFieldTest, FieldsThatCannotBeMadeAsGiven) {
  // A box narrower than one grid cell and a reversed scale range: no draw
  // modulo zero, the pieces on the box's face at the smallest scale.
  CountDraws(777);
  CHStarField field("stone.adf", 0.5f, 0.2f);
  field.m_Count = 2;
  field.m_BoxMin = D3DXVECTOR3(-1, 3, -1);
  field.m_BoxMax = D3DXVECTOR3(1, 3.05f, 1);
  ASSERT_EQ(field.Init(), S_OK);
  EXPECT_EQ(m_Draws, 2 * 5);
  EXPECT_TRUE(m_Log.Contains("narrower than its 0.1 grid"));
  EXPECT_TRUE(m_Log.Contains("reversed"));
  EXPECT_FLOAT_EQ(field.Pieces()[1].m_Position.y, 3.0f);
  D3DXVECTOR3 axis(0, 0, 1), scaled;
  D3DXVec3TransformNormal(&scaled, &axis, &field.Pieces()[1].m_Orientation);
  EXPECT_NEAR(D3DXVec3Length(&scaled), 0.5f, 1e-5f);

  // A definition that is missing, or has no part "stone": a failure, no pieces.
  for (const char* name : {"missing.adf", "nostone.adf"}) {
    CHStarField bad(name, 0.1f, 0.3f);
    EXPECT_LT(bad.Init(), 0) << name;
    EXPECT_TRUE(bad.Pieces().empty());
    EXPECT_EQ(bad.Update(0.1f), S_OK);
  }
  EXPECT_TRUE(m_Log.Contains("has no part stone"));
}

// The rock count of a sky file sizes the ship's field: a count beyond what a
// field places is cut (with a log line) before anything is allocated, and a
// negative one gives no rocks.
TEST_F(StarFieldTest, RockCountOfASkyFileIsCutToWhatTheFieldPlaces) {
  const struct {
    const char* count;
    int32_t rocks;
  } cases[] = {{"2000000000", CHStarField::kMaxPieces}, {"2001", CHStarField::kMaxPieces}, {"-7", 0}, {"150", 150}};
  for (const auto& c : cases) {
    testutil::WriteFile("Halvo/skybox/skybox1.txt",
                        std::string("scale 1\nsky none.adf\nsun none.adf\nsun_position 0 100 0\nsun_size 5\n"
                                    "sun_colour 255 255 255\nambient 10 10 10\nrock_count ") +
                            c.count + "\nrock_speed 9\ndrifter_speed 1\ncloud_speed 1\ntumbling 0\n");
    CHSkyBox sky(0);
    ASSERT_EQ(sky.Init(), S_OK);
    ASSERT_EQ(sky.m_DebrisCount, c.rocks) << c.count;
    // The ship hands the sky's count to its field.
    CHStarField field("stone.adf", 0.1f, 0.3f);
    field.m_Count = sky.m_DebrisCount;
    ASSERT_EQ(field.Init(), S_OK);
    EXPECT_EQ(field.Pieces().size(), static_cast<size_t>(c.rocks)) << c.count;
  }
  EXPECT_TRUE(m_Log.Contains("asks for 2000000000 rocks"));

  // A field given a larger count by its owner places no more either.
  CHStarField field("stone.adf", 0.1f, 0.3f);
  field.m_Count = CHStarField::kMaxPieces + 1;
  ASSERT_EQ(field.Init(), S_OK);
  EXPECT_EQ(field.Pieces().size(), static_cast<size_t>(CHStarField::kMaxPieces));
}

}  // namespace
