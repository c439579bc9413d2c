// The mission file: positional "label: value" lines, read strictly in order
// whatever their labels say. Lines past the end read as empty (names empty,
// numbers 0); text where a number belongs reads as 0. Every fault found is
// named in one log line; whatever can be read is kept.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Halvo/files/HFile.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/scene/HBezierPath.h"
#include "game/mission/HArcadeMission.h"
#include "platform/HLog.h"

namespace {

// Counts above this are taken as a broken file, not as a mission.
constexpr int kMaxCount = 1000;

// Each read consumes exactly one line, so the order of the caller's Value, Real, Integer and Count
// calls is the file layout.
class CHMissionReader {
 public:
  CHMissionReader(const std::string& name, const char* data, unsigned size) : m_Name(name), m_Lines(data, size) {}

  // The value of the next line; empty past the end of the file.
  std::string Value() {
    std::string line;
    // Only the first missed line is logged. m_Short stays set afterwards, so callers can test
    // IsShort once the file has run out.
    if (!m_Lines.NextLine(line)) {
      if (!m_Short) HLog("mission: \"%s\" ends early; the missing lines read as empty\n", m_Name.c_str());
      m_Short = true;
      return std::string();
    }
    // The label before the colon is dropped unread and the value is the second field, e.g. "Waves:
    // 3" gives "3".
    CHTokenizer tokens(line, ":", true);
    std::string label, value;
    tokens.NextToken(label);
    tokens.NextToken(value);
    return value;
  }
  float Real() { return RealOf(Value()); }
  int Integer() { return IntegerOf(Value()); }
  // A count: negative reads as 0, a huge one is cut and named.
  int Count(const char* what) {
    // Integer already turns anything beyond ±1,000,000 into 0, so only 1,001 to 1,000,000 are cut
    // here: 5000 logs and reads 1000, while -4 reads 0 without a log.
    int n = Integer();
    if (n > kMaxCount) {
      HLog("mission: \"%s\" gives %d %s; the first %d are read\n", m_Name.c_str(), n, what, kMaxCount);
      n = kMaxCount;
    }
    return n < 0 ? 0 : n;
  }

  float RealOf(const std::string& text) {
    // "inf" passes Check because strtod reads it, and the isfinite test then turns it into 0.
    const float v = static_cast<float>(std::atof(text.c_str()));
    Check(text);
    return std::isfinite(v) ? v : 0.0f;
  }
  int IntegerOf(const std::string& text) {
    Check(text);
    // strtol sets errno only on overflow, so a stale ERANGE from an earlier call would zero a good
    // number.
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // Out-of-range numbers read as 0 and are not clamped. strtol stops at the first non-digit, so
    // "3.7" reads 3.
    if (errno == ERANGE || v > 1000000 || v < -1000000) {
      HLog("mission: \"%s\": the number \"%s\" is out of range; it reads as 0\n", m_Name.c_str(), text.c_str());
      return 0;
    }
    return static_cast<int>(v);
  }
  bool IsShort() const { return m_Short; }
  const std::string& Name() const { return m_Name; }

 private:
  // A non-empty value that does not start with a number is named once per line.
  void Check(const std::string& text) {
    if (text.empty()) return;
    char* end = nullptr;
    (void)std::strtod(text.c_str(), &end);
    // end stays at the start only when no number begins the text, so "12abc" passes silently while
    // "abc" is logged. Empty text is never logged.
    if (end == text.c_str())
      HLog("mission: \"%s\": \"%s\" is not a number; it reads as 0\n", m_Name.c_str(), text.c_str());
  }

