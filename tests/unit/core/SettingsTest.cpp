/*
 * Checks the loader's settings file in both directions: CHLoader::SaveSettings writes the global
 * g_Settings as an exact text, and LoadSettings reads keys back into it line by line. Out-of-range
 * values fall back to the default and are logged, and a missing or garbled file leaves the
 * settings untouched. Each test resets g_Settings before and after it runs and works on Halvo.cfg
 * in the working folder. Tie compares every field at once, so one comparison shows whether a load
 * changed exactly what it should.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Halvo/files/HLoader.h"
#include "Halvo/core/HSettings.h"
#include "support/TestUtil.h"

namespace {

using testutil::LogCapture;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

// A tuple of references to every field, so == compares all keys at once; a field missing here
// would slip past the round-trip and rubbish checks.
auto Tie(const CHSettings& s) {
  return std::tie(s.ScreenWidth, s.ScreenHeight, s.FullScreen, s.BitsPerPixel, s.Channels, s.Frequency, s.BitRate,
                  s.MusicVolume, s.SoundVolume, s.MotionBlur, s.Joystick, s.FSAA, s.Bloom, s.DXT5, s.Mouse, s.Tails,
                  s.LowTex, s.NoVE, s.Invert, s.Sharpen, s.Gibs, s.Rocket, s.Lens, s.Smoke, s.Sparks, s.Radial,
                  s.Quality, s.Aspect, s.SimpleControls, s.UseMotionBlur, s.GodMode, s.AllLevels, s.Aniso, s.Charset);
}

// The exact writer output for default settings, blank lines included. GodMode and AllLevels are
// absent because the writer adds them only when set.
const char* const kDefaultText =
    "ScreenWidth 640\n"
    "ScreenHeight 480\n"
    "FullScreen 0\n"
    "BitsPerPixel 16\n"
    "\n"
    "Channels 2\n"
    "Frequency 22050\n"
    "BitRate 8\n"
    "\n"
    "MusicVolume 0.50\n"
    "SoundVolume 0.50\n"
    "MotionBlur 0.00\n"
    "Joystick 1\n"
    "Bloom 0\n"
    "FSAA 0\n"
    "DXT5 0\n"
    "Mouse 0.50\n"
    "Tails 1\n"
    "LowTex 0\n"
    "NoVE 0\n"
    "Invert 1\n"
    "Sharpen 0\n"
    "Gibs 0\n"
    "Rocket 0\n"
    "Lens 0\n"
    "Smoke 0\n"
    "Sparks 0\n"
    "Radial 0\n"
    "Quality 0\n"
    "SimpleControls 1\n"
    "UseMotionBlur 0\n"
    "\n"
    "Aspect 0\n"
    "Aniso 1\n"
    "Charset 0\n";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSettings(); }
  // Resetting after the test as well keeps the values from a test's last load out of later tests
  // in the process that read g_Settings.
  void TearDown() override { ResetSettings(); }

  // Loads a settings file of the given text from the working folder.
  HRESULT LoadText(const std::string& text) {
    // Always overwrites Halvo.cfg first, so each case loads only its own text.
    WriteFile("Halvo.cfg", text);
    return CHLoader().LoadSettings("Halvo.cfg");
  }

  TempDir m_Dir;
};

TEST_F(SettingsTest, WriterOutputIsExact) {
  ASSERT_TRUE(CHLoader().SaveSettings("Halvo.cfg"));
  std::string text = ReadFile("Halvo.cfg");
  EXPECT_EQ(text, kDefaultText);
  int keyLines = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\n' && (i == 0 || text[i - 1] == '\n')) ++keyLines;
  EXPECT_EQ(keyLines, 32);

  g_Settings.GodMode = true;
  g_Settings.AllLevels = true;
  // Printed with two decimals, a float just below 0.255 rounds down to 0.25, not up to 0.26.
  g_Settings.MusicVolume = 0.255f;  // just below 0.255 as a float
  g_Settings.Mouse = 1.0f;
  ASSERT_TRUE(CHLoader().SaveSettings("Halvo.cfg"));
  std::string expected = kDefaultText;
  // 16 is the length of "MusicVolume 0.50" and 10 the length of "Mouse 0.50", so only the value on
  // each line is replaced.
  expected.replace(expected.find("MusicVolume 0.50"), 16, "MusicVolume 0.25");
  expected.replace(expected.find("Mouse 0.50"), 10, "Mouse 1.00");
  // Set flags are appended after Charset, in this order.
  expected += "GodMode 1\nAllLevels 1\n";
  EXPECT_EQ(ReadFile("Halvo.cfg"), expected);
}

// The data file shipped in the source tree must match the writer byte for byte when the screen
// size is 1024 by 768.
TEST_F(SettingsTest, ShippedFileIsTheWriterOutputAt1024x768) {
  g_Settings.ScreenWidth = 1024;
  g_Settings.ScreenHeight = 768;
  ASSERT_TRUE(CHLoader().SaveSettings("Halvo.cfg"));
  EXPECT_EQ(ReadFile(std::string(HALVO_SOURCE_DIR) + "/data/Halvo.cfg"), ReadFile("Halvo.cfg"));
}

// Every field gets a non-default value, so a key the writer drops or the reader ignores shows up
// as a mismatch after reset and reload.
TEST_F(SettingsTest, RoundTripKeepsEveryKey) {
  CHSettings s;
  s.ScreenWidth = 1280;
  s.ScreenHeight = 1024;
  s.FullScreen = true;
  s.BitsPerPixel = 32;
  s.Channels = 1;
  s.Frequency = 44100;
  s.BitRate = 16;
  s.MusicVolume = 0.37f;
  s.SoundVolume = 0.0f;
  s.MotionBlur = 0.25f;
  s.Joystick = 0;
  s.FSAA = true;
  s.Bloom = true;
  s.DXT5 = true;
  s.Mouse = 0.83f;
  s.Tails = false;
  s.LowTex = true;
  s.NoVE = true;
  s.Invert = false;
  s.Sharpen = true;
  s.Gibs = true;
  s.Rocket = true;
  s.Lens = true;
  s.Smoke = true;
  s.Sparks = true;
  s.Radial = true;
  s.Quality = 3;
  s.Aspect = 2;
  s.SimpleControls = false;
  s.UseMotionBlur = true;
  s.GodMode = true;
  s.AllLevels = true;
  s.Aniso = 8;
  s.Charset = 204;
  g_Settings = s;
  ASSERT_TRUE(CHLoader().SaveSettings("Halvo.cfg"));

  ResetSettings();
  ASSERT_EQ(CHLoader().LoadSettings("Halvo.cfg"), S_OK);
  EXPECT_TRUE(Tie(g_Settings) == Tie(s));
}

TEST_F(SettingsTest, OneLineChangesOneKey) {
  ASSERT_EQ(LoadText("FullScreen 1"), S_OK);
  CHSettings expected;
  expected.FullScreen = true;
  EXPECT_TRUE(Tie(g_Settings) == Tie(expected));
}

TEST_F(SettingsTest, KeyMatching) {
  struct Case {
    const char* text;
    std::function<bool()> holds;
  };
  const std::vector<Case> cases = {
      {"SCREENWIDTH 800", [] { return g_Settings.ScreenWidth == 800; }},
      {"screenWidth 800 1024", [] { return g_Settings.ScreenWidth == 800; }},
      {"ScreenWidth 800\r\nScreenHeight 600\r\n",
       [] { return g_Settings.ScreenWidth == 800 && g_Settings.ScreenHeight == 600; }},
      {"ScreenWidth 800\nScreenWidth 1024", [] { return g_Settings.ScreenWidth == 1024; }},
      // Two blanks leave an empty value field, which reads as 0.
      {"Invert  1", [] { return !g_Settings.Invert; }},
      {"Joystick  5", [] { return g_Settings.Joystick == 0; }},
      // A tab keeps key and value in one field: no key matches.
      {"ScreenWidth\t800", [] { return g_Settings.ScreenWidth == 640; }},
      {"Quality 0.75", [] { return g_Settings.Quality == 0; }},
      {"Quality 3", [] { return g_Settings.Quality == 3; }},
      {"FullScreen 0.75", [] { return !g_Settings.FullScreen; }},
      {"FullScreen 2", [] { return g_Settings.FullScreen; }},
      {"MusicVolume 0.75", [] { return g_Settings.MusicVolume == 0.75f; }},
      {"MusicVolume .25x", [] { return g_Settings.MusicVolume == 0.25f; }},
      {"Mouse 1e-1", [] { return g_Settings.Mouse == 0.1f; }},
      {"Mouse abc", [] { return g_Settings.Mouse == 0.0f; }},
      {"Mouse 0x1", [] { return g_Settings.Mouse == 0.0f; }},  // no hexadecimal
      {"Mouse inf", [] { return g_Settings.Mouse == 0.0f; }},
      {"Joystick 12abc", [] { return g_Settings.Joystick == 12; }},
      {"MusicVolume", [] { return g_Settings.MusicVolume == 0.5f; }},
      {"ScreenWidth 800 // wide", [] { return g_Settings.ScreenWidth == 640; }},
      {"/*\nScreenWidth 800\n*/\nScreenHeight 600",
       [] { return g_Settings.ScreenWidth == 640 && g_Settings.ScreenHeight == 600; }},
      // Values the readers accept stay as written.
      {"BitsPerPixel 24", [] { return g_Settings.BitsPerPixel == 24; }},
      {"Aspect 7", [] { return g_Settings.Aspect == 7; }},
      {"ScreenWidth 320\nScreenHeight 240",
       [] { return g_Settings.ScreenWidth == 320 && g_Settings.ScreenHeight == 240; }},
      {"BitRate 16\nChannels 1", [] { return g_Settings.BitRate == 16 && g_Settings.Channels == 1; }},
      {"SoundVolume 1\nMotionBlur 1", [] { return g_Settings.SoundVolume == 1.0f && g_Settings.MotionBlur == 1.0f; }},
      {"Aniso 16", [] { return g_Settings.Aniso == 16; }},
  };
  for (const auto& c : cases) {
    // Cases touch different keys, so each starts again from defaults.
    ResetSettings();
    ASSERT_EQ(LoadText(c.text), S_OK) << c.text;
    EXPECT_TRUE(c.holds()) << c.text;
  }
}

