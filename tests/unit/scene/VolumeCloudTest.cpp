/*
 * Tests the volume cloud reader and quad builder. Each case writes a cloud layer text file and
 * loads it with BuildVolumeClouds, then calls Update to build one camera-facing quad per puff,
 * with four vertices and six indices each. The checks cover the puffs, vertices, indices and
 * colours. The fixture fixes the global sun light and the graphics camera that placement and
 * colour depend on, and restores the camera afterwards. Later tests read back layers made by the
 * cloud builder tool and parse the shipped effect file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/HCloudBuilder.h"
#include "platform/HEffectFormat.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HVolumeCloud.h"
#include "support/TestUtil.h"

namespace {

using testutil::LogCapture;
using testutil::TempDir;
using testutil::WriteFile;

// Eight "e 0" lines appended after the puff records of the well-formed layer files.
constexpr const char* kTail = "e 0\ne 0\ne 0\ne 0\ne 0\ne 0\ne 0\ne 0\n";

class VolumeCloudTest : public ::testing::Test {
 protected:
  // Each test starts from zero sun light and a camera at the origin looking along the world axes.
  // The previous camera is saved first and put back in TearDown.
  void SetUp() override {
    for (auto& v : g_SunLight) v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // A camera at the origin whose axes are the world axes.
    if (g_Graphics) {
      m_SavedView = g_Graphics->m_InverseView;
      m_SavedEye = g_Graphics->m_CameraEye;
      D3DXMatrixIdentity(&g_Graphics->m_InverseView);
      g_Graphics->m_CameraEye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
  }
  void TearDown() override {
    for (auto& v : g_SunLight) v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (g_Graphics) {
      g_Graphics->m_InverseView = m_SavedView;
      g_Graphics->m_CameraEye = m_SavedEye;
    }
  }
  D3DXMATRIX m_SavedView{};
  D3DXVECTOR3 m_SavedEye{0.0f, 0.0f, 0.0f};
  TempDir m_Dir;
};

TEST_F(VolumeCloudTest, ReadsPuffsAndBuildsCameraFacingQuads) {
  // One anchor at the origin and two puffs on the z axis. Each puff gives a position, an atlas
  // cell (c), an anchor index (k) and half sizes (s).
  WriteFile("Halvo/Clouds/layer.txt",
            std::string("anchors 1\n"
                        "a 0 0 0\n"
                        "puffs 2\n"
                        "p 0 0 20\nc 3 3\nr 0\nk 0\ns 2 1\n"
                        "p 0 0 -20\nc 1 2\nr 0\nk 0\ns 1 1\n") +
                kTail);
  CHVolumeCloud cloud;
  cloud.BuildVolumeClouds("layer.txt", 2.0f, 0.0f);
  ASSERT_EQ(cloud.GetPuffs().size(), 2u);
  // This is the unit vector from anchor 0 towards the puff: (0, 0, 20) normalised.
  EXPECT_EQ(cloud.GetPuffs()[0].anchorDirection, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  cloud.Update(0.0f);
  ASSERT_EQ(cloud.GetVertexCount(), 8u);
  ASSERT_EQ(cloud.GetIndexCount(), 12u);
  const Vertex48* v = cloud.GetVertices();
  // Atlas cell (3, 3): 0.75 .. 1.0 both ways.
  EXPECT_FLOAT_EQ(v[0].u, 0.75f);
  EXPECT_FLOAT_EQ(v[0].v, 0.75f);
  EXPECT_FLOAT_EQ(v[2].u, 1.0f);
  EXPECT_FLOAT_EQ(v[2].v, 1.0f);
  // Camera at the origin with the world axes; scale
  // 2 doubles the quad but not the centre.
  EXPECT_FLOAT_EQ(v[0].x, -4.0f);
  EXPECT_FLOAT_EQ(v[0].y, -2.0f);
  EXPECT_FLOAT_EQ(v[0].z, 20.0f);
  const uint16_t* i = cloud.GetIndices();
  // Each quad adds four vertices and the triangles (0, 2, 1) and (0, 3, 2), offset by 4 for each
  // later puff.
  EXPECT_EQ((std::vector<uint16_t>(i, i + 12)), (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6}));
}

TEST_F(VolumeCloudTest, PuffColourFadesWithDistanceAndTakesTheSunLight) {
  CHVolumeCloud cloud;
  g_SunLight[0] = D3DXVECTOR3(200.0f, 100.0f, 0.0f);
  g_SunLight[1] = D3DXVECTOR3(200.0f, 100.0f, 50.0f);
  struct Case {
    float distance;
    uint32_t alpha;
  };
  // The camera eye is at the origin, so each corner's y is its distance. Alpha is 0 at the eye,
  // 255 at 10, 127 at 137.5 and 0 again at 300, while the colour bytes stay (120, 60, 15) at every
  // distance.
  for (const Case c : {Case{0.0f, 0u}, Case{10.0f, 255u}, Case{137.5f, 127u}, Case{300.0f, 0u}}) {
    const D3DXVECTOR3 corner(0.0f, c.distance, 0.0f);
    const uint32_t colour = cloud.PuffColour(&corner);
    EXPECT_EQ(colour >> 24, c.alpha) << c.distance;
    EXPECT_EQ(colour & 0xFFFFFFu, (120u << 16) | (60u << 8) | 15u);
  }
}

TEST_F(VolumeCloudTest, DamagedFilesNeverReadOutsideTheirData) {
  struct Case {
    const char* name;
    std::string text;
    size_t puffs;
    bool logs;
  };
  // Anchor indices 1 and -1 against a single anchor drop both puffs and log the error. Counts
  // larger than the lines present, words in place of numbers and an empty file give no puffs and
  // no log.
  const Case cases[] = {
      {"no puffs", std::string("n 0\np 0\n") + kTail, 0, false},
      {"anchor out of range", "n 1\na 0 0 0\np 2\np 1 0 0\nc 0 0\nr 0\nk 1\ns 1 1\np 2 0 0\nc 0 0\nr 0\nk -1\ns 1 1\n",
       0, true},
      {"huge counts, lines missing", "n 2000000000\na 1 1 1\n", 0, false},
      {"cut inside a puff", "n 1\na 0 0 0\np 5\np 1 2 3\nc 9 -4\n", 1, false},
      {"words for numbers", "n one\np two\n", 0, false},
      {"empty", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("Halvo/Clouds/bad.txt", c.text);
    LogCapture log;
    CHVolumeCloud cloud;
    cloud.BuildVolumeClouds("bad.txt", 1.0f, 0.0f);
    EXPECT_EQ(cloud.GetPuffs().size(), c.puffs);
    EXPECT_EQ(log.Contains("bad anchor index"), c.logs);
    cloud.Update(0.0f);
    // Update must build four vertices for each kept puff, and none when the file gave no puffs.
    EXPECT_EQ(cloud.GetVertexCount(), 4 * c.puffs);
  }
  // The cut puff: missing values read as 0 and its atlas cell is kept on the grid.
  WriteFile("Halvo/Clouds/cut.txt", "n 1\na 0 0 0\np 5\np 1 2 3\nc 9 -4\n");
  CHVolumeCloud cut;
  cut.BuildVolumeClouds("cut.txt", 1.0f, 0.0f);
  ASSERT_EQ(cut.GetPuffs().size(), 1u);
  EXPECT_EQ(cut.GetPuffs()[0].column, 3);
  EXPECT_EQ(cut.GetPuffs()[0].row, 0);
  EXPECT_EQ(cut.GetPuffs()[0].halfWidth, 0.0f);
  // A file that is not there leaves the cloud empty, silently.
  CHVolumeCloud none;
  none.BuildVolumeClouds("absent.txt", 1.0f, 0.0f);
  EXPECT_TRUE(none.GetPuffs().empty());
}

}  // namespace

namespace {

TEST_F(VolumeCloudTest, GeneratedLayerReadsBackPuffForPuff) {
  std::vector<D3DXVECTOR3> anchors;
  std::vector<HCloudPuffSource> puffs;
  // A generated layer is written out by BuildCloudFile and read back. Columns, rows, x positions
  // and half widths must match within 1e-3.
  MakeCloudLayer(7u, 3, 20, &anchors, &puffs);
  std::string text, error;
  ASSERT_TRUE(BuildCloudFile(anchors, puffs, &text, &error)) << error;
  WriteFile("Halvo/Clouds/gen.txt", text);
  CHVolumeCloud cloud;
  cloud.BuildVolumeClouds("gen.txt", 1.0f, 0.0f);
  ASSERT_EQ(cloud.GetPuffs().size(), puffs.size());
  for (size_t i = 0; i < puffs.size(); ++i) {
    EXPECT_EQ(cloud.GetPuffs()[i].column, puffs[i].column);
    EXPECT_EQ(cloud.GetPuffs()[i].row, puffs[i].row);
    EXPECT_NEAR(cloud.GetPuffs()[i].position.x, puffs[i].position.x, 1e-3f);
    EXPECT_NEAR(cloud.GetPuffs()[i].halfWidth, puffs[i].halfWidth, 1e-3f);
  }
  // The writer refuses what the reader would reject.
  puffs[0].anchor = 3;
  EXPECT_FALSE(BuildCloudFile(anchors, puffs, &text, &error));
  // The atlas is 256 × 256 with alpha.
  const std::vector<uint8_t> atlas = MakeCloudAtlas();
  // 18 header bytes plus four bytes per pixel, and byte 16 holds 32, matching those four bytes.
  ASSERT_EQ(atlas.size(), 18u + 256u * 256u * 4u);
  EXPECT_EQ(atlas[16], 32);
}

}  // namespace

namespace {

TEST(VolumeCloudData, ShippedEffectParses) {
  // The shipped volume cloud effect is read from the source tree and must parse, with the parser's
  // error message printed on failure.
  const std::string text = testutil::ReadFile(std::string(HALVO_SOURCE_DIR) + "/data/Halvo/effects/volume_cloud.fx");
  ASSERT_FALSE(text.empty());
  CHEffectSource source;
  std::string error;
  EXPECT_TRUE(HParseEffect(text.data(), text.size(), &source, &error)) << error;
}

}  // namespace
