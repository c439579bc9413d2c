// The target markers of the heads-up display (a fighter, a destroyer's target
// engine, a bonus carrier) for a box that reaches the camera's own plane.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/scene/HSceneObject.h"
#include "game/enemies/HDestroyer.h"
#include "game/mission/HBonuses.h"
#include "unit/game/enemies/FighterTestSupport.h"

namespace {

// A whole number within the range any reader of the display's numbers takes.
bool SaneWhole(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && stop == end && *value >= -1000000 && *value <= 1000000;
}

using TargetMarkerTest = enemytest::FighterFixture;

// A box whose nearest corner lies on the camera's plane projects that corner
// to w = 0, where x / w is infinite or no number at all; the marker each feed
// posts around such a box is still made of finite points and whole pixels,
// and is a rectangle.
TEST_F(TargetMarkerTest, ABoxReachingTheCameraPlaneIsMarkedWithSaneWholeNumbers) {
  // One frame of a feed, standing still: the box its marker is drawn around.
  using Frame = std::function<const CHTransform&()>;
  const struct {
    const char* name;
    std::function<Frame()> release;
  } feeds[] = {
      {"fighter",
       [this] {
         std::shared_ptr<CHFighter> fighter = Launch(0, D3DXVECTOR3(-100.0f, 0.0f, 0.0f), 0.0f);
         fighter->m_Armed = 0;
         return Frame([fighter]() -> const CHTransform& {
           EXPECT_EQ(fighter->Update(0.0f), S_OK);
           return fighter->m_Hull->m_Bounds;
         });
       }},
      {"destroyer engine",
       [] {
         // Loaded and released as the mission does, across the view: the
         // engine's point then stays in front of a camera plane through its
         // box's nearest corner.
         auto destroyer = std::make_shared<CHDestroyer>(0);
         EXPECT_EQ(destroyer->Load(), S_OK);
         destroyer->SetVisible(false);
         destroyer->SetEngineSound(0.0f, 0.0f, 0.0f);
         destroyer->SetPosition(D3DXVECTOR3(-100.0f, 0.0f, 0.0f));
         destroyer->SetVisible(true);
         destroyer->SetEngineSound(1.0f, 0.0f, 0.0f);
         destroyer->SetDirection(D3DXVECTOR3(0.0f, 1.0f, 0.0f));
         destroyer->m_Speed = 0.0f;
         // The engine's marker is drawn only near the screen's centre: the
         // engine's point is moved onto the view axis.
         destroyer->UpdateMatrix();
         D3DXMATRIX world;
         D3DXMatrixMultiply(&world, &destroyer->m_Rotation, &destroyer->GetWorldMatrix());
         D3DXVECTOR3 engine;
         D3DXVec3TransformCoord(&engine, &destroyer->m_Engines[0].position, &world);
         destroyer->SetPosition(destroyer->GetPosition() - D3DXVECTOR3(0.0f, engine.y, engine.z));
         return Frame([destroyer]() -> const CHTransform& {
           EXPECT_EQ(destroyer->Update(0.0f), S_OK);
           return destroyer->m_Engines[0].box;
         });
       }},
      {"bonus carrier",
       [this] {
         auto bonuses = std::make_shared<CHBonuses>();
         EXPECT_EQ(bonuses->Load(), S_OK);
         bonuses->SetChance(1.0f);
         bonuses->AddTableEntry(HBONUS_LASER2, 1.0f, 5);
         m_Commands.Post("bonus", "new", "-40,0,0", 0);
         return Frame([bonuses]() -> const CHTransform& {
           EXPECT_EQ(bonuses->Update(0.0f), S_OK);
           return bonuses->m_Carriers.at(0).carrier->GetBounds();
         });
       }},
  };
  for (const auto& feed : feeds) {
    SCOPED_TRACE(feed.name);
    LookFrom(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(-100.0f, 0.0f, 0.0f));
    const Frame frame = feed.release();
    const D3DXVECTOR4* corners = frame().GetCorners();
    int nearest = 0;
    for (int i = 1; i < 8; ++i)
      if (corners[i].x > corners[nearest].x) nearest = i;
    Settle();

    // The eye moves down the view axis onto the nearest corner's plane: the
    // view keeps entries of 0, 1 and -1 only, besides the eye's own place, so
    // the corner's w comes out exactly 0.
    const float plane = corners[nearest].x;
    LookFrom(D3DXVECTOR3(plane, 0.0f, 0.0f), D3DXVECTOR3(plane - 100.0f, 0.0f, 0.0f));
    const D3DXVECTOR4& corner = frame().GetCorners()[nearest];
    const D3DXVECTOR3 point(corner.x, corner.y, corner.z);
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &point, g_Graphics->GetViewProjection());
    ASSERT_EQ(clip.w, 0.0f);
    D3DXVECTOR3 unguarded;
    g_Graphics->ProjectToScreen(&unguarded, &point);
    ASSERT_FALSE(std::isfinite(unguarded.x) && std::isfinite(unguarded.y)) << "the renderer's own projection";

    // Lead and centre, then the label and the seven whole numbers: life,
    // shield, kind and the marker's left, top, right and bottom.
    const auto markers = Mail("game_interface", "target_fighter3");
    ASSERT_EQ(markers.size(), 1u);
    std::vector<std::string> fields;
    SplitString(markers[0].argument, fields);
    ASSERT_GE(fields.size(), 11u) << markers[0].argument;
    for (size_t i = 0; i < 4; ++i)
      EXPECT_TRUE(std::isfinite(std::strtof(fields[i].c_str(), nullptr))) << markers[0].argument;
    int whole[7] = {};
    for (size_t i = 0; i < 7; ++i)
      EXPECT_TRUE(SaneWhole(fields[fields.size() - 7 + i], &whole[i])) << markers[0].argument;
    EXPECT_LE(whole[3], whole[5]) << "left, right: " << markers[0].argument;
    EXPECT_LE(whole[4], whole[6]) << "top, bottom: " << markers[0].argument;
    Settle();
  }
}

}  // namespace
