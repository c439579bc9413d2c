// The command manager: the one channel between game objects, screens, input
// and sound. Senders leave text commands in named mailboxes; every reader
// walks the mailboxes it knows once per frame. Reading removes nothing: a
// command lives for the number of extra frames its sender chose and is
// dropped by the ageing at the end of the frame. Beside the mailboxes the
// manager keeps three timed lists of records: the player's shots, hazards to
// the player's ship and positional sound events.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/HMath.h"

// One entry of a mailbox.
struct CHCommand {
  std::string command;   // the command name readers compare
  std::string argument;  // parameters as text, usually numbers joined by commas; may be empty
  int32_t frames;        // extra frames to live
};

// One shot of the player's guns, entered every frame for every flying shot.
// A target tests it as a ray from tail along direction of length
// |head − tail| + reach and reports a hit by posting tag to
// "fighter_hit" + replyChannel.
struct CHPlayerShot {
  D3DXVECTOR3 head;       // the shot's point after this frame's move
  D3DXVECTOR3 direction;  // unit vector of flight
  float damage;
  float reach;            // length added to the tested segment
  int32_t replyChannel;
  D3DXVECTOR3 tail;       // the shot's point before this frame's move
  std::string kind;       // the gun's kind; targets weigh the damage by it
  std::string tag;        // the shot's number as decimal text
  int32_t frames;
};

// A hazard to the player's ship: the segment start..end. The ship reports a
// hit by posting number to "cease_fire" + replyChannel.
struct CHEnemyShot {
  D3DXVECTOR3 start;
  D3DXVECTOR3 end;
  float damage;
  int32_t number;
  int32_t replyChannel;
  std::string tag;  // "1" an enemy laser shot, "0" an explosion blast
  int32_t frames;
};

// A sound to be played at a place.
struct CHSoundEvent {
  std::string name;
  D3DXVECTOR3 position;
  int32_t frames;
};

// Lists, not vectors: a reader may post (even to the mailbox it walks) while
// it iterates, and appending never disturbs its iteration.
typedef std::list<CHCommand> CHCommandList;

class CHCommandManager {
 public:
  CHCommandManager();
  virtual ~CHCommandManager();

  CHCommandManager(const CHCommandManager&) = delete;
  CHCommandManager& operator=(const CHCommandManager&) = delete;

  // Appends a command to target's mailbox, creating the mailbox when it is
  // missing. Equal commands are not merged.
  void Post(const std::string& target, const std::string& command, const std::string& argument, int frames);
  // The mailbox of that name, or null when nothing was ever posted to it (it
  // is never created here). Once created a mailbox stays, possibly empty, and
  // the pointer stays valid for the manager's life. Readers must not remove
  // entries.
  const CHCommandList* GetMailbox(const std::string& name) const;
  // Number of mailboxes created so far.
  size_t GetMailboxCount() const { return m_Mailboxes.size(); }

  void AddPlayerShot(const D3DXVECTOR3& head, const D3DXVECTOR3& direction, float damage, float reach,
                     int replyChannel, const D3DXVECTOR3& tail, const std::string& kind,
                     const std::string& tag, int frames);
  // Writes tag and frames into the caller's own record, then appends a copy of it.
  void AddPlayerShotCopy(CHPlayerShot& shot, const std::string& tag, int frames);
  void AddEnemyShot(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float damage, int number,
                    int replyChannel, const std::string& tag, int frames);
  void AddSoundEvent(const std::string& name, const D3DXVECTOR3& position, int frames);

  const std::list<CHPlayerShot>& GetPlayerShots() const { return m_PlayerShots; }
  const std::list<CHEnemyShot>& GetEnemyShots() const { return m_EnemyShots; }
  const std::list<CHSoundEvent>& GetSoundEvents() const { return m_SoundEvents; }

  // The ageing step, last in every active frame: in every mailbox and timed
  // list an entry with no frames left is removed, any other loses one frame.
  // An entry posted in frame t with k extra frames is thus visible until the
  // ageing at the end of frame t + k. Empty mailboxes stay.
  void Update();

 private:
  std::unordered_map<std::string, CHCommandList> m_Mailboxes;
  std::list<CHPlayerShot> m_PlayerShots;
  std::list<CHEnemyShot> m_EnemyShots;
  std::list<CHSoundEvent> m_SoundEvents;
};

extern CHCommandManager* g_CommandManager;

// Appends the comma-separated fields of text to out (out is not cleared).
// Two commas in a row give an empty field, a comma at the very end gives no
// further field, an empty text gives none; every field is trimmed.
void SplitString(const std::string& text, std::vector<std::string>& out);
