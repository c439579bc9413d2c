// The generated effect textures decode as the engine reads them, with alpha,
// and their shapes suit their use: atlas cells that do not bleed into each
// other and fade over the frames, a glow and a beam that fade out to their edges.
#include <gtest/gtest.h>

#include <string>

#include "tools/HEffectTextures.h"
#include "platform/HImage.h"

namespace {

CHImage Decode(const std::vector<uint8_t>& bytes) {
  CHImage image;
  std::string error;
  EXPECT_TRUE(HDecodeImage(bytes.data(), bytes.size(), &image, &error)) << error;
  EXPECT_TRUE(image.hasAlpha);
  return image;
}

uint32_t Alpha(const CHImage& image, unsigned x, unsigned y) { return image.pixels[y * image.width + x] >> 24; }

TEST(EffectTexturesTest, AtlasCellsAreSeparateAndFadeOverTheFrames) {
  const CHImage atlas = Decode(MakeParticleAtlas());
  ASSERT_EQ(atlas.width, 256u);
  ASSERT_EQ(atlas.height, 256u);
  for (unsigned row = 0; row < 4; ++row) {
    uint32_t previous = 256;
    for (unsigned column = 0; column < 4; ++column) {
      const unsigned x0 = column * 64, y0 = row * 64;
      // Nothing on a cell's border, so filtering never picks up a neighbour.
      EXPECT_EQ(Alpha(atlas, x0, y0), 0u);
      EXPECT_EQ(Alpha(atlas, x0 + 63, y0 + 32), 0u);
      const uint32_t centre = Alpha(atlas, x0 + 32, y0 + 32);
      EXPECT_GT(centre, 100u);
      EXPECT_LT(centre, previous) << row << "," << column;
      previous = centre;
    }
  }
}

TEST(EffectTexturesTest, GlowAndBeamFadeToTheirEdges) {
  const CHImage glow = Decode(MakeGlowSprite());
  ASSERT_EQ(glow.width, 128u);
  ASSERT_EQ(glow.height, 128u);
  EXPECT_GT(Alpha(glow, 64, 64), 240u);
  EXPECT_EQ(Alpha(glow, 0, 0), 0u);
  EXPECT_EQ(Alpha(glow, 0, 64), 0u);

  const CHImage beam = Decode(MakeBeamBand());
  ASSERT_EQ(beam.width, 64u);
  ASSERT_EQ(beam.height, 16u);
  for (unsigned y = 0; y < beam.height; ++y) {
    EXPECT_EQ(Alpha(beam, 0, y), 0u);
    EXPECT_EQ(Alpha(beam, 63, y), 0u);
    EXPECT_EQ(beam.pixels[y * 64 + 32], beam.pixels[32]);  // the same all along the beam
  }
  EXPECT_EQ(Alpha(beam, 32, 0), 255u);
}

}  // namespace
