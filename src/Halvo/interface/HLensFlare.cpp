/*
 * Shows the lens flare as a screen holding one window per list element. Init makes the windows
 * once. Each Update reads the "lensflare" mailbox, where "position" calls Place to lay the windows
 * along the sun–centre line. It then steps the first element's flash and, while the screen is
 * shown, adds glare at the last sun place. Place reads m_FlashScale, so positions use the flash
 * size left by the previous frame.
 */
#include "Halvo/interface/HLensFlare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/interface/HWindow.h"
#include "platform/HNumeric.h"

namespace {

constexpr const char* kSource = "HLensFlare";
constexpr float kFlashLength = 0.25f;
constexpr float kHalfPi = 1.57079632679f;

}  // namespace

CHLensFlare::CHLensFlare() : CHScreen() {}

CHLensFlare::~CHLensFlare() = default;

HRESULT CHLensFlare::Init() {
  CHLoader loader;
  HRESULT hr = loader.LoadLensFlares("lensflare.int", m_Elements);
  if (FAILED(hr)) return HREPORT(kSource, hr);
  hr = S_OK;
  for (size_t i = 0; i < m_Elements.size(); ++i) {
    LensFlareRecord& e = m_Elements[i];
    // Width 100 at scale 1.5 gives 150 pixels and a half width of 75, which Place uses to centre
    // the element.
    const int w = HSaturateInt(static_cast<float>(e.width) * e.scaleX);
    const int h = HSaturateInt(static_cast<float>(e.height) * e.scaleY);
    e.halfWidth = HSaturateInt(static_cast<float>(w) * 0.5f);
    e.halfHeight = HSaturateInt(static_cast<float>(h) * 0.5f);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    CHWindow* window = new CHWindow(std::to_string(i), fw, fh, 0.0f, 0.0f, fw, fh);
    window->m_TextureNames.push_back(e.texture);
    window->m_TextureSlots.push_back(CHTextureSlot{HTextureHandle{}, e.texture});
    window->m_EffectName = "lensflare.fx";
    window->m_Visible = 1;
    window->m_Colour = static_cast<uint32_t>(e.colour);
    hr = window->Init();
    // Windows made for earlier elements stay in m_Controls. Place walks only as many as both lists
    // hold.
    if (FAILED(hr)) {
      delete window;
      return HREPORT(kSource, hr);
    }
    window->SetPosition(0.0f, 0.0f);
    // The angle is only what Update gives it.
    window->m_Spinning = 1;
    window->m_SpinSpeed = 0.0f;
    m_Controls.push_back(window);
  }
  return hr;
}

void CHLensFlare::Place(int x, int y) {
  m_SunX = static_cast<float>(x);
  m_SunY = static_cast<float>(y);
  m_SunKnown = true;
  const int cx = g_Settings.ScreenWidth / 2;
  const int cy = g_Settings.ScreenHeight / 2;
  const int64_t dx = static_cast<int64_t>(cx) - x;
  const int64_t dy = static_cast<int64_t>(cy) - y;
  const size_t count = std::min(m_Elements.size(), m_Controls.size());
  for (size_t i = 0; i < count; ++i) {
    const LensFlareRecord& e = m_Elements[i];
    CHWindow* w = m_Controls[i];
    const float f = i == 0 ? m_FlashScale : 1.0f;
    // On a 1024 × 768 screen with the sun at (200, 100), dx = 312. An offset of 50 then gives x
    // 512, the centre, and an offset of 100 gives 824, the sun mirrored through the centre.
    const int64_t px = x + (2 * static_cast<int64_t>(e.offset) * dx) / 100;
    const int64_t py = y + (2 * static_cast<int64_t>(e.offset) * dy) / 100;
    // A sun far off the screen puts elements far beyond it; the place
    // saturates instead of overflowing the integer.
    const int left = HSaturateInt(static_cast<float>(px) - static_cast<float>(e.halfWidth) * f);
    const int top = HSaturateInt(static_cast<float>(py) - static_cast<float>(e.halfHeight) * f);
    w->m_Scale = f;
    w->SetPosition(static_cast<float>(left), static_cast<float>(top));
    // From the third element on, the angle is the sum of the corner's distances from the centre in
    // half-screens times a quarter turn. The test on cx and cy keeps the division off zero.
    if (i >= 2 && cx != 0 && cy != 0) {
      const float fx = static_cast<float>(static_cast<int64_t>(left) - cx) / static_cast<float>(cx);
      const float fy = static_cast<float>(static_cast<int64_t>(top) - cy) / static_cast<float>(cy);
      w->m_SpinAngle = (fx + fy) * kHalfPi;
    }
  }
}

HRESULT CHLensFlare::Update(float dt) {
  // The screen is hidden again only by this frame's "inactive", so a silent mailbox means the sun
  // shows.
  SetVisible(true);
  bool visible = true;
  if (g_CommandManager) {
    if (const CHCommandList* box = g_CommandManager->GetMailbox("lensflare")) {
      for (const CHCommand& command : *box) {
        if (command.command == "inactive") {
          SetVisible(false);
          visible = false;
        } else if (command.command == "position") {
          std::vector<std::string> parts;
          SplitString(command.argument, parts);
          // A position without both numbers is ignored.
          if (parts.size() >= 2) Place(ParseInt(parts[0]), ParseInt(parts[1]));
        }
      }
    }
  }

  // The flash starts at 4 times the size and shrinks by 12 per second, so after 0.25 s it is back
  // at 4 − 3 = 1.
  if (static_cast<uint8_t>(visible) != m_SunState) {
    m_SunState = visible ? 1 : 0;
    m_FlashScale = 4.0f;
    m_FlashTimer = 0.0f;
    m_FlashRate = -12.0f;
  } else if (m_FlashTimer >= kFlashLength) {
    m_FlashScale = 1.0f;
    m_FlashTimer = kFlashLength;
  }
  if (m_FlashTimer < kFlashLength) {
    m_FlashTimer += g_FrameDelta;
    m_FlashScale += g_FrameDelta * m_FlashRate;
    // A long frame would carry the shrinking flash past its end into a
    // negative size; it stops at the element's own size.
    if (m_FlashScale < 1.0f) m_FlashScale = 1.0f;
  }

  if (m_Visible) {
    CHScreen::Update(dt);
    if (m_SunKnown) AccumulateGlare(m_SunX, m_SunY, 0.0f);
  }
  return S_OK;
}
