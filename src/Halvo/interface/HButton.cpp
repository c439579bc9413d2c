/*
 * Moves a button's picture among the normal, lit and pressed places in its texture as the pointer
 * hovers, presses and releases. Each state handler rebuilds the quad through SetPosition, and the
 * shared hover and click sounds play.
 */
#include "Halvo/interface/HButton.h"

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"

CHButton::CHButton(const std::string& name, float width, float height, float u, float v, float litU, float litV,
                   float pressedU, float pressedV, float textureWidth, float textureHeight)
    : CHWindow(name, width, height, u, v, textureWidth, textureHeight),
      m_LitU(litU),
      m_LitV(litV),
      m_PressedU(pressedU),
      m_PressedV(pressedV) {
  // Every button shares the store's one buffer of each sound; they stay the store's.
  m_Sounds["over"] = g_Audio ? g_Audio->GetSound("type.wav", 0, 0) : nullptr;
  m_Sounds["click"] = g_Audio ? g_Audio->GetSound("select.wav", 0, 0) : nullptr;
}

CHButton::~CHButton() = default;

// Only the texel origin depends on the state, and the quad is rebuilt even at an unchanged
// position; the state handlers rely on this to refresh the picture.
void CHButton::SetPosition(float x, float y) {
  m_X = x;
  m_Y = y;
  switch (m_State) {
    case kLit: BuildQuad(m_LitU, m_LitV); break;
    case kPressed: BuildQuad(m_PressedU, m_PressedV); break;
    default: BuildQuad(m_TexelU, m_TexelV); break;
  }
}

void CHButton::PlaySound(const char* name) {
  auto it = m_Sounds.find(name);
  if (it == m_Sounds.end() || !it->second) return;
  it->second->Rewind();
  it->second->Play(0, 0);
}

void CHButton::OnHover(int, int) {
  // The hover sound plays only when the button was not already lit, so repeated hover calls stay
  // quiet.
  if (m_State != kLit) PlaySound("over");
  m_State = kLit;
  SetPosition(m_X, m_Y);
}

void CHButton::OnLeave(int, int) {
  m_State = kNormal;
  SetPosition(m_X, m_Y);
}

void CHButton::OnPress(int) {
  m_State = kPressed;
  SetPosition(m_X, m_Y);
}

void CHButton::OnRelease(int) {
  m_State = kLit;
  SetPosition(m_X, m_Y);
  PlaySound("click");
}
