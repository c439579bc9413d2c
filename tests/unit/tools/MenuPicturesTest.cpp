// The generated menu pictures: every file decodes at the size its layouts
// expect, the twenty level scenes differ, the help pages carry text, and the
// buttons' three pictures differ.
#include <gtest/gtest.h>

#include <set>

#include "platform/HImage.h"
#include "tools/HMenuPictures.h"

namespace {

CHImage Decode(const std::vector<uint8_t>& bytes) {
  CHImage image;
  std::string error;
  EXPECT_TRUE(HDecodeImage(bytes.data(), bytes.size(), &image, &error)) << error;
  return image;
}

TEST(MenuPicturesTest, LevelScenesAreDistinctSquaresWithTheirThumbnails) {
  std::set<std::vector<uint8_t>> scenes;
  for (int level = 1; level <= 20; ++level) {
    const std::vector<uint8_t> big = MakeLevelPicture(level, 512);
    CHImage image = Decode(big);
    EXPECT_EQ(image.width, 512u);
    EXPECT_EQ(image.height, 512u);
    // Not a black picture: the visible band holds light.
    uint64_t light = 0;
    for (unsigned i = 0; i < 512u * 384u; ++i) light += (image.pixels[i] >> 8) & 0xFF;
    EXPECT_GT(light / (512u * 384u), 8u) << level;
    scenes.insert(big);
  }
  EXPECT_EQ(scenes.size(), 20u);
  EXPECT_EQ(Decode(MakeLevelPicture(1, 256)).width, 256u);
  EXPECT_EQ(MakeLevelPicture(5, 256), MakeLevelPicture(5, 256));  // deterministic
}

TEST(MenuPicturesTest, HelpPagesAreOpaquePagesWithTextAndNothingOutsideOneToNine) {
  for (int page = 1; page <= 9; ++page) {
    CHImage image = Decode(MakeHelpPage(page));
    ASSERT_EQ(image.width, 512u);
    ASSERT_EQ(image.height, 512u);
    EXPECT_EQ(image.pixels[0] >> 24, 255u);
    // Light ink in the text area below the picture strip.
    int ink = 0;
    for (unsigned y = 180; y < 380; ++y)
      for (unsigned x = 0; x < 512; ++x) ink += ((image.pixels[y * 512 + x] >> 8) & 0xFF) > 180;
    EXPECT_GT(ink, 1500) << page;
  }
  EXPECT_TRUE(MakeHelpPage(0).empty());
  EXPECT_TRUE(MakeHelpPage(10).empty());
}

TEST(MenuPicturesTest, ButtonStatesDifferAndEveryInterfacePictureDecodes) {
  CHImage buttons = Decode(MakeMenuTexture("menu_button.tga"));
  ASSERT_EQ(buttons.width, 256u);
  const uint32_t normal = buttons.pixels[20 * 256 + 128], lit = buttons.pixels[68 * 256 + 128],
                 pressed = buttons.pixels[116 * 256 + 128];
  EXPECT_NE(normal, lit);
  EXPECT_NE(normal, pressed);
  EXPECT_GT(lit & 0xFF, normal & 0xFF);  // lit is brighter blue
  for (const char* name : {"menu_panel.tga", "menu_small.tga", "menu_frame.tga", "menu_frame_lit.tga",
                           "menu_segment.tga", "menu_slot.tga", "menu_bar.tga", "menu_chevron.tga"})
    EXPECT_TRUE(Decode(MakeMenuTexture(name)).width > 0) << name;
  EXPECT_TRUE(MakeMenuTexture("other.tga").empty());
}

}  // namespace
