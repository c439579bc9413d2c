/*
 * Implements the command manager's mailboxes and timed lists. The Post and Add calls append
 * records, GetMailbox hands readers a mailbox, and Update, run after the frame's readers, ages
 * every entry through the shared Age helper. The comma splitter used on command arguments is
 * defined here as well.
 */
#include "Halvo/core/HCommandManager.h"

#include "Halvo/files/HLineReader.h"
#include "platform/HLog.h"

CHCommandManager* g_CommandManager = nullptr;

namespace {

// Removes the entries whose lifetime has run out and counts the others down.
// An entry with no frames left goes; so does one posted with a negative
// count, which would otherwise be counted down for ever and never expire.
template <typename T>
void Age(std::list<T>& entries) {
  for (auto it = entries.begin(); it != entries.end();) {
    // An entry posted with frames 1 survives the first ageing with 0 left and is erased at the
    // second.
    if (it->frames <= 0) {
      it = entries.erase(it);
    } else {
      --it->frames;
      ++it;
    }
  }
}

}  // namespace

// The 100 is only the map's starting bucket count; it places no limit on the number of mailboxes.
CHCommandManager::CHCommandManager() : m_Mailboxes(100) {}

CHCommandManager::~CHCommandManager() {
  HLog("exiting CHCommandManager...\n");
  // Logs the number of mailboxes created, not the number of commands they still hold.
  HLog("commands: %d\n", static_cast<int>(m_Mailboxes.size()));
  m_SoundEvents.clear();
  m_EnemyShots.clear();
  m_PlayerShots.clear();
  m_Mailboxes.clear();
}

void CHCommandManager::Post(const std::string& target, const std::string& command, const std::string& argument,
                            int frames) {
  // The index operator creates the mailbox on its first post; the map's nodes do not move, so
  // pointers handed out by GetMailbox stay valid.
  m_Mailboxes[target].push_back(CHCommand{command, argument, frames});
}

const CHCommandList* CHCommandManager::GetMailbox(const std::string& name) const {
  auto it = m_Mailboxes.find(name);
  return it == m_Mailboxes.end() ? nullptr : &it->second;
}

void CHCommandManager::AddPlayerShot(const D3DXVECTOR3& head, const D3DXVECTOR3& direction, float damage,
                                     float reach, int replyChannel, const D3DXVECTOR3& tail,
                                     const std::string& kind, const std::string& tag, int frames) {
  m_PlayerShots.push_back(CHPlayerShot{head, direction, damage, reach, replyChannel, tail, kind, tag, frames});
}

void CHCommandManager::AddPlayerShotCopy(CHPlayerShot& shot, const std::string& tag, int frames) {
  shot.tag = tag;
  shot.frames = frames;
  m_PlayerShots.push_back(shot);
}

void CHCommandManager::AddEnemyShot(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float damage, int number,
                                    int replyChannel, const std::string& tag, int frames) {
  m_EnemyShots.push_back(CHEnemyShot{start, end, damage, number, replyChannel, tag, frames});
}

void CHCommandManager::AddSoundEvent(const std::string& name, const D3DXVECTOR3& position, int frames) {
  m_SoundEvents.push_back(CHSoundEvent{name, position, frames});
}

void CHCommandManager::Update() {
  for (auto& mailbox : m_Mailboxes) Age(mailbox.second);
  Age(m_PlayerShots);
  Age(m_EnemyShots);
  // A record added with frames 0 is visible only until the end of the frame in which it was added.
  Age(m_SoundEvents);
}

void SplitString(const std::string& text, std::vector<std::string>& out) {
  CHTokenizer tokenizer(text, ",", false);
  std::string field;
  while (tokenizer.NextToken(field)) out.push_back(field);
}
