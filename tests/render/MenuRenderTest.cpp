// Render test of the menu screens on the OpenGL device at 1024 x 768: every
// screen from its real layout, pictures and texts, one button hovered, drawn
// and written to <build>/screenshots/menu_<name>.png for a look by eye. The
// pixels checked: the background picture fills the screen, the panel and
// the hovered button show, and the texts put light ink on the screen.
// Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/interface/HButton.h"
#include "Halvo/render/HGraphics.h"
#include "game/shell/HAuthors.h"
#include "game/shell/HCredits.h"
#include "game/shell/HDifficultyLevel.h"
#include "game/shell/HGameState.h"
#include "game/shell/HLoadGame.h"
#include "game/shell/HLoading.h"
#include "game/shell/HMainMenu.h"
#include "game/shell/HOptions.h"
#include "game/shell/HResults.h"
#include "game/shell/HSaveFiles.h"
#include "platform/HFontService.h"
#include "platform/ft/HFTFontService.h"
#include "support/GLGraphicsSession.h"
#include "support/TestUtil.h"
#include "tools/HInterfaceTextures.h"
#include "tools/HMenuPictures.h"

namespace {

// Shoot checks that the read-back holds exactly kW × kH pixels, and every row index in it is
// multiplied by kW, so these must match the size the session opens at.
constexpr int kW = 1024, kH = 768;

// Writes the generated bytes as the file's contents under the test's data folder.
void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
  testutil::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

class MenuRenderTest : public ::testing::Test {
 protected:
  // Order matters: the data files must exist before LoadStringTable and StartRenderer read them.
  // The level pictures 3, 4 and 7 are written at 512 and 256 pixels, the smaller with a trailing
  // underscore in its name.
  void SetUp() override {
    std::string error;
    if (!testsupport::StartVideo(&error)) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(m_Session.Open("menus", kW, kH, &error)) << error;
    for (const char* file : {"Halvo/effects/interface.fx", "Halvo/effects/simple.fx", "Halvo/interface/fonts.txt",
                             "Halvo/halvo.str"})
      testsupport::CopyShippedFile(file);
    for (const char* layout : {"main.int", "select.int", "load.int", "loading.int", "results.int", "credits.int",
                               "authors.int", "options.int"})
      testsupport::CopyShippedFile(std::string("Halvo/interface/1024x768/") + layout);
    for (const char* t : {"menu_panel.tga", "menu_button.tga", "menu_small.tga", "menu_frame.tga", "menu_frame_lit.tga",
                          "menu_segment.tga", "menu_slot.tga", "menu_bar.tga", "menu_chevron.tga"})
      Put(std::string("Halvo/textures/") + t, MakeMenuTexture(t));
    Put("Halvo/textures/ui_cursor.tga", MakeInterfaceTexture("ui_cursor.tga"));
    for (int level : {3, 4, 7}) {
      Put("Halvo/textures/level" + std::to_string(level) + ".tga", MakeLevelPicture(level, 512));
      Put("Halvo/textures/level" + std::to_string(level) + "_.tga", MakeLevelPicture(level, 256));
    }
    Put("Halvo/textures/help1.png", MakeHelpPage(1));
    // Copied before LoadStringTable overwrites entries, so TearDown can put the whole table back
    // for later tests.
    m_SavedStrings = g_StringTable;
    CHLoader loader;
    ASSERT_EQ(loader.LoadStringTable(), S_OK);
    SetFontService(CreateFreeTypeFontService());
    m_Session.InstallCommands();
    g_RandomPicture = 7;
    g_LevelIndex = 3;
    // m_Graphics is only borrowed from the session; TearDown never deletes it, it just closes the
    // session.
    m_Graphics = m_Session.StartRenderer();
    ASSERT_NE(m_Graphics, nullptr);
  }
  void TearDown() override {
    m_Session.Close();
    g_StringTable = m_SavedStrings;
    SetFontService(nullptr);
  }

