#include "game/shell/HFade.h"

#include "Halvo/core/HCommandManager.h"
#include "Halvo/interface/HWindow.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/shell/HScreenLayout.h"
#include "platform/HLog.h"

namespace {

uint32_t WhiteWithAlpha(float value) {
  if (!(value > 0.0f)) value = 0.0f;
  if (value > 255.0f) value = 255.0f;
  return (static_cast<uint32_t>(value) << 24) | 0x00FFFFFFu;
}

}  // namespace

CHFade::CHFade() { m_Name = "fade"; }

HRESULT CHFade::Init() {
  LoadScreenLayout(this, "fade.int");
  m_pElement = CheckedElement(this, "fade");
  m_pState = m_pElement ? dynamic_cast<CHTextureMove*>(m_pElement->GetTextureAnimation()) : nullptr;
  if (m_pState) {
    m_pState->SetFadeValue(kCovered);
    m_pState->SetFadeMax(kCovered);
  } else {
    // Without the element the screen changes are not faded, but they still
    // happen: every fade counts as finished at once.
    HLog("fade.int has no element \"fade\" with a moving texture: screen changes are not faded\n");
  }
  m_FadingIn = 0;
  m_FadingOut = 0;
  return S_OK;
}

float CHFade::Value() const {
  if (m_pState) return m_pState->m_Alpha;
  return m_FadingIn ? kCovered : 0.0f;
}

void CHFade::StartFadeIn() {
  if (m_pState) {
    m_pState->SetFadeValue(0.0f);
    m_pState->StartFade(true, kRate);
  }
  m_FadingIn = 1;
  m_FadingOut = 0;
}

void CHFade::StartFadeOut() {
  if (m_pState) {
    m_pState->SetFadeValue(kCovered);
    m_pState->StartFade(true, -kRate);
  }
  m_FadingIn = 0;
  m_FadingOut = 1;
}

HRESULT CHFade::Update(float dt) {
  if (!m_Visible) return S_OK;
  if (m_FadingOut) {
    if (Value() <= 0.0f) {
      m_FadingOut = 0;
      if (g_CommandManager) g_CommandManager->Post("game_interface", "fade_out", "", 0);
    }
  } else if (m_FadingIn) {
    if (Value() >= kCovered) {
      m_FadingIn = 0;
      if (g_CommandManager) g_CommandManager->Post("game_interface", "fade_in", "", 0);
    }
  }
  HRESULT hr = CHScreen::Update(dt);
  if (FAILED(hr)) return HREPORT("HFade", hr);
  // The element is drawn with the opacity of the fade also when no fade
  // runs: the animation colours the quad only while it fades, and a finished
  // fade-out would otherwise flash the covered picture until it is hidden.
  if (m_pState && m_pElement)
    for (Vertex28& corner : m_pElement->m_Quad) corner.diffuse = WhiteWithAlpha(m_pState->m_Alpha);
  return S_OK;
}
