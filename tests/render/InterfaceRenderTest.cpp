// Render test of the interface on the OpenGL device: the test layout
// (data/Halvo/interface/1024x768/test.int) at 1024 × 768 and 800 × 600 with
// its windows at their anchors, its three buttons in their three states and
// its text boxes; and the lens-flare row for a given sun position. Pixels at
// the places the layout puts things are compared with the colours the
// generated pictures give them, with a tolerance. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/interface/HButton.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/files/HFile.h"
#include "platform/HFontService.h"
#include "Halvo/render/HGraphics.h"
#include "tools/HInterfaceTextures.h"
#include "Halvo/interface/HLensFlare.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/interface/HScreen.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/interface/HWindow.h"
#include "support/GLGraphicsSession.h"
#include "support/TestUtil.h"
#include "platform/ft/HFTFontService.h"
#include "platform/gl/HGLDevice.h"

namespace {

struct Rgb {
  int r, g, b;
};

Rgb Split(uint32_t p) {
  return Rgb{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}

bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class InterfaceRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!testsupport::StartVideo(&error)) GTEST_SKIP() << "no display: " << error;
    ResetSettings();
    CHArchive::Reset();
    // The data the layout and the flare need, in this test's own folder.
    for (const char* file : {"Halvo/effects/interface.fx", "Halvo/effects/simple.fx", "Halvo/effects/lensflare.fx",
                             "Halvo/interface/1024x768/test.int", "Halvo/interface/lensflare.int",
                             "Halvo/interface/fonts.txt"})
      testsupport::CopyShippedFile(file);
    for (const char* picture : {"flare_glow.tga", "flare_ring.tga", "flare_hex.tga", "flare_disc.tga", "ui_panel.tga",
                                "ui_button.tga", "ui_cursor.tga"}) {
      std::vector<uint8_t> bytes = MakeInterfaceTexture(picture);
      testutil::WriteFile(std::string("Halvo/textures/") + picture, std::string(bytes.begin(), bytes.end()));
    }
    g_StringTable["test_title"] = "Interface test";
    g_StringTable["test_body"] = "Word-wrapped text in a panel: this line is long enough to break.#Second line.";
    SetFontService(CreateFreeTypeFontService());
    m_SavedGraphics = g_Graphics;
    m_SavedCommands = g_CommandManager;
    g_CommandManager = &m_Commands;
  }
  void TearDown() override {
    m_Screen.reset();
    if (m_Graphics) m_Graphics.reset();
    g_Graphics = m_SavedGraphics;
    g_CommandManager = m_SavedCommands;
    m_Session.Close();
    SetFontService(nullptr);
    g_StringTable.erase("test_title");
    g_StringTable.erase("test_body");
    ResetSettings();
  }

  void Open(int w, int h) {
    std::string error;
    ASSERT_TRUE(m_Session.Open("interface", w, h, &error)) << error;
    m_Graphics = std::make_unique<CHGraphics>();
    g_Graphics = m_Graphics.get();
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
    m_W = w;
    m_H = h;
  }

  // One interface frame of whatever was queued, read back before presenting.
  std::vector<uint32_t> Draw() {
    IDirect3DDevice9* d = m_Graphics->m_pDevice;
    EXPECT_EQ(d->BeginScene(), S_OK);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, 0);
    EXPECT_EQ(m_Graphics->BuildInterfaceBatches(), S_OK);
    EXPECT_EQ(m_Graphics->DrawInterface(), S_OK);
    EXPECT_EQ(d->EndScene(), S_OK);
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(d->GetRenderTarget(0, &back), S_OK);
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_EQ(d->GetRenderTargetPixels(back, &pixels, &w, &h), S_OK);
    back->Release();
    m_Graphics->ClearInterfaceEntries();
    EXPECT_EQ(pixels.size(), static_cast<size_t>(m_W) * m_H);
    return pixels;
  }
  Rgb At(const std::vector<uint32_t>& pixels, int x, int y) const {
    return Split(pixels[static_cast<size_t>(y) * m_W + x]);
  }
  CHWindow* Control(const std::string& name) const {
    for (CHWindow* w : m_Screen->m_Controls)
      if (w->GetWindowName() == name) return w;
    return nullptr;
  }

  void LayoutAtItsAnchors(int w, int h) {
    Open(w, h);
    CHLoader loader;
    m_Screen.reset(loader.LoadInterface("test.int"));
    ASSERT_EQ(m_Screen->m_Controls.size(), 13u);
    ASSERT_EQ(m_Screen->m_Cursors.size(), 1u);
    // The backdrop stays out of the picture, so the panels meet black.
    Control("back")->m_Visible = 0;
    // The buttons in their three states.
    auto* second = dynamic_cast<CHButton*>(Control("second"));
    auto* third = dynamic_cast<CHButton*>(Control("third"));
    ASSERT_TRUE(second && third);
    second->OnHover(0, 0);
    third->OnHover(0, 0);
    third->OnPress(0);
    ASSERT_EQ(m_Screen->Update(0.0f), S_OK);
    std::vector<uint32_t> pixels = Draw();

    // Each anchored panel: its two-pixel frame (light blue) on the left and
    // right edges and its dark interior, where the anchor puts it.
    const Rgb frame{140, 191, 255};
    const float dx = w - 1024.0f, cx = (w - 1024.0f) * 0.5f, dy = h - 768.0f;
    struct Panel {
      const char* name;
      float x, y;
    } panels[] = {{"panel_lu", 16, 16},       {"panel_ru", 912 + dx, 16},  {"panel_ld", 16, 688 + dy},
                  {"panel_rd", 912 + dx, 688 + dy}, {"panel_cu", 464 + cx, 16}, {"panel_cd", 464 + cx, 688 + dy}};
    for (const Panel& p : panels) {
      SCOPED_TRACE(p.name);
      const int x = static_cast<int>(p.x), y = static_cast<int>(p.y) + 12;
      EXPECT_TRUE(Near(At(pixels, x, y), frame, 24));
      EXPECT_TRUE(Near(At(pixels, x + 95, y), frame, 24));
      Rgb inside = At(pixels, x + 48, y);
      EXPECT_LT(inside.r, 60);
      EXPECT_GT(inside.b, inside.r);
      EXPECT_TRUE(Near(At(pixels, x - 3, y), Rgb{0, 0, 0}, 8)) << "something left of the panel";
    }

    // The buttons' middles: normal blue-grey, lit cyan, pressed dark.
    const int bx = static_cast<int>(384 + cx) + 128;
    const int by = static_cast<int>(384 + dy * 0.5f);
    Rgb normal = At(pixels, bx, by - 24 + 20), lit = At(pixels, bx, by + 36 + 20), pressed = At(pixels, bx, by + 96 + 20);
    EXPECT_TRUE(Near(normal, Rgb{55, 73, 106}, 30)) << normal.r << "," << normal.g << "," << normal.b;
    EXPECT_TRUE(Near(lit, Rgb{67, 156, 194}, 30)) << lit.r << "," << lit.g << "," << lit.b;
    EXPECT_TRUE(Near(pressed, Rgb{23, 36, 56}, 30)) << pressed.r << "," << pressed.g << "," << pressed.b;

    // The title and the wrapped body text draw light ink inside the middle panel.
    const int tx = static_cast<int>(312 + cx), ty = static_cast<int>(120 + dy * 0.5f);
    int ink = 0, rows = 0;
    for (int y = ty + 50; y < ty + 190; ++y) {
      bool row = false;
      for (int x = tx + 18; x < tx + 382; ++x) {
        Rgb c = At(pixels, x, y);
        if (c.r > 180 && c.g > 180) {
          ++ink;
          row = true;
        }
      }
      rows += row;
    }
    auto* body = dynamic_cast<CHTextBox*>(Control("body"));
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->GetCurrentFont(), nullptr) << "the font list gave no \"normal\" font";
    EXPECT_GT(ink, 200);
    EXPECT_GT(rows, 20) << "the body text was not wrapped onto several lines";
  }

  std::unique_ptr<CHGraphics> m_Graphics;
  std::unique_ptr<CHScreen> m_Screen;
  testsupport::GLGraphicsSession m_Session;
  CHGraphics* m_SavedGraphics = nullptr;
  CHCommandManager* m_SavedCommands = nullptr;
  CHCommandManager m_Commands;
  int m_W = 0, m_H = 0;
};

