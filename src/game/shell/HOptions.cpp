/*
 * Runs the options screen. Each click toggles a setting or moves one of three sliders by a sixth,
 * and the change is written into g_Settings at once. The sliders light segment elements named by a
 * prefix and a number. Sound volume goes to the audio system, and music volume goes to both music
 * players whenever the slider is redrawn.
 */
#include "game/shell/HOptions.h"

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HMusic.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"

namespace {

float StepDown(float value) {
  value -= CHOptions::kStep;
  // The value is floored at 0, so repeated clicks on a minimum button stay at 0.
  return value < 0.0f ? 0.0f : value;
}

float StepUp(float value) {
  value += CHOptions::kStep;
  return value > 1.0f ? 1.0f : value;
}

}  // namespace

HRESULT CHOptions::Init() {
  const HRESULT result = LoadLayout("options.int");
  ShowSoundSlider();
  ShowMusicSlider();
  ShowMouseSlider();
  return result;
}

void CHOptions::SetVisible(bool visible) {
  CHMenuScreen::SetVisible(visible);
  ShowBackground();
  SetElementVisible("back", !m_InGame);
  SetElementVisible("copyright", !m_InGame);
}

int CHOptions::SegmentCount(float value) {
  // Zero, negative values and NaN all light no segment.
  if (!(value > 0.0f)) return 0;
  // A value of k/6 lights k segments: 1/6 gives 1 + int(0.917) = 1, 0.5 gives 1 + int(2.75) = 3,
  // and 1.0 gives 1 + int(5.5) = 6.
  const int n = 1 + static_cast<int>(5.5f * value);
  return n > 6 ? 6 : n;
}

void CHOptions::ShowSegments(const char* prefix, float value) {
  const int n = SegmentCount(value);
  // All six segments are hidden first, so lowering a value also turns off the segments above it.
  for (int i = 1; i <= 6; ++i) SetElementVisible(FormatText("%s%d", prefix, i), false);
  for (int i = 1; i <= n; ++i) SetElementVisible(FormatText("%s%d", prefix, i), true);
}

void CHOptions::ShowSoundSlider() {
  ShowSegments("ss", g_Settings.SoundVolume);
  // Redrawing the slider also applies the volume, which is why Init calls the three Show methods.
  if (g_Audio) g_Audio->ApplySoundVolume();
}

void CHOptions::ShowMusicSlider() {
  ShowSegments("m", g_Settings.MusicVolume);
  if (g_Music2) g_Music2->SetVolume(g_Settings.MusicVolume);
  if (g_Music1) g_Music1->SetVolume(g_Settings.MusicVolume);
}

void CHOptions::ShowMouseSlider() { ShowSegments("b", g_Settings.Mouse); }

void CHOptions::OnWindowCommand(const std::string& command, const std::string& element) {
  if (command != "mouse_up") return;
  if (element == "menu") {
    // Returns to whichever screen opened the options, from the menu or from a game.
    if (g_CommandManager) g_CommandManager->Post("return_interface", "", MousePosition(), 0);
  } else if (element == "invert_y" || element == "invert_y2") {
    // Each setting has two clickable elements, and both toggle the same flag.
    g_Settings.Invert = !g_Settings.Invert;
  } else if (element == "control" || element == "control2") {
    g_Settings.SimpleControls = !g_Settings.SimpleControls;
  } else if (element == "min_sound" || element == "max_sound") {
    g_Settings.SoundVolume = element == "min_sound" ? StepDown(g_Settings.SoundVolume) : StepUp(g_Settings.SoundVolume);
    ShowSoundSlider();
  } else if (element == "min_music" || element == "max_music") {
    g_Settings.MusicVolume = element == "min_music" ? StepDown(g_Settings.MusicVolume) : StepUp(g_Settings.MusicVolume);
    ShowMusicSlider();
  } else if (element == "min_blur" || element == "max_blur") {
    g_Settings.Mouse = element == "min_blur" ? StepDown(g_Settings.Mouse) : StepUp(g_Settings.Mouse);
    ShowMouseSlider();
  }
}
