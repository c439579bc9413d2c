// Trail ribbons and volume clouds drawn on the OpenGL device as the renderer
// draws them: their own world-space vertices with an identity world matrix,
// textured from the generated textures, added onto a black screen. Each
// picture is compared with stored measures of it (lit area and its centre)
// with a tolerance. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/HCloudBuilder.h"
#include "tools/HEffectTextures.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HImage.h"
#include "platform/HRandom.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/scene/HTail.h"
#include "Halvo/scene/HVolumeCloud.h"
#include "support/TestUtil.h"
#include "support/WorldSpaceRenderFixture.h"

namespace {

using worldspace::kFrame;
using worldspace::Measure;

class TrailCloudRenderTest : public worldspace::WorldSpaceRenderTest {};

TEST_F(TrailCloudRenderTest, TrailRibbonBehindAMovingEmitter) {
  g_Settings.Tails = true;
  IDirect3DTexture9* band = Texture(MakeBeamBand());
  // The emitter crosses the view from left to right at 12 units per second.
  CHTail tail(100.0f, 0.1f, 0.8f, 10);
  tail.Reset();
  for (int i = 0; i <= 30; ++i) {
    tail.SetPosition(D3DXVECTOR3(0.0f, -6.0f + 0.4f * static_cast<float>(i), 1.0f));
    tail.Update(kFrame);
  }
  ASSERT_GE(tail.GetPointCount(), 2);
  const Measure m = Draw(tail, band);
  // The ribbon trails left of the emitter's end (+y is the camera's right),
  // a little above the middle of the picture.
  ExpectNear(m, 480, 86.5f, 56.5f);
}

TEST_F(TrailCloudRenderTest, CloudLayerFacesTheCameraAndTakesTheSunLight) {
  testutil::TempDir dir;
  IDirect3DTexture9* atlas = Texture(MakeCloudAtlas());
  const std::vector<D3DXVECTOR3> anchors = {D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  const std::vector<HCloudPuffSource> puffs = {
      {D3DXVECTOR3(0.0f, -4.0f, -2.0f), 0, 0, 0.0f, 0, 3.0f, 2.0f},
      {D3DXVECTOR3(0.0f, 0.0f, -1.0f), 1, 2, 0.5f, 0, 3.5f, 2.5f},
      {D3DXVECTOR3(0.0f, 4.0f, -2.0f), 3, 3, 1.0f, 0, 3.0f, 2.0f},
  };
  std::string text, error;
  ASSERT_TRUE(BuildCloudFile(anchors, puffs, &text, &error)) << error;
  testutil::WriteFile("Halvo/Clouds/layer.txt", text);
  g_SunLight[0] = D3DXVECTOR3(255.0f, 255.0f, 255.0f);
  g_SunLight[1] = D3DXVECTOR3(255.0f, 255.0f, 255.0f);
  CHVolumeCloud cloud;
  cloud.BuildVolumeClouds("layer.txt", 1.0f, 0.0f);
  ASSERT_EQ(cloud.GetPuffs().size(), 3u);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  cloud.SetParentMatrix(&identity);
  cloud.Update(kFrame);
  const Measure m = Draw(cloud, atlas);
  for (auto& v : g_SunLight) v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  // Three puffs across the middle, below it (z -1 .. -2).
  ExpectNear(m, 1050, 61.7f, 78.0f);
}

}  // namespace
