// The named object: base of nearly every engine and game class that lives in
// the frame loop. It carries a name, a table of the object's sounds by name,
// a one-time initialisation and a per-frame update.
#pragma once
#include <string>
#include <unordered_map>

#include "platform/HResult.h"

class CHSoundBuffer;

class CHObject {
 public:
  CHObject();
  explicit CHObject(const std::string& name);
  // Forgets the sound table's entries; the buffers belong to the audio
  // device's sound store and stay alive.
  virtual ~CHObject();

  // Loads what the object needs; 0 here. A negative result is a failure.
  virtual HRESULT Init();
  // One frame; dt is the frame time in seconds, already scaled by the game
  // speed. 0 here. A negative result is a failure.
  virtual HRESULT Update(float dt);

  const std::string& GetName() const { return m_Name; }
  // The sound of that name in the object's table; null when it has none.
  CHSoundBuffer* FindSound(const std::string& name) const {
    auto it = m_Sounds.find(name);
    return it == m_Sounds.end() ? nullptr : it->second;
  }

 protected:
  // Sounds of this object by name (not owned); subclasses fill the table when
  // they load and look sounds up when they play them.
  std::unordered_map<std::string, CHSoundBuffer*> m_Sounds;
  std::string m_Name;
};