// Each bad value is replaced by the default, not by the value held before the load, and "out of
// range" is logged.
TEST_F(SettingsTest, OutOfRangeValuesFallBackToTheDefault) {
  struct Case {
    const char* text;
    std::function<bool()> isDefault;
  };
  const CHSettings d;
  const std::vector<Case> cases = {
      {"ScreenWidth 0", [&] { return g_Settings.ScreenWidth == d.ScreenWidth; }},
      {"ScreenHeight 0", [&] { return g_Settings.ScreenHeight == d.ScreenHeight; }},
      {"ScreenWidth -800", [&] { return g_Settings.ScreenWidth == d.ScreenWidth; }},
      {"ScreenWidth 99999999999", [&] { return g_Settings.ScreenWidth == d.ScreenWidth; }},
      {"ScreenHeight 16385", [&] { return g_Settings.ScreenHeight == d.ScreenHeight; }},
      {"Channels 6", [&] { return g_Settings.Channels == d.Channels; }},
      {"Frequency 0", [&] { return g_Settings.Frequency == d.Frequency; }},
      {"BitRate 12", [&] { return g_Settings.BitRate == d.BitRate; }},
      {"MusicVolume 1.5", [&] { return g_Settings.MusicVolume == d.MusicVolume; }},
      {"SoundVolume -0.1", [&] { return g_Settings.SoundVolume == d.SoundVolume; }},
      {"SoundVolume 1e999", [&] { return g_Settings.SoundVolume == d.SoundVolume; }},
      {"MotionBlur 3", [&] { return g_Settings.MotionBlur == d.MotionBlur; }},
      {"Mouse 2", [&] { return g_Settings.Mouse == d.Mouse; }},
      {"Aniso 0", [&] { return g_Settings.Aniso == d.Aniso; }},
      {"Aniso 17", [&] { return g_Settings.Aniso == d.Aniso; }},
      {"Charset -1", [&] { return g_Settings.Charset == d.Charset; }},
  };
  for (const auto& c : cases) {
    // A non-default value before the load shows the default is taken, not
    // the value the block held.
    g_Settings.ScreenWidth = 1024;
    g_Settings.ScreenHeight = 768;
    g_Settings.Channels = 1;
    g_Settings.Frequency = 44100;
    g_Settings.BitRate = 16;
    g_Settings.MusicVolume = g_Settings.SoundVolume = g_Settings.MotionBlur = g_Settings.Mouse = 0.9f;
    g_Settings.Aniso = 4;
    g_Settings.Charset = 1;
    // A new capture per case, so each log check sees only its own load.
    LogCapture log;
    ASSERT_EQ(LoadText(c.text), S_OK) << c.text;
    EXPECT_TRUE(c.isDefault()) << c.text;
    EXPECT_TRUE(log.Contains("out of range")) << c.text;
  }
}