  // Shows a screen with one button hovered, draws it, writes the picture and
  // checks the common look.
  void Shoot(CHMenuScreen& screen, const std::string& name, const std::string& hovered,
             const std::function<void()>& fill = nullptr) {
    // Every failure below is tagged with the screen's name. An ASSERT here leaves only Shoot, so
    // the test goes on to the next screen.
    SCOPED_TRACE(name);
    ASSERT_EQ(screen.Init(), S_OK);
    screen.SetVisible(true);
    // Runs after Init, so its element changes override what the layout set.
    if (fill) fill();
    if (!hovered.empty()) {
      auto* button = dynamic_cast<CHButton*>(screen.Element(hovered));
      ASSERT_NE(button, nullptr) << hovered;
      button->OnHover(0, 0);
    }
    // Posted before Update and delivered by m_Commands.Update afterwards, so the screen is built
    // from the hover state set above.
    m_Commands.Post("mouse", "move", "700,600", 0);
    ASSERT_EQ(screen.Update(0.0f), S_OK);
    m_Commands.Update();

    IDirect3DDevice9* d = m_Graphics->m_pDevice;
    ASSERT_EQ(d->BeginScene(), S_OK);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, 0);
    ASSERT_EQ(m_Graphics->BuildInterfaceBatches(), S_OK);
    ASSERT_EQ(m_Graphics->DrawInterface(), S_OK);
    ASSERT_EQ(d->EndScene(), S_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(d->GetRenderTarget(0, &back), S_OK);
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_EQ(d->GetRenderTargetPixels(back, &pixels, &w, &h), S_OK);
    back->Release();
    // Empties the interface queue so the next screen's frame does not also draw this one's
    // entries.
    m_Graphics->ClearInterfaceEntries();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kW) * kH);
    // Written before any pixel check, so a picture exists to inspect even when a check below
    // fails.
    WritePng(name, pixels);
    // Every picture the layout and the screen name was found.
    for (const std::string& line : m_Log.Lines())
      if (line.find("not found") != std::string::npos && line.find("level.tga") == std::string::npos)
        ADD_FAILURE() << line;

    // The background reaches every corner region (no black border), and
    // there is plenty of bright ink (texts, frames, stars).
    auto lum = [&](int x, int y) {
      // Sum of the three channels, 0 to 765; alpha is ignored.
      const uint32_t p = pixels[static_cast<size_t>(y) * kW + x];
      return static_cast<int>((p >> 16) & 255) + static_cast<int>((p >> 8) & 255) + static_cast<int>(p & 255);
    };
    // Each corner is a 64 × 64 block of 4096 pixels, and at least 101 of them must rise above 12.
    for (auto [x0, y0] : {std::pair{0, 0}, std::pair{kW - 64, 0}, std::pair{0, kH - 64}, std::pair{kW - 64, kH - 64}}) {
      int lit = 0;
      for (int y = y0; y < y0 + 64; ++y)
        for (int x = x0; x < x0 + 64; ++x) lit += lum(x, y) > 12;
      EXPECT_GT(lit, 100) << "corner " << x0 << "," << y0 << " is black";
    }
    int bright = 0;
    // Samples every second pixel in both directions, 512 × 384 = 196608 samples. Above 600 means
    // the channels average more than 200.
    for (int y = 0; y < kH; y += 2)
      for (int x = 0; x < kW; x += 2) bright += lum(x, y) > 600;
    EXPECT_GT(bright, 400);
    // The hovered button shows its lit picture: cyan in its middle.
    if (!hovered.empty()) {
      CHWindow* b = screen.Element(hovered);
      // Samples 6 pixels below the button's top, a quarter of its width in. Blue must exceed 120
      // and beat red by over 40, e.g. 0x3C90D8 passes with 216 against 60.
      const uint32_t p = pixels[static_cast<size_t>(b->m_Y + 6) * kW + static_cast<int>(b->m_X + b->m_Width * 0.25f)];
      EXPECT_GT(static_cast<int>(p & 255), 120) << std::hex << p;
      EXPECT_GT(static_cast<int>(p & 255), static_cast<int>((p >> 16) & 255) + 40) << std::hex << p;
    }
  }

  // Drops alpha and packs the pixels as 8-bit RGB rows for libpng's simplified writer. A stride of
  // 0 lets libpng derive the row length from the width and format.
  static void WritePng(const std::string& name, const std::vector<uint32_t>& argb) {
    std::filesystem::create_directories(HALVO_BUILD_DIR "/screenshots");
    std::vector<uint8_t> rgb;
    rgb.reserve(argb.size() * 3);
    for (uint32_t p : argb) {
      rgb.push_back(static_cast<uint8_t>(p >> 16));
      rgb.push_back(static_cast<uint8_t>(p >> 8));
      rgb.push_back(static_cast<uint8_t>(p));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kW;
    image.height = kH;
    image.format = PNG_FORMAT_RGB;
    const std::string path = std::string(HALVO_BUILD_DIR "/screenshots/menu_") + name + ".png";
    // png_image_write_to_file returns nonzero on success.
    EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr), 0) << path;
  }

  testsupport::GLGraphicsSession m_Session;
  testutil::LogCapture m_Log;
  CHGraphics* m_Graphics = nullptr;
  // Bound during construction, so it relies on m_Session being declared above it.
  CHCommandManager& m_Commands = m_Session.Commands();
  std::unordered_map<std::string, std::string> m_SavedStrings;
};

