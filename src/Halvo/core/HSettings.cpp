#include "Halvo/core/HSettings.h"

#include <cstdarg>
#include <cstdlib>
#include <climits>
#include <cstdio>
#include <string>

#include "Halvo/files/HFile.h"
#include "platform/HFileSystem.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"

CHSettings g_Settings;

void ResetSettings() { g_Settings = CHSettings{}; }

namespace {

// A file's text as it may appear in the log: at most 40 bytes, control and
// non-ASCII bytes shown as '?'.
std::string Printable(const std::string& text) {
  std::string out = text.substr(0, 40);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
  return out;
}

enum class Kind { Int, Float, Bool };

// One key of the settings file. A key with a check keeps its value only when
// the check accepts it; otherwise the field takes its default and the reason
// is logged. The checks keep values out that would break a reader (a 0 x 0
// screen in a division, a sound format the device cannot make).
struct SettingKey {
  const char* name;  // lower case, as the reader compares it
  Kind kind;
  int32_t CHSettings::*intField;
  float CHSettings::*floatField;
  bool CHSettings::*boolField;
  bool (*sane)(double value);
};

bool ScreenWidthSane(double v) { return v >= 320 && v <= 16384; }
bool ScreenHeightSane(double v) { return v >= 240 && v <= 16384; }
bool ChannelsSane(double v) { return v >= 1 && v <= 2; }
bool FrequencySane(double v) { return v >= 8000 && v <= 192000; }
bool BitRateSane(double v) { return v == 8 || v == 16; }
bool UnitSane(double v) { return v >= 0.0 && v <= 1.0; }  // also false for NaN
bool AnisoSane(double v) { return v >= 1 && v <= 16; }
bool CharsetSane(double v) { return v >= 0; }

constexpr SettingKey Int(const char* name, int32_t CHSettings::*field, bool (*sane)(double) = nullptr) {
  return {name, Kind::Int, field, nullptr, nullptr, sane};
}
constexpr SettingKey Float(const char* name, float CHSettings::*field, bool (*sane)(double) = nullptr) {
  return {name, Kind::Float, nullptr, field, nullptr, sane};
}
constexpr SettingKey Bool(const char* name, bool CHSettings::*field) {
  return {name, Kind::Bool, nullptr, nullptr, field, nullptr};
}

// The keys in the order the reader tests them.
const SettingKey kKeys[] = {
    Int("screenwidth", &CHSettings::ScreenWidth, ScreenWidthSane),
    Int("screenheight", &CHSettings::ScreenHeight, ScreenHeightSane),
    Bool("fullscreen", &CHSettings::FullScreen),
    // Any value but 16 selects the 32-bit back buffer, so every value is usable.
    Int("bitsperpixel", &CHSettings::BitsPerPixel),
    Int("channels", &CHSettings::Channels, ChannelsSane),
    Int("frequency", &CHSettings::Frequency, FrequencySane),
    Int("bitrate", &CHSettings::BitRate, BitRateSane),
    Float("musicvolume", &CHSettings::MusicVolume, UnitSane),
    Float("soundvolume", &CHSettings::SoundVolume, UnitSane),
    Float("motionblur", &CHSettings::MotionBlur, UnitSane),
    Int("joystick", &CHSettings::Joystick),
    Bool("fsaa", &CHSettings::FSAA),
    Bool("bloom", &CHSettings::Bloom),
    Bool("dxt5", &CHSettings::DXT5),
    Float("mouse", &CHSettings::Mouse, UnitSane),
    Bool("tails", &CHSettings::Tails),
    Bool("lowtex", &CHSettings::LowTex),
    Bool("nove", &CHSettings::NoVE),
    Bool("invert", &CHSettings::Invert),
    Bool("sharpen", &CHSettings::Sharpen),
    Bool("gibs", &CHSettings::Gibs),
    Bool("rocket", &CHSettings::Rocket),
    Bool("lens", &CHSettings::Lens),
    Bool("smoke", &CHSettings::Smoke),
    Bool("sparks", &CHSettings::Sparks),
    Bool("radial", &CHSettings::Radial),
    // The renderer limits the quality to the device's levels and maps unknown
    // aspect values to width / height, so both take any value.
    Int("quality", &CHSettings::Quality),
    Int("aspect", &CHSettings::Aspect),
    Bool("simplecontrols", &CHSettings::SimpleControls),
    Bool("usemotionblur", &CHSettings::UseMotionBlur),
    Bool("godmode", &CHSettings::GodMode),
    Bool("alllevels", &CHSettings::AllLevels),
    Int("aniso", &CHSettings::Aniso, AnisoSane),
    Int("charset", &CHSettings::Charset, CharsetSane),
};

void StoreSetting(const SettingKey& key, const std::string& value, const std::string& path) {
  static const CHSettings kDefaults;
  int32_t asInt = ParseInt(value);
  double asFloat = ParseFloat(value);
  switch (key.kind) {
    case Kind::Int:
      if (key.sane && !key.sane(asInt)) {
        HLog("Setting %s %s in %s is out of range, using the default %d\n", key.name, Printable(value).c_str(),
             path.c_str(), kDefaults.*key.intField);
        g_Settings.*key.intField = kDefaults.*key.intField;
      } else {
        g_Settings.*key.intField = asInt;
      }
      break;
    case Kind::Float: {
      // Checked as a double, so no value beyond the float range is converted.
      if (key.sane && !key.sane(asFloat)) {
        HLog("Setting %s %s in %s is out of range, using the default %.2f\n", key.name, Printable(value).c_str(),
             path.c_str(), kDefaults.*key.floatField);
        g_Settings.*key.floatField = kDefaults.*key.floatField;
      } else {
        g_Settings.*key.floatField = static_cast<float>(asFloat);
      }
      break;
    }
    case Kind::Bool:
      g_Settings.*key.boolField = asInt != 0;
      break;
  }
}

// Appends printf-style text formatted in the "C" locale.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n <= 0) return;
  if (static_cast<size_t>(n) < sizeof buffer) {
    out.append(buffer, static_cast<size_t>(n));
    return;
  }
  std::string longer(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(longer.data(), longer.size(), format, args);
  va_end(args);
  out.append(longer.data(), static_cast<size_t>(n));
}

// Switches the calling thread to the "C" locale while it lives, so numbers
// are written with a decimal point whatever the process locale is.
class CLocaleScope {
 public:
  CLocaleScope() {
    m_Locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (m_Locale != static_cast<locale_t>(0)) m_Previous = uselocale(m_Locale);
  }
  ~CLocaleScope() {
    if (m_Locale != static_cast<locale_t>(0)) {
      uselocale(m_Previous);
      freelocale(m_Locale);
    }
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t m_Locale = static_cast<locale_t>(0);
  locale_t m_Previous = static_cast<locale_t>(0);
};

}  // namespace

HRESULT CHLoader::LoadSettings(const std::string& path) {
  CHFile file(path, false);
  HRESULT hr = file.Load();
  if (FAILED(hr)) {
    HLog("Can't read settings file %s, keeping the current settings\n", path.c_str());
    return hr;
  }

  CHLineReader reader(reinterpret_cast<const char*>(file.Data()), file.Size());
  std::string line;
  while (reader.NextLine(line)) {
    CHTokenizer tokenizer(line, " ", true);
    std::string key, value;
    if (!tokenizer.NextToken(key) || !tokenizer.NextToken(value)) continue;
    ToLower(key);

    const SettingKey* match = nullptr;
    for (const SettingKey& candidate : kKeys)
      if (key == candidate.name) {
        match = &candidate;
        break;
      }
    if (match == nullptr) {
      HLog("Unknown setting %s in %s ignored\n", Printable(key).c_str(), path.c_str());
      continue;
    }
    StoreSetting(*match, value, path);
  }
  return S_OK;
}

bool CHLoader::SaveSettings(const std::string& path) {
  const CHSettings& s = g_Settings;
  std::string text;
  {
    CLocaleScope cLocale;
    Append(text, "ScreenWidth %d\n", s.ScreenWidth);
    Append(text, "ScreenHeight %d\n", s.ScreenHeight);
    Append(text, "FullScreen %d\n", s.FullScreen ? 1 : 0);
    Append(text, "BitsPerPixel %d\n\n", s.BitsPerPixel);
    Append(text, "Channels %d\n", s.Channels);
    Append(text, "Frequency %d\n", s.Frequency);
    Append(text, "BitRate %d\n\n", s.BitRate);
    Append(text, "MusicVolume %.2f\n", s.MusicVolume);
    Append(text, "SoundVolume %.2f\n", s.SoundVolume);
    Append(text, "MotionBlur %.2f\n", s.MotionBlur);
    Append(text, "Joystick %d\n", s.Joystick);
    Append(text, "Bloom %d\n", s.Bloom ? 1 : 0);
    Append(text, "FSAA %d\n", s.FSAA ? 1 : 0);
    Append(text, "DXT5 %d\n", s.DXT5 ? 1 : 0);
    Append(text, "Mouse %.2f\n", s.Mouse);
    Append(text, "Tails %d\n", s.Tails ? 1 : 0);
    Append(text, "LowTex %d\n", s.LowTex ? 1 : 0);
    Append(text, "NoVE %d\n", s.NoVE ? 1 : 0);
    Append(text, "Invert %d\n", s.Invert ? 1 : 0);
    Append(text, "Sharpen %d\n", s.Sharpen ? 1 : 0);
    Append(text, "Gibs %d\n", s.Gibs ? 1 : 0);
    Append(text, "Rocket %d\n", s.Rocket ? 1 : 0);
    Append(text, "Lens %d\n", s.Lens ? 1 : 0);
    Append(text, "Smoke %d\n", s.Smoke ? 1 : 0);
    Append(text, "Sparks %d\n", s.Sparks ? 1 : 0);
    Append(text, "Radial %d\n", s.Radial ? 1 : 0);
    Append(text, "Quality %d\n", s.Quality);
    Append(text, "SimpleControls %d\n", s.SimpleControls ? 1 : 0);
    Append(text, "UseMotionBlur %d\n\n", s.UseMotionBlur ? 1 : 0);
    Append(text, "Aspect %d\n", s.Aspect);
    Append(text, "Aniso %d\n", s.Aniso);
    Append(text, "Charset %d\n", s.Charset);
    if (s.GodMode) Append(text, "GodMode %d\n", 1);
    if (s.AllLevels) Append(text, "AllLevels %d\n", 1);
  }

  if (!WriteFileAtomic(path, text.data(), text.size())) {
    HLog("Can't write settings file %s\n", path.c_str());
    return false;
  }
  return true;
}