TEST_F(InterfaceRenderTest, TestLayoutAt1024x768) { LayoutAtItsAnchors(1024, 768); }

TEST_F(InterfaceRenderTest, TestLayoutAt800x600) { LayoutAtItsAnchors(800, 600); }

TEST_F(InterfaceRenderTest, LensFlareRowForASunPosition) {
  Open(640, 480);
  auto flare = std::make_unique<CHLensFlare>();
  ASSERT_EQ(flare->Init(), S_OK);
  ASSERT_EQ(flare->m_Controls.size(), 7u);
  g_FrameDelta = 1.0f;  // the flash of the first sight is over in one frame
  m_Commands.Post("lensflare", "position", "160,120", 0);
  flare->Update(0.016f);
  flare->Update(0.016f);
  g_FrameDelta = 0.0f;
  std::vector<uint32_t> pixels = Draw();
  m_Commands.Update();
  // The glow sits on the sun; elements follow the line through the centre
  // (320, 240) and beyond; far off the line the screen stays black.
  Rgb sun = At(pixels, 160, 120);
  EXPECT_GT(sun.r, 200);
  EXPECT_GT(sun.g, 200);
  // The hexagon at 45 % lies at (160 + 0.9 × 160, 120 + 0.9 × 120) = (304, 228).
  Rgb hex = At(pixels, 304, 228);
  EXPECT_GT(hex.b, 20);
  EXPECT_TRUE(Near(At(pixels, 600, 40), Rgb{0, 0, 0}, 4));
  Rgb off = At(pixels, 40, 440);
  EXPECT_TRUE(Near(off, Rgb{0, 0, 0}, 4)) << off.r << "," << off.g << "," << off.b;
  flare.reset();
}

}  // namespace
