// The settings block: one global, filled with the defaults below, then from
// the settings file "Halvo.cfg" at start-up (CHLoader::LoadSettings) and
// written back when the player leaves the game (CHLoader::SaveSettings).
// Renderer, input, audio and game read the fields directly.
#pragma once
#include <cstdint>

struct CHSettings {
  int32_t ScreenWidth = 640;
  int32_t ScreenHeight = 480;
  bool FullScreen = false;
  int32_t BitsPerPixel = 16;
  int32_t Channels = 2;
  int32_t Frequency = 22050;
  int32_t BitRate = 8;  // bits per sample
  float MusicVolume = 0.5f;
  float SoundVolume = 0.5f;
  float MotionBlur = 0.0f;
  int32_t Joystick = 1;  // non-zero: look for a joystick at start
  bool FSAA = false;
  bool Bloom = false;
  bool DXT5 = false;
  float Mouse = 0.5f;  // mouse sensitivity
  bool Tails = true;
  bool LowTex = false;
  bool NoVE = false;
  bool Invert = true;
  bool Sharpen = false;
  bool Gibs = false;
  bool Rocket = false;
  bool Lens = false;
  bool Smoke = false;
  bool Sparks = false;
  bool Radial = false;
  int32_t Quality = 0;  // multisample quality asked for
  int32_t Aspect = 0;
  bool SimpleControls = true;
  bool UseMotionBlur = false;
  bool GodMode = false;
  bool AllLevels = false;
  int32_t Aniso = 1;
  int32_t Charset = 0;
};

extern CHSettings g_Settings;

// Puts every field of g_Settings back to its default.
void ResetSettings();