  std::string m_Name;
  CHLineReader m_Lines;
  bool m_Short = false;
};

// Splits at the separator with double-quote grouping and trims each field.
std::vector<std::string> Fields(const std::string& text, const char* separator) {
  CHTokenizer tokens(text, separator, true);
  std::vector<std::string> out;
  std::string field;
  while (tokens.NextToken(field)) out.push_back(field);
  return out;
}

// A name's position equals its HBonusType code, from TimeDown at 0 to Rocket2Up at 18.
constexpr const char* kBonusNames[HBONUS_TYPES] = {
    "TimeDown", "TimeUp", "Repair",   "Field1",    "Field2",  "Field3", "Laser1",    "Laser2",    "Rocket1",  "Rocket2",
    "Rate",     "LifeUp", "LifeDown", "Targeting", "ForceUp", "Plasma", "Lightning", "Rocket1Up", "Rocket2Up"};

}  // namespace

// A bucket in 0 to 192, with each character taken as a signed byte. For "Rate": 82, 5*82+97 = 507,
// 5*507+116 = 2651, 5*2651+101 = 13356, and 13356 % 193 = 39.
uint32_t CHBonusTable::Bucket(const std::string& name) {
  uint32_t h = 0;
  for (char c : name) h = 5u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return h % 193u;
}

// Linear exact-name search; a new name is appended with a default setting. The returned reference
// is good only until the next insertion.
CHBonusSetting& CHBonusTable::operator[](const std::string& name) {
  for (Entry& e : m_Entries)
    if (e.name == name) return e.setting;
  m_Entries.push_back(Entry{name, CHBonusSetting{}});
  return m_Entries.back().setting;
}

// Orders by bucket, lowest first; within a bucket the latest insertion comes first, so A then B in
// one bucket come out as B, A.
std::vector<std::pair<std::string, CHBonusSetting>> CHBonusTable::Ordered() const {
  std::vector<size_t> order(m_Entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    const uint32_t ba = Bucket(m_Entries[a].name), bb = Bucket(m_Entries[b].name);
    if (ba != bb) return ba < bb;
    return a > b;  // the later insertion heads its bucket
  });
  std::vector<std::pair<std::string, CHBonusSetting>> out;
  for (size_t i : order) out.emplace_back(m_Entries[i].name, m_Entries[i].setting);
  return out;
}

// Matching is exact, case included; an unknown or empty name gives code 0, TimeDown.
int32_t CHArcadeMission::BonusTypeFromName(const std::string& name) {
  for (int32_t code = 0; code < HBONUS_TYPES; ++code)
    if (name == kBonusNames[code]) return code;
  return HBONUS_TIMEDOWN;
}

