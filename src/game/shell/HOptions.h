// The options screen: vertical mouse inversion, simple controls, and three
// six-step sliders for sound volume, music volume and mouse sensitivity.
// Sound and music changes apply at once; the settings file is written when
// the program is left. Shown as "options", from the main menu or, during a
// game, from the confirmation screen.
#pragma once
#include <cstdint>

#include "game/shell/HMenuScreen.h"

class CHOptions : public CHMenuScreen {
 public:
  // One slider step.
  static constexpr float kStep = 1.0f / 6.0f;

  CHOptions() = default;

  // Layout "options.int"; shows the three sliders and applies the sound and
  // music volumes.
  HRESULT Init() override;
  HRESULT Update(float dt) override { return UpdateMenu(dt); }
  // During a game the background picture and "copyright" stay hidden.
  void SetVisible(bool visible) override;

  void ShowSoundSlider();
  void ShowMusicSlider();
  void ShowMouseSlider();

  // Segments a slider value lights: 0 at or below 0, else 1 + the integer
  // part of 5.5 x value, at most 6.
  static int SegmentCount(float value);

  // Copied from the interface manager at every screen switch.
  uint8_t m_InGame = 0;

 protected:
  void OnWindowCommand(const std::string& command, const std::string& element) override;

 private:
  // Lights the first SegmentCount(value) of the segments "<prefix>1".."<prefix>6".
  void ShowSegments(const char* prefix, float value);
};
