/*
 * Reads the mail the guns get back and sends the posts of a hit. It rests on strict field parsers
 * that refuse empty text, trailing junk, and out-of-range or non-finite numbers. FindReply looks
 * up a shot's hit reply, and ReadEnemyRocket sorts one "enemy_lasers" entry. ShootDownRocketOnRay
 * tests a beam against each such rocket and, on a hit, sends the three posts of PostRocketDown.
 * The caller's `logged` flag is passed through all of them, so across the calls that share it only
 * the first malformed entry is logged.
 */
#include "game/weapons/HShotMail.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/scene/HTransform.h"
#include "platform/HLog.h"

namespace {

// errno is cleared first so that ERANGE speaks for this call only. end == p means nothing was
// read, and isfinite refuses the "inf" and "nan" that strtof accepts. Only blanks may follow the
// number: "1.5 " gives 1.5, while "1.5x" fails.
bool ParseFloatField(const std::string& text, float* out) {
  const char* p = text.c_str();
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(p, &end);
  if (end == p || errno == ERANGE || !std::isfinite(value)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *out = value;
  return true;
}

// A null flag turns logging off.
void LogOnce(bool* logged, const char* what, const CHCommand& entry) {
  if (!logged || *logged) return;
  *logged = true;
  HLog("guns: ignored a malformed %s (\"%s\" \"%s\")\n", what, entry.command.c_str(), entry.argument.c_str());
}

}  // namespace

// Same rules as ParseFloatField, for an integer. The range test also refuses values that a 64-bit
// long holds but int32_t does not, such as "3000000000".
bool ParseWholeInt(const std::string& text, int32_t* out) {
  const char* p = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// *out is written only when all three fields parse, so a failed call leaves it unchanged.
bool ParsePoint(const std::string& text, D3DXVECTOR3* out) {
  std::vector<std::string> fields;
  SplitString(text, fields);
  if (fields.size() != 3) return false;
  float v[3];
  for (int i = 0; i < 3; ++i)
    if (!ParseFloatField(fields[static_cast<size_t>(i)], &v[i])) return false;
  *out = D3DXVECTOR3(v[0], v[1], v[2]);
  return true;
}

const std::string g_ReplyMailbox[3] = {"fighter_hit0", "fighter_hit1", "fighter_hit2"};

// A matching entry whose point does not parse is skipped and the scan goes on, so a later
// well-formed entry with the same id can still be returned. *point is written only by a successful
// parse.
const CHCommand* FindReply(const std::string& mailbox, int32_t id, D3DXVECTOR3* point, bool* logged) {
  const CHCommandList* list = g_CommandManager ? g_CommandManager->GetMailbox(mailbox) : nullptr;
  if (!list) return nullptr;
  for (const CHCommand& entry : *list) {
    int32_t tag = 0;
    if (!ParseWholeInt(entry.command, &tag)) {
      LogOnce(logged, "hit reply", entry);
      continue;
    }
    if (tag != id) continue;
    if (point && !ParsePoint(entry.argument, point)) {
      LogOnce(logged, "hit reply", entry);
      continue;
    }
    return &entry;
  }
  return nullptr;
}

// Entries with another argument return 0 before any parsing, so they are never logged. The kind is
// checked only after all nine fields parse, so a malformed entry of any kind gives -1. Fields 3 to
// 6 are parsed but not kept.
int ReadEnemyRocket(const CHCommand& entry, HEnemyRocket* out, bool* logged) {
  if (entry.argument != "1") return 0;
  std::vector<std::string> fields;
  SplitString(entry.command, fields);
  int32_t kind = 0, id = 0;
  float v[3];
  bool good = fields.size() == 9 && ParseWholeInt(fields[8], &kind) && ParseWholeInt(fields[7], &id);
  for (int i = 0; good && i < 7; ++i) {
    float f = 0.0f;
    good = ParseFloatField(fields[static_cast<size_t>(i)], &f);
    if (i < 3) v[i] = f;
  }
  if (!good) {
    LogOnce(logged, "enemy rocket", entry);
    return -1;
  }
  if (kind != 2) return 0;
  out->position = D3DXVECTOR3(v[0], v[1], v[2]);
  out->id = id;
  return 1;
}

void PostRocketDown(const HEnemyRocket& rocket, const char* replyMailbox, int32_t shotId, bool replyPoint) {
  if (!g_CommandManager) return;
  char point[192], id[24];
  std::snprintf(point, sizeof(point), "%f,%f,%f", rocket.position.x, rocket.position.y, rocket.position.z);
  std::snprintf(id, sizeof(id), "%d", rocket.id);
  g_CommandManager->Post("cease_fire2", id, point, 0);
  std::snprintf(id, sizeof(id), "%d", shotId);
  g_CommandManager->Post(replyMailbox, id, replyPoint ? point : "", 1);
  g_CommandManager->Post("game_interface", "score", "5", 0);
}

// Rockets are tried in mailbox order, not by distance. The first box the ray crosses ends the
// walk, and later rockets are not tested.
bool ShootDownRocketOnRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float length, int32_t shotId,
                          bool* logged) {
  return ForEachEnemyRocket(
      [&](const HEnemyRocket& rocket) {
        const CHTransform box(D3DXVECTOR4(rocket.position, 1.0f), D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f));
        D3DXVECTOR4 at;
        float distance = length;
        D3DXPLANE plane;
        if (!box.RayIntersect(D3DXVECTOR4(origin, 1.0f), D3DXVECTOR4(direction, 0.0f), &at, &distance, &plane))
          return false;
        PostRocketDown(rocket, "fighter_hit2", shotId, true);
        return true;
      },
      logged);
}
