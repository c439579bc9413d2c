// The audio device: opens the sound output in the settings' format, holds the
// one 3-D listener and owns the sound store. Every part of the game that
// makes a sound asks it for a CHSoundBuffer and plays it itself.
#pragma once
#include <memory>
#include <string>

#include "platform/HResult.h"
#include "Halvo/audio/HSound.h"
#include "platform/HWindowSystem.h"

struct D3DXVECTOR3;
class CHSoundManager;

class CHAudio {
 public:
  CHAudio();
  virtual ~CHAudio();

  // Opens the sound device of the installed sound system in the settings'
  // format and creates the sound store; negative when there is no device.
  HRESULT Init(HWND window);
  // The store's sound of that file name (see CHSoundManager::GetSound); null
  // only before Init.
  CHSoundBuffer* GetSound(const std::string& name, int is3D, int unique);
  // Places a 3-D sound (world position and velocity).
  void SetSoundPosition(CHSoundBuffer* sound, const D3DXVECTOR3* position, const D3DXVECTOR3* velocity);
  // The 3-D sound's minimum and maximum distance.
  void SetSoundDistances(CHSoundBuffer* sound, float minimum, float maximum);
  // Moves and turns the listener: at position facing front, top (0, 0, 1).
  void SetListener(const D3DXVECTOR3* position, const D3DXVECTOR3* front);
  // Gives every loaded sound the "soundvolume" setting.
  void ApplySoundVolume();

  CHSoundManager* SoundManager() const { return m_SoundManager.get(); }

 private:
  HWND m_Window = nullptr;
  ISoundSystem* m_Device = nullptr;
  std::unique_ptr<CHSoundManager> m_SoundManager;
};

extern CHAudio* g_Audio;