// Each screen lives in its own block and is destroyed before the next one is shown.
TEST_F(MenuRenderTest, EveryMenuScreenLooksFinishedAt1024x768) {
  { CHMainMenu s; Shoot(s, "main", "load_game"); }
  { CHDifficultyLevel s; Shoot(s, "select", "experienced"); }
  {
    // The screen offers level 4 from its save file, with a campaign player's gear.
    const int32_t record[HSAVE_INTEGERS] = {0, 2, 0, 0, 1, 1, 2, 1, 1, 0, 24, 12};
    // One integer longer than the record. WeaponStateFromSaveRecord fills it before the save file
    // is written.
    int32_t state[HSAVE_INTEGERS + 1] = {};
    WeaponStateFromSaveRecord(record, state);
    ASSERT_EQ(WriteSaveFile(4, state), S_OK);
    CHLoadGame s;
    Shoot(s, "load", "next", [&] { s.SetElementVisible("red_active", true); });
  }
  {
    CHResults s;
    // Exactly 18 values are copied into g_LevelStats before the results screen initialises.
    const int32_t stats[18] = {240, 150, 60, 41, 0, 0, 12, 5, 30, 22, 0, 0, 40, 31, 56, 2, 4, 18400};
    std::copy(stats, stats + 18, g_LevelStats);
    Shoot(s, "results", "continue");
  }
  {
    CHCredits s;
    // The record is added after Init, so it is not replaced by the screen's own setup.
    Shoot(s, "credits", "menu", [&] { s.AddRecord("", 47000); });
  }
  { CHAuthors s; Shoot(s, "authors", "next"); }
  { CHOptions s; Shoot(s, "options", "max_music"); }
  {
    CHLoading s;
    // With no hovered button, Shoot skips both the button lookup and the cyan check.
    Shoot(s, "loading", "", [&] {
      // As the interface manager fills it for level 4, once the level is built.
      s.SetElementTexture("menu", "level4.tga");
      s.SetElementText("name", g_StringTable["lvl4"]);
      for (const char* e : {"press", "lb1", "lb2"}) s.SetElementVisible(e, true);
      for (const char* e : {"loading", "continue", "exit", "table2"}) s.SetElementVisible(e, false);
      // Set directly after the element changes, the same as the other steps in this lambda.
      s.m_Prepared = 1;
    });
  }
}

}  // namespace
