// The splash screen ("splash.int"): the page of the intro on which the
// interface manager shows the intro pictures and the typed texts; after a
// while its prompt ("press", "lb1", "lb2") blinks.
#pragma once
#include <cstdint>
#include <string>

#include "Halvo/interface/HScreen.h"

class CHTextBox;

class CHSplash : public CHScreen {
 public:
  // Seconds between two toggles of the blinking prompt.
  static constexpr float kBlinkInterval = 0.4f;

  CHSplash();
  // Loads "splash.int". Always S_OK.
  HRESULT Init() override;
  // Blinks the prompt, types the text, then updates the elements.
  HRESULT Update(float dt) override;
  // Showing stops the blinking.
  void SetVisible(bool visible) override;

  // The text box "text" (null when the layout has none).
  CHTextBox* Text() const;
  // Gives "text" a text that types out at the box's speed while its typing
  // flag is on; the whole text shows at once when the flag is off.
  void SetTypedText(const std::string& text);
  // True while "text" still types (typing flag on and characters left).
  bool IsTyping() const;

  uint8_t m_Blinking = 0;
  float m_BlinkTimer = 0.0f;

 private:
  // The characters the text box shows: its whole text, or the typed part.
  void ShowTyped();

  std::string m_FullText;
};