void CHArcadeMission::ParseMission(const std::string& fileName) {
  const std::string path = "Halvo\\Missions\\" + fileName;
  CHFile file(path, false);
  // If the file is missing, m_Waves and the bonus settings stay as they were.
  if (FAILED(file.Load())) {
    HLog("mission: no mission file \"%s\"; the level has no waves\n", path.c_str());
    return;
  }
  CHMissionReader in(fileName, reinterpret_cast<const char*>(file.Data()), file.Size());

  // Layout: drop chance, bonus count and lines, then wave count and waves. Only values above 1 are
  // capped.
  m_BonusChance = in.Real();
  if (m_BonusChance > 1.0f) m_BonusChance = 1.0f;
  const int bonusLines = in.Count("bonus lines");
  for (int i = 0; i < bonusLines; ++i) {
    // The line "Repair; 2; 0.5" gives limit 2 and weight 0.5; missing fields read as 0.
    const std::vector<std::string> f = Fields(in.Value(), ";");
    const std::string name = f.empty() ? std::string() : f[0];
    if (!name.empty()) {
      bool known = false;
      for (const char* n : kBonusNames) known = known || name == n;
      if (!known)
        HLog("mission: \"%s\" names an unknown bonus \"%s\"; it counts as TimeDown\n", fileName.c_str(), name.c_str());
    }
    // An empty name still makes an entry under the empty key. A repeated name keeps its place but
    // takes the later line's numbers.
    CHBonusSetting& setting = m_BonusTable[name];
    setting.m_Limit = f.size() > 1 ? in.RealOf(f[1]) : 0.0f;
    setting.m_Weight = f.size() > 2 ? in.RealOf(f[2]) : 0.0f;
  }

  const int waves = in.Count("waves");
  if (waves == 0) HLog("mission: \"%s\" has no waves\n", fileName.c_str());
  for (int w = 0; w < waves; ++w) {
    CHMissionWave wave;
    // Per wave: duration, two skipped lines, fighter groups, then destroyer groups.
    wave.m_Duration = in.Real();
    (void)in.Value();  // a number nothing reads
    (void)in.Value();  // two numbers nothing reads
    const int fighterGroups = in.Count("fighter groups");
    for (int g = 0; g < fighterGroups; ++g) {
      CHEnemyGroup group;
      group.m_SplineName = in.Value();
      CHFile spline("Halvo\\Splines\\" + group.m_SplineName, false);
      // A missing or unreadable spline is logged and the group is kept with a null m_Spline, so
      // its remaining lines stay in step.
      if (!group.m_SplineName.empty() && SUCCEEDED(spline.Load())) {
        group.m_Spline = std::make_unique<CHBezierPath>();
        if (!group.m_Spline->Load(spline) || group.m_Spline->GetSegments().empty()) {
          HLog("mission: \"%s\": the spline \"%s\" is unreadable\n", fileName.c_str(), group.m_SplineName.c_str());
          group.m_Spline.reset();
        }
      } else {
        HLog("mission: \"%s\": no spline \"%s\"\n", fileName.c_str(), group.m_SplineName.c_str());
      }
      group.m_Interval = in.Real();
      group.m_Speed = in.Real();
      group.m_ArrivalLife = in.Real();
      const int ships = in.Count("ships");
      // The loop test and the break both stop at the line that ran out, so m_LiveCount counts only
      // ship types actually read.
      for (int s = 0; s < ships && !in.IsShort(); ++s) {
        const std::string value = in.Value();
        if (in.IsShort()) break;
        group.m_Types.push_back(in.IntegerOf(value));
        ++wave.m_LiveCount;
      }
      wave.m_FighterGroups.push_back(std::move(group));
    }
    const int destroyerGroups = in.Count("destroyer groups");
    for (int g = 0; g < destroyerGroups; ++g) {
      CHEnemyGroup group;
      // Nine numbers: position, direction, spread. "0 0 500 0 0 -2 10 5 0" gives direction
      // (0,0,-1) after normalising; missing numbers read 0.
      const std::vector<std::string> f = Fields(in.Value(), " ");
      float v[9] = {};
      for (size_t i = 0; i < 9 && i < f.size(); ++i) v[i] = in.RealOf(f[i]);
      group.m_Position = D3DXVECTOR3(v[0], v[1], v[2]);
      group.m_Direction = D3DXVECTOR3(v[3], v[4], v[5]);
      // A zero vector cannot be normalised, so +x replaces it first.
      if (D3DXVec3Length(&group.m_Direction) < 1e-6f) {
        HLog("mission: \"%s\": a destroyer group has no direction; it flies along +x\n", fileName.c_str());
        group.m_Direction = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
      }
      D3DXVec3Normalize(&group.m_Direction, &group.m_Direction);
      group.m_Spread = D3DXVECTOR3(v[6], v[7], v[8]);
      group.m_Interval = in.Real();
      group.m_Speed = in.Real();
      group.m_ArrivalLife = in.Real();
      const int ships = in.Count("ships");
      for (int s = 0; s < ships && !in.IsShort(); ++s) {
        const std::string value = in.Value();
        if (in.IsShort()) break;
        group.m_Types.push_back(in.IntegerOf(value));
        ++wave.m_LiveCount;
      }
      wave.m_DestroyerGroups.push_back(std::move(group));
    }
    m_Waves.push_back(std::move(wave));
  }
}
