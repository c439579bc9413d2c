// The sound store: every sound effect by file name, loaded from the "Sounds"
// folder of the data folder on first request. One file may have several
// instances: shared requests get the first one, unique requests reserve one
// that no one holds (making a new instance when all are reserved).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Halvo/audio/HSound.h"

class CHSoundManager {
 public:
  explicit CHSoundManager(ISoundSystem* device);
  virtual ~CHSoundManager();

  // unique 0: the first instance of that name (exact, case-sensitive);
  // unique 1: the first instance of that name that is not reserved, reserved
  // now. A new instance is loaded when none fits. Never null: a sound whose
  // file can't be loaded is silent.
  CHSoundBuffer* GetSound(const std::string& name, int is3D, int unique);
  // Stops and rewinds every sound and ends every reservation.
  void StopAll();
  // Gives every sound the "soundvolume" setting.
  void SetVolumeAll();
  // Stops and deletes every sound.
  void ReleaseAll();

  size_t Count() const { return m_Entries.size(); }

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<CHSoundBuffer> sound;
  };
  std::vector<Entry> m_Entries;
  ISoundSystem* m_Device;
};
