/*
 * Runs the splash screen: its layout, a text box that types its text one character at a time, and
 * three elements that blink while blinking is on. SetTypedText stores the full text and restarts
 * typing. Update advances the typing progress by the box's speed. ShowTyped then copies the typed
 * prefix into the box. Showing the screen stops the blinking and resets its timer.
 */
#include "game/shell/HSplash.h"

#include <cmath>

#include "Halvo/interface/HTextBox.h"
#include "game/shell/HScreenLayout.h"
#include "platform/HLog.h"

namespace {

// Characters per second of a text box whose layout gives no typing speed.
constexpr float kDefaultTypingSpeed = 30.0f;

}  // namespace

CHSplash::CHSplash() { m_Name = "splash"; }

HRESULT CHSplash::Init() {
  LoadScreenLayout(this, "splash.int");
  return S_OK;
}

void CHSplash::SetVisible(bool visible) {
  CHScreen::SetVisible(visible);
  if (visible) {
    // Each show starts with blinking off and the timer at zero.
    m_Blinking = 0;
    m_BlinkTimer = 0.0f;
  }
}

CHTextBox* CHSplash::Text() const { return dynamic_cast<CHTextBox*>(CheckedElement(this, "text")); }

void CHSplash::SetTypedText(const std::string& text) {
  CHTextBox* box = Text();
  if (!box) return;
  box->SetText(text);
  // The full text is taken back from the box after SetText, so it is whatever SetText stored.
  m_FullText = box->m_Text;
  box->m_TypingLength = static_cast<int32_t>(m_FullText.size());
  box->m_TypingProgress = 0.0f;
  ShowTyped();
}

bool CHSplash::IsTyping() const {
  const CHTextBox* box = Text();
  return box && box->m_Typing && box->m_TypingProgress < static_cast<float>(box->m_TypingLength);
}

void CHSplash::ShowTyped() {
  CHTextBox* box = Text();
  if (!box) return;
  // Text set by someone else (the layout) is left as it is.
  if (box->m_TypingLength != static_cast<int32_t>(m_FullText.size())) return;
  if (!box->m_Typing || box->m_TypingProgress >= static_cast<float>(box->m_TypingLength)) {
    box->m_Text = m_FullText;
  } else {
    // A negative progress shows nothing; for example, a progress of 4.7 shows the first 4
    // characters.
    const float typed = box->m_TypingProgress < 0.0f ? 0.0f : box->m_TypingProgress;
    box->m_Text = m_FullText.substr(0, static_cast<size_t>(typed));
  }
}

HRESULT CHSplash::Update(float dt) {
  if (!m_Visible) return S_OK;
  if (m_Blinking) {
    m_BlinkTimer += dt;
    // The timer restarts at zero instead of carrying over the excess, and each interval flips the
    // visibility of "press", "lb1" and "lb2".
    if (m_BlinkTimer >= kBlinkInterval) {
      m_BlinkTimer = 0.0f;
      for (const char* name : {"press", "lb1", "lb2"})
        if (CHWindow* element = CheckedElement(this, name)) element->m_Visible = element->m_Visible ? 0 : 1;
    }
  }
  if (CHTextBox* box = Text()) {
    if (box->m_Typing && box->m_TypingProgress < static_cast<float>(box->m_TypingLength)) {
      // At the default 30 characters per second, a dt of 0.1 adds 3 characters.
      const float speed = box->m_TypingSpeed > 0.0f ? box->m_TypingSpeed : kDefaultTypingSpeed;
      box->m_TypingProgress += speed * dt;
      // Progress is held at the length, so IsTyping becomes false once the text is complete.
      if (box->m_TypingProgress > static_cast<float>(box->m_TypingLength))
        box->m_TypingProgress = static_cast<float>(box->m_TypingLength);
    }
    ShowTyped();
  }
  // The base update runs after the typing step, and its failure is reported and returned.
  HRESULT hr = CHScreen::Update(dt);
  if (FAILED(hr)) return HREPORT("HSplash", hr);
  return S_OK;
}
