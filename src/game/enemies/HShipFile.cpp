/*
 * Reads a ship file into the CHShipFile fields. The file holds five numbers, then a weapon mount
 * count with four lines per mount, then an engine count with seven lines per engine. Each value
 * sits after the first colon of its line, in that fixed order. A missing file leaves every field
 * as it was and returns false. A short or malformed file keeps the defaults for what it lacks and
 * logs once at the end. Mounts and engines past the given maximum are still read, so the lines
 * that follow stay in step, but they are dropped.
 */
#include "game/enemies/HShipFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "Halvo/files/HFile.h"
#include "Halvo/files/HLineReader.h"
#include "platform/HLog.h"

namespace {

// The ship file, line by line: the value after the first colon of each line.
// A missing line or a value that is no number gives the default and marks the
// file, so that one log line names it.
class CHShipFileReader {
 public:
  CHShipFileReader(const char* data, unsigned size) : m_Lines(data, size) {}

  // Running out of lines marks the file short, and from then on every read returns its fallback.
  // The label before the colon is dropped.
  bool Next(std::string* value) {
    std::string line;
    if (!m_Lines.NextLine(line)) {
      m_Short = true;
      return false;
    }
    CHTokenizer tokens(line, ":", true);
    std::string label;
    tokens.NextToken(label);
    value->clear();
    tokens.NextToken(*value);
    return true;
  }
  float Float(float fallback) {
    std::string value;
    if (!Next(&value)) return fallback;
    return Number(value, fallback);
  }
  int Int(int fallback) {
    const float n = Float(static_cast<float>(fallback));
    // The value is clamped to ±1e6 before the conversion so it always fits an int. The conversion
    // truncates toward zero, so 2.9 gives 2.
    return n < -1.0e6f ? -1000000 : n > 1.0e6f ? 1000000 : static_cast<int>(n);
  }
  std::string Text() {
    std::string value;
    Next(&value);
    return value;
  }
  // Fewer than three space-separated parts marks the file bad, and the missing components stay 0.
  D3DXVECTOR3 Vector() {
    std::string value;
    if (!Next(&value)) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    CHTokenizer parts(value, " ", false);
    float c[3] = {0.0f, 0.0f, 0.0f};
    std::string part;
    for (float& v : c) {
      if (!parts.NextToken(part)) {
        m_Bad = true;
        break;
      }
      v = Number(part, 0.0f);
    }
    return D3DXVECTOR3(c[0], c[1], c[2]);
  }
  bool IsShort() const { return m_Short; }
  bool IsBad() const { return m_Bad; }

 private:
  float Number(const std::string& text, float fallback) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    // Text with no digits, out-of-range values, infinities and NaN all give the fallback. Text
    // after a number is accepted, so "12abc" gives 12.
    if (end == begin || errno == ERANGE || !std::isfinite(value)) {
      m_Bad = true;
      return fallback;
    }
    return value;
  }

  CHLineReader m_Lines;
  bool m_Short = false;
  bool m_Bad = false;
};

}  // namespace

bool CHShipFile::Read(const std::string& name, const char* who, int typeIndex, int maxMounts, int maxEngines) {
  CHFile file(name, false);
  if (FAILED(file.Load())) {
    HLog("%s: no ship file \"%s\"; type %d flies with the defaults\n", who, name.c_str(), typeIndex);
    return false;
  }
  CHShipFileReader info(reinterpret_cast<const char*>(file.Data()), file.Size());
  scaleFactor = info.Float(1.0f);
  maxLife = info.Float(1.0f);
  maxShield = info.Float(0.0f);
  shieldRegen = info.Float(0.0f);
  speed = info.Float(speed);

  const int mountCount = info.Int(0);
  if (mountCount > maxMounts)
    HLog("%s: \"%s\" gives %d weapon mounts; the first %d are used\n", who, name.c_str(), mountCount, maxMounts);
  for (int i = 0; i < mountCount && !info.IsShort(); ++i) {
    CHWeaponMount mount;
    const std::string word = info.Text();
    const int batteryType = info.Int(0);
    mount.fireInterval = info.Float(1.0f);
    // Mount positions are scaled by the scaleFactor read first in the file.
    mount.position = info.Vector() * scaleFactor;
    // A mount cut off by the end of the file is dropped whole.
    if (info.IsShort()) break;
    mount.kind = CHWeaponMount::KindOfWord(word);
    if (mount.kind == HMOUNT_NONE)
      HLog("%s: \"%s\" names an unknown weapon \"%s\"; that mount never fires\n", who, name.c_str(), word.c_str());
    // Mounts past the maximum are still read, so the engine count is taken from the right line.
    if (i >= maxMounts) continue;
    mount.CreateBatteries(batteryType);
    mounts.push_back(std::move(mount));
  }

  // A file that ends inside the mount section gives no engines.
  const int engineCount = info.IsShort() ? 0 : info.Int(0);
  if (engineCount > maxEngines)
    HLog("%s: \"%s\" gives %d engines; the first %d are used\n", who, name.c_str(), engineCount, maxEngines);
  for (int i = 0; i < engineCount && !info.IsShort(); ++i) {
    CHEngineMount engine;
    engine.position = info.Vector();
    engine.flameDefinition = info.Text();
    engine.trailTexture = info.Text();
    // The trail width is scaled by scaleFactor. The point count is read as a float.
    engine.trailWidth = info.Float(0.0f) * scaleFactor;
    engine.trailPoints = info.Float(0.0f);
    engine.trailInterval = info.Float(0.1f);
    engine.flameScale = info.Vector();
    if (info.IsShort()) break;
    if (i >= maxEngines) continue;
    engines.push_back(std::move(engine));
  }
  if (info.IsShort() || info.IsBad())
    HLog("%s: \"%s\" is %s; the missing values take their defaults\n", who, name.c_str(),
         info.IsShort() ? "short" : "not all numbers");
  return true;
}
