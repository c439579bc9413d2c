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

 protected:
  // Sounds of this object by name (not owned); subclasses fill the table when
  // they load and look sounds up when they play them.
  std::unordered_map<std::string, CHSoundBuffer*> m_Sounds;
  std::string m_Name;
};
