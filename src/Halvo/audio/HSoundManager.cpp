/*
 * Keeps every loaded sound in load order, each with the name it was requested by. Lookups scan the
 * list in order. Entries own their sounds through unique_ptr, so handed-out pointers stay valid as
 * the list grows, until ReleaseAll or destruction.
 */
#include "Halvo/audio/HSoundManager.h"

#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"

CHSoundManager::CHSoundManager(ISoundSystem* device) : m_Device(device) {}

CHSoundManager::~CHSoundManager() { ReleaseAll(); }

CHSoundBuffer* CHSoundManager::GetSound(const std::string& name, int is3D, int unique) {
  for (Entry& entry : m_Entries) {
    if (entry.name != name || !entry.sound) continue;
    // A shared request returns the first match even when it is reserved, and reserves nothing.
    if (unique == 0) return entry.sound.get();
    if (!entry.sound->m_InUse) {
      entry.sound->m_InUse = true;
      return entry.sound.get();
    }
  }
  // is3D counts only here, for a new instance; an existing one is returned as it was made.
  auto sound = std::make_unique<CHSoundBuffer>(m_Device, "Halvo\\Sounds\\" + name, is3D);
  if (unique == 1) sound->m_InUse = true;
  m_Entries.push_back(Entry{name, std::move(sound)});
  return m_Entries.back().sound.get();
}

void CHSoundManager::StopAll() {
  for (Entry& entry : m_Entries) {
    if (!entry.sound) continue;
    entry.sound->Stop();
    entry.sound->Rewind();
    entry.sound->m_InUse = false;
  }
}

void CHSoundManager::SetVolumeAll() {
  for (Entry& entry : m_Entries)
    if (entry.sound) entry.sound->SetVolume(g_Settings.SoundVolume);
}

void CHSoundManager::ReleaseAll() {
  if (m_Entries.empty()) return;
  HLog("%d sounds found in memory\n", static_cast<int>(m_Entries.size()));
  for (Entry& entry : m_Entries) {
    if (!entry.sound) continue;
    entry.sound->Stop();
    entry.sound->Rewind();
    entry.sound.reset();
  }
  m_Entries.clear();
  HLog("sounds unloaded from memory successfully\n");
}
