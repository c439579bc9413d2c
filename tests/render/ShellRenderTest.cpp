// The game itself on OpenGL with the shipped data set: the program opens
// covered by the fade, reveals the logo, and types the story over its
// picture. Each checked frame is also written as a PNG next to the build
// (shell-*.png) for a look. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HGlobals.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/render/HGraphics.h"
#include "game/shell/HFactories.h"
#include "game/shell/HFade.h"
#include "game/shell/HGame.h"
#include "game/shell/HGameInterface.h"
#include "game/shell/HSplash.h"
#include "platform/HClock.h"
#include "platform/HFontService.h"
#include "platform/ft/HFTFontService.h"
#include "platform/gl/HGLDevice.h"
#include "platform/sdl/HSdlWindowSystem.h"
#include "support/DataFiles.h"
#include "support/GamePartsScope.h"
#include "support/TestUtil.h"

namespace {

constexpr int kW = 1024;
constexpr int kH = 768;

void WritePng(const std::string& path, const std::vector<uint32_t>& pixels) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(kW * 3);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * kW + x];
      row[x * 3] = static_cast<png_byte>(p >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Mean brightness (0..255) of a rectangle.
float Brightness(const std::vector<uint32_t>& pixels, int x0, int y0, int x1, int y1) {
  double sum = 0.0;
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * kW + x];
      sum += (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3.0;
      ++count;
    }
  return count ? static_cast<float>(sum / count) : 0.0f;
}

class ShellRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    ASSERT_TRUE(testsupport::LinkBuiltData({"halvo.dat", "textures"}));
    testutil::WriteFile("Halvo.cfg", "ScreenWidth 1024\nScreenHeight 768\n");
    SetWindowSystem(&m_Windows);
    SetClock(&m_Clock);
    HGLOptions options;
    options.pacing = false;
    HInstallGLGraphics(options);
    if (auto fonts = CreateFreeTypeFontService()) SetFontService(std::move(fonts));
    CreateEngineGlobals();
    CHArchive::Reset();
    CHArchive::Init();
    CHLoader().LoadStringTable();
    m_Parts = std::make_unique<testsupport::GamePartsScope>();
    RegisterGameParts();
    m_Ready = true;
  }
  void TearDown() override {
    if (!m_Ready) return;
    m_Game.reset();
    DestroyEngineGlobals();
    m_Parts.reset();
    CHArchive::Reset();
    SetGraphicsBackend(nullptr);
    SetFontService(nullptr);
    SetClock(nullptr);
    SetWindowSystem(nullptr);
    ResetSettings();
  }

  void Step(double dt = 1.0 / 60.0) {
    // Windows of other tests on the shared display may take the focus; the
    // game runs on as if its window were active.
    g_AppActive = 1;
    m_Clock.Advance(dt);
    m_Game->Frame();
  }
  // One frame, then the back buffer before the next frame begins.
  std::vector<uint32_t> Frame(double dt = 1.0 / 60.0) {
    Step(dt);
    IDirect3DSurface9* back = nullptr;
    std::vector<uint32_t> pixels;
    if (g_Graphics->m_pDevice->GetRenderTarget(0, &back) != S_OK) return pixels;
    UINT w = 0, h = 0;
    g_Graphics->m_pDevice->GetRenderTargetPixels(back, &pixels, &w, &h);
    back->Release();
    if (w != static_cast<UINT>(kW) || h != static_cast<UINT>(kH)) pixels.clear();
    return pixels;
  }

  testutil::TempDir m_Dir;
  CHSdlWindowSystem m_Windows;
  CHManualClock m_Clock;
  std::unique_ptr<CHGame> m_Game;
  std::unique_ptr<testsupport::GamePartsScope> m_Parts;
  bool m_Ready = false;
};

TEST_F(ShellRenderTest, TheIntroComesOutOfBlackAndTypesTheStory) {
  m_Game = std::make_unique<CHGame>();
  ASSERT_EQ(m_Game->Init(nullptr, "Torvik Ascent"), S_OK);
  CHGameInterface* manager = m_Game->Interface();

  std::vector<uint32_t> first = Frame();
  ASSERT_EQ(first.size(), static_cast<size_t>(kW) * kH);
  EXPECT_LT(Brightness(first, 0, 0, kW, kH), 2.0f) << "the first frame is covered by the fade";

  // The logo is revealed.
  // Frames may be skipped while another test's window holds the focus on the
  // shared display: wait for states, not for a number of frames.
  for (int i = 0; i < 2000 && (manager->Fade()->m_Visible || manager->IntroTimer() < 0.2f); ++i) Step();
  std::vector<uint32_t> logo = Frame();
  ASSERT_FALSE(logo.empty());
  WritePng(std::string(HALVO_BUILD_DIR) + "/shell-logo.png", logo);
  EXPECT_FALSE(manager->Fade()->m_Visible);
  EXPECT_GT(Brightness(logo, 256, 192, 768, 576), 8.0f) << "the logo shows";

  // On to the story, whose text types over the picture.
  for (int i = 0; i < 4000 && manager->IntroStateValue() != CHGameInterface::kIntroStory; ++i) {
    g_CommandManager->Post("keyboard", "fire", "1", 0);
    Step();
  }
  ASSERT_EQ(manager->IntroStateValue(), CHGameInterface::kIntroStory);
  // The story picture comes when the fade has covered the publisher's.
  for (int i = 0; i < 2000 && manager->Fade()->m_Visible; ++i) Step();
  ASSERT_FALSE(manager->Fade()->m_Visible);
  ASSERT_TRUE(manager->Splash()->IsTyping());
  CHTextBox* text = manager->Splash()->Text();
  ASSERT_NE(text, nullptr);
  for (int i = 0; i < 4000 && text->m_Text.size() < 200; ++i) Step();
  std::vector<uint32_t> story = Frame();
  ASSERT_FALSE(story.empty());
  WritePng(std::string(HALVO_BUILD_DIR) + "/shell-story.png", story);
  // Light letters on the dark middle of the picture.
  int bright = 0;
  for (int y = 220; y < 600; ++y)
    for (int x = 180; x < 840; ++x)
      if (Brightness(story, x, y, x + 1, y + 1) > 180.0f) ++bright;
  EXPECT_GT(bright, 2000) << "the story text is drawn";
}

}  // namespace