// With no file, the load fails and logs, and the value set beforehand stays; garbled bytes load
// with S_OK and change nothing.
TEST_F(SettingsTest, MissingOrBrokenFileKeepsTheSettings) {
  g_Settings.ScreenWidth = 1024;
  {
    LogCapture log;
    EXPECT_TRUE(FAILED(CHLoader().LoadSettings("Halvo.cfg")));
    EXPECT_TRUE(log.Contains("Can't read settings file Halvo.cfg"));
  }
  EXPECT_EQ(g_Settings.ScreenWidth, 1024);

  // Binary rubbish: read without a crash, nothing usable in it.
  ResetSettings();
  static const char kRubbish[] = "\x00\xff\x01 garbage\n\x7f\x80 \"\"\n[\n]]] ^^\n";
  // sizeof minus one drops the terminating null; passing the length keeps the embedded zero byte
  // in the string.
  std::string rubbish(kRubbish, sizeof kRubbish - 1);
  for (int i = 0; i < 256; ++i) rubbish += static_cast<char>((i * 37) & 0xff);
  ASSERT_EQ(LoadText(rubbish), S_OK);
  EXPECT_TRUE(Tie(g_Settings) == Tie(CHSettings{}));
}

// The folder does not exist, so the write fails, returns false and logs.
TEST_F(SettingsTest, UnwritableFileIsReported) {
  LogCapture log;
  EXPECT_FALSE(CHLoader().SaveSettings("missing_folder/Halvo.cfg"));
  EXPECT_TRUE(log.Contains("Can't write settings file"));
}

}  // namespace
