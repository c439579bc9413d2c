// The twenty skies of the default data set, loaded from a copy of the data
// folder the build made: every object they name loads, the clouds have puffs,
// and everything lies where the player's ship can see it and the renderer
// draws it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HVolumeCloud.h"
#include "game/sky/HSkyBox.h"
#include "support/NullGraphicsFixture.h"

namespace {

namespace fs = std::filesystem;

class ShippedSkiesTest : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    fs::create_directories("Halvo");
    fs::copy_file(HALVO_BUILD_DIR "/run/Halvo/halvo.dat", "Halvo/halvo.dat");
    ASSERT_EQ(CHArchive::Init(), S_OK);
  }
  void TearDown() override {
    CHArchive::Reset();
    for (auto& v : g_SunLight) v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    Fixture::TearDown();
  }
};

TEST_F(ShippedSkiesTest, EveryLevelHasAWholeSkyInView) {
  std::set<std::string> looks;
  for (int level = 1; level <= 20; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const size_t logBefore = m_Log.Lines().size();
    CHSkyBox sky(level - 1);
    ASSERT_EQ(sky.Init(), S_OK);
    for (size_t i = logBefore; i < m_Log.Lines().size(); ++i) ADD_FAILURE() << m_Log.Lines()[i];
    ASSERT_NE(sky.m_SkyModel, nullptr);
    ASSERT_NE(sky.m_Sun.m_Object, nullptr);
    EXPECT_GT(sky.m_DebrisCount, 0);
    EXPECT_GT(sky.m_DebrisSpeed, 0.0f);
    EXPECT_GT(sky.m_DrifterSpeed, 0.0f);
    EXPECT_FALSE(sky.m_Backdrops.empty());
    EXPECT_FALSE(sky.m_Scenery.empty()) << "a planet or two";
    EXPECT_FALSE(sky.m_Drifters.empty());
    for (const auto* list : {&sky.m_Backdrops, &sky.m_Scenery, &sky.m_Clouds, &sky.m_Drifters})
      for (const CHSkyLayer& layer : *list) EXPECT_NE(layer.m_Object, nullptr) << layer.m_Name;
    for (const CHSkyLayer& cloud : sky.m_Clouds) {
      ASSERT_NE(cloud.m_Object, nullptr);
      ASSERT_FALSE(cloud.m_Object->GetParts().empty());
      auto* volume = dynamic_cast<CHVolumeCloud*>(cloud.m_Object->GetParts()[0].second);
      ASSERT_NE(volume, nullptr);
      EXPECT_GT(volume->GetPuffs().size(), 20u) << cloud.m_Name;
    }
    // The sun stands where the view can turn to it (pitch -10 to +45 degrees,
    // with a field of view of 78 degrees) and inside the background's far plane.
    const D3DXVECTOR3& sun = sky.m_Sun.m_Position;
    const float elevation = std::asin(sun.z / D3DXVec3Length(&sun)) * 57.29578f;
    EXPECT_GT(elevation, 0.0f);
    EXPECT_LT(elevation, 50.0f);
    // Backdrops are squares facing the centre whose pictures fade out inside
    // the disc of the size; scenery are spheres of the size.
    for (const CHSkyLayer& layer : sky.m_Backdrops) {
      const float d = D3DXVec3Length(&layer.m_Position);
      EXPECT_LT(std::sqrt(d * d + layer.m_Size * layer.m_Size), 1190.0f) << layer.m_Name;
      EXPECT_GT(d, 10.0f) << layer.m_Name;
    }
    for (const CHSkyLayer& layer : sky.m_Scenery) {
      const float d = D3DXVec3Length(&layer.m_Position);
      EXPECT_LT(d + layer.m_Size, 1190.0f) << layer.m_Name;
      EXPECT_GT(d - layer.m_Size, 10.0f) << layer.m_Name;
    }
    EXPECT_LT(std::sqrt(D3DXVec3LengthSq(&sun) + sky.m_Sun.m_Size * sky.m_Sun.m_Size), 1190.0f);
    looks.insert(sky.m_SkyModelName + sky.m_Sun.m_Name + sky.m_Backdrops[0].m_Name + sky.m_Scenery[0].m_Name);
  }
  EXPECT_EQ(looks.size(), 20u) << "each level with a sky of its own";
}

}  // namespace
