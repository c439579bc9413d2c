// The fade screen ("fade.int"): one full-screen element "fade" whose opacity
// runs from clear to covered or back. The interface manager hides its screen
// changes behind it; the screen reports a finished fade toward covered with
// "fade_in" and one toward clear with "fade_out", both to "game_interface".
#pragma once
#include <cstdint>

#include "Halvo/interface/HScreen.h"

class CHTextureMove;
class CHWindow;

class CHFade : public CHScreen {
 public:
  // Opacity change per second of a running fade.
  static constexpr float kRate = 700.0f;
  static constexpr float kCovered = 255.0f;

  CHFade();
  // Loads "fade.int"; the screen starts fully covered. Always S_OK.
  HRESULT Init() override;
  // Reports a fade that ended in an earlier update, then advances the
  // element's opacity. Nothing while the screen is hidden.
  HRESULT Update(float dt) override;

  void StartFadeIn();
  void StartFadeOut();
  bool IsFadingIn() const { return m_FadingIn != 0; }
  bool IsFadingOut() const { return m_FadingOut != 0; }
  bool IsFading() const { return m_FadingIn || m_FadingOut; }
  // The current opacity (0 clear .. 255 covered).
  float Value() const;

 private:
  CHWindow* m_pElement = nullptr;
  CHTextureMove* m_pState = nullptr;
  uint8_t m_FadingIn = 0;
  uint8_t m_FadingOut = 0;
};
