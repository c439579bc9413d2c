// Reading the mail the guns get back from the enemies, through one bounded
// parser for all guns: hit replies in "fighter_hit0/1/2" (the shot's id as
// command, the hit point "%f,%f,%f" as argument) and the enemy rockets that
// the rocket batteries post to "enemy_lasers" (nine comma-separated fields:
// position, three further numbers, 1.0, the rocket's id, the battery kind 2;
// argument "1"). Entries that do not parse are passed over; the first such
// entry a gun meets is logged once.
#pragma once
#include <cstdint>
#include <string>

#include "platform/HMath.h"

struct CHCommand;

// A whole decimal integer (surrounding blanks allowed); false otherwise.
bool ParseWholeInt(const std::string& text, int32_t* out);
// Three comma-separated finite numbers; false otherwise.
bool ParsePoint(const std::string& text, D3DXVECTOR3* out);

// The first entry of the reply mailbox whose command is the id. With
// `point`, the entry's argument must hold the hit point, which is stored
// there; an entry whose point does not parse is passed over. `logged`
// remembers whether a bad entry was reported already.
const CHCommand* FindReply(const std::string& mailbox, int32_t id, D3DXVECTOR3* point, bool* logged);

// The reply mailboxes of the three shot groups.
extern const std::string g_ReplyMailbox[3];

// One enemy rocket read from "enemy_lasers".
struct HEnemyRocket {
  D3DXVECTOR3 position;
  int32_t id;
};

// Walks "enemy_lasers" and calls `hit` with every well-formed rocket entry
// (argument "1", nine numeric fields, battery kind 2) until it returns true.
template <typename F>
bool ForEachEnemyRocket(F hit, bool* logged);

// The rocket of one entry: 1 a rocket, 0 another kind or argument, -1 an
// entry that does not parse (logged once through `logged`).
int ReadEnemyRocket(const CHCommand& entry, HEnemyRocket* out, bool* logged);

// The three posts of a shot that brings down an enemy rocket: "cease_fire2"
// to the battery, the shot's own reply in `replyMailbox` (1 extra frame, with
// `replyPoint` or an empty argument), and "score" "5" to the heads-up display.
void PostRocketDown(const HEnemyRocket& rocket, const char* replyMailbox, int32_t shotId, bool replyPoint);

// A beam from `origin` along the unit `direction` over `length` brings down
// the first enemy rocket whose half-unit box it crosses, with the posts of
// PostRocketDown (reply in "fighter_hit2" with the point). True when one fell.
bool ShootDownRocketOnRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float length, int32_t shotId,
                          bool* logged);

// --- template ---
#include "Halvo/core/HCommandManager.h"

template <typename F>
bool ForEachEnemyRocket(F hit, bool* logged) {
  static const std::string kMailbox("enemy_lasers");
  const CHCommandList* list = g_CommandManager ? g_CommandManager->GetMailbox(kMailbox) : nullptr;
  if (!list) return false;
  HEnemyRocket rocket;
  for (const CHCommand& entry : *list) {
    if (ReadEnemyRocket(entry, &rocket, logged) != 1) continue;
    if (hit(rocket)) return true;
  }
  return false;
}
