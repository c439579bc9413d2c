/*
 * Shows a text in the window's rectangle and swaps its font with the mouse. The constructor
 * converts both packed colours to float colours once. Init resolves the font names. Each visible
 * Update queues a record of the current font, corner, text and colours. The base window's mouse
 * entry points call the hooks here, which set m_State and then pick that state's font, falling
 * back to the normal one.
 */
#include "Halvo/interface/HTextBox.h"

#include "Halvo/interface/HFont.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/audio/HSound.h"
#include "platform/HNumeric.h"

namespace {

// Alpha sits in bits 24-31, then red, green and blue, each scaled from 0..255 to 0..1: 0x80FF0000
// gives r 1, g 0, b 0, a about 0.502.
D3DXCOLOR ToFloatColour(uint32_t c) {
  const float k = 1.0f / 255.0f;
  return D3DXCOLOR(static_cast<float>((c >> 16) & 255) * k, static_cast<float>((c >> 8) & 255) * k,
                   static_cast<float>(c & 255) * k, static_cast<float>(c >> 24) * k);
}

}  // namespace

CHTextBox::CHTextBox(const std::string& name, int width, int height, const std::string& normalFont,
                     const std::string& pressedFont, const std::string& litFont, int lineSpacing, bool centered,
                     bool typing, float typingSpeed, uint32_t colour, uint32_t outlineColour)
    : CHWindow(name),
      m_NormalFontName(normalFont),
      m_LitFontName(litFont),
      m_PressedFontName(pressedFont),
      m_LineSpacing(lineSpacing),
      m_Centered(centered ? 1 : 0),
      m_Typing(typing ? 1 : 0),
      m_TypingSpeed(typingSpeed),
      m_OutlineColour(outlineColour),
      m_ColourF(ToFloatColour(colour)),
      m_OutlineColourF(ToFloatColour(outlineColour)) {
  // Size and text colour are base-window members that the name-only base constructor leaves at 0,
  // so they are set here; the half sizes keep their default 0.
  m_Width = static_cast<float>(width);
  m_Height = static_cast<float>(height);
  m_Colour = colour;
}

CHTextBox::~CHTextBox() = default;

HRESULT CHTextBox::Init() {
  // Fonts the table does not hold stay null (the box then draws nothing); the
  // table is never given an entry for them.
  auto find = [](const std::string& name) -> CHFont* { return g_Graphics ? g_Graphics->FindFont(name) : nullptr; };
  m_pNormalFont = find(m_NormalFontName);
  m_pCurrentFont = m_pNormalFont;
  if (!m_LitFontName.empty()) m_pLitFont = find(m_LitFontName);
  if (!m_PressedFontName.empty()) m_pPressedFont = find(m_PressedFontName);
  return S_OK;
}

void CHTextBox::SetText(const std::string& text) {
  m_Text.clear();
  // Any typing effect driven by these counters starts over with each new text.
  m_TypingProgress = 0.0f;
  m_TypingLength = 0;
  CHTokenizer tokenizer(text, "#", false);
  std::string piece;
  // Example: "Score#12" becomes "Score\n12\n", with a line feed after the last piece too.
  while (tokenizer.NextToken(piece)) {
    // The tokenizer trims every piece except one that is exactly one blank.
    m_Text += piece;
    m_Text += '\n';
  }
}

CHTextRecord CHTextBox::BuildRecord() const {
  CHTextRecord record;
  record.font = m_pCurrentFont;
  record.x = m_X;
  record.y = m_Y;
  record.text = m_Text;
  record.colour = m_ColourF;
  record.outlineColour = m_OutlineColourF;
  record.width = HSaturateInt(m_Width);
  record.height = HSaturateInt(m_Height);
  record.centered = m_Centered;
  return record;
}

HRESULT CHTextBox::Update(float dt) {
  // The base Update is not called, so no quad, texture animation or spin is queued for a text box,
  // only this record.
  if (m_Visible && g_Graphics) g_Graphics->AddInterfaceEntry(this, true, BuildRecord());
  return S_OK;
}

void CHTextBox::SelectFont() {
  if (m_State == kStatePressed)
    m_pCurrentFont = m_pPressedFont ? m_pPressedFont : m_pNormalFont;
  else if (m_State == kStateLit)
    m_pCurrentFont = m_pLitFont ? m_pLitFont : m_pNormalFont;
  else
    m_pCurrentFont = m_pNormalFont;
}

void CHTextBox::PlaySound(const char* name) {
  auto it = m_Sounds.find(name);
  // A missing name or null sound does nothing; rewinding makes a repeated hover or click restart
  // the sound.
  if (it == m_Sounds.end() || !it->second) return;
  it->second->Rewind();
  it->second->Play(0, 0);
}

void CHTextBox::OnHover(int x, int y) {
  // Without a lit font name the box stays normal, but the "over" sound still plays.
  m_State = m_LitFontName.empty() ? kStateNormal : kStateLit;
  PlaySound("over");
  SelectFont();
}

void CHTextBox::OnLeave(int x, int y) {
  m_State = kStateNormal;
  m_pCurrentFont = m_pNormalFont;
}

void CHTextBox::OnPress(int button) {
  // A press plays no sound and falls back from pressed to lit to normal as names are missing.
  if (!m_PressedFontName.empty())
    m_State = kStatePressed;
  else if (!m_LitFontName.empty())
    m_State = kStateLit;
  else
    m_State = kStateNormal;
  SelectFont();
}

void CHTextBox::OnRelease(int button) {
  // "click" plays for any button, while the base posts "mouse_up" only for button 0.
  m_State = m_LitFontName.empty() ? kStateNormal : kStateLit;
  PlaySound("click");
  SelectFont();
}
