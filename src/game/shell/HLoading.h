// The loading screen between the menus and play: the coming level's picture
// and notes while the level is built, then a blinking prompt until the
// player presses a key or releases a mouse button. Shown as "loading"; the
// interface manager fills it and sets it waiting once the level is built.
#pragma once
#include <cstdint>

#include "game/shell/HMenuScreen.h"

class CHLoading : public CHMenuScreen {
 public:
  // Seconds between two flips of the prompt.
  static constexpr float kBlinkPeriod = 0.35f;

  CHLoading() = default;

  // Layout "loading.int": "continue" shown; "exit", "loading", "press" hidden.
  HRESULT Init() override;
  HRESULT Update(float dt) override;
  // Showing clears the waiting state and the blink timer.
  void SetVisible(bool visible) override;

  // Set by the interface manager when the level is built.
  void SetWaiting(bool waiting) { m_Waiting = waiting ? 1 : 0; }
  bool IsWaiting() const { return m_Waiting != 0; }

  float m_BlinkTimer = 0.0f;
  uint8_t m_Waiting = 0;
  uint8_t m_Prepared = 0;

 protected:
  void OnWindowCommand(const std::string& command, const std::string& element) override;

 private:
  // True when "interface" or "keyboard" holds an entry or "mouse" an "up".
  static bool PlayerActed();
  void Flip(const char* name);
};
