// The generated intro pictures: the sizes the splash layout expects, the
// formats the texture loader reads, and a logo an author ships kept.
#include <gtest/gtest.h>

#include "tools/HDataBuilder.h"
#include "tools/HIntroPictures.h"

namespace {

int Word(const std::vector<uint8_t>& bytes, size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

TEST(IntroPicturesTest, PicturesHaveTheirSizesAndFormats) {
  for (const char* name : {"publisher.tga", "story.tga", "final.tga"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> tga = MakeIntroPicture(name);
    ASSERT_EQ(tga.size(), 18u + 1024u * 1024u * 3u);
    EXPECT_EQ(Word(tga, 12), 1024);
    EXPECT_EQ(Word(tga, 14), 1024);
    EXPECT_EQ(tga[16], 24);
    // The bottom quarter, which the splash screen does not show, is black.
    EXPECT_EQ(tga.back(), 0);
  }
  std::vector<uint8_t> logo = MakeIntroPicture("logo.jpg");
  ASSERT_GT(logo.size(), 1000u);
  EXPECT_EQ(logo[0], 0xFF);
  EXPECT_EQ(logo[1], 0xD8);
  std::vector<uint8_t> black = MakeIntroPicture("fade_black.tga");
  ASSERT_EQ(black.size(), 18u + 16u * 16u * 4u);
  for (size_t i = 18; i < black.size(); i += 4) EXPECT_EQ(black[i + 3], 255);
  EXPECT_TRUE(MakeIntroPicture("nothing.tga").empty());
  EXPECT_EQ(MakeIntroPicture("final.tga"), MakeIntroPicture("final.tga"));
}

TEST(IntroPicturesTest, AnAuthorsLogoIsKept) {
  CHDataBuild build;
  std::string error;
  ASSERT_TRUE(build.Add("textures/logo.jpg", {1, 2, 3}, "source", &error));
  ASSERT_TRUE(GenerateIntroPictures(build, &error)) << error;
  EXPECT_EQ(build.Entries().at("textures/logo.jpg").bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(build.Entries().count("textures/story.tga"), 1u);
}

}  // namespace
