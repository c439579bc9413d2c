// The audio device and its sound store. For now only the operations the
// engine calls, without a sound device: every sound is silent.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "HResult.h"
#include "HWindowSystem.h"

struct D3DXVECTOR3;

// One loaded sound.
class CHSoundBuffer {
 public:
  explicit CHSoundBuffer(const std::string& name) : m_Name(name) {}
  virtual ~CHSoundBuffer() = default;
  // Sets the play position to the start.
  HRESULT Rewind();
  // One play from the current position.
  HRESULT Play(DWORD priority, DWORD flags);
  const std::string& Name() const { return m_Name; }

 private:
  std::string m_Name;
};

class CHAudio {
 public:
  CHAudio();
  virtual ~CHAudio();
  // Opens the sound device in the settings' format; negative on failure.
  HRESULT Init(HWND window);
  // The one shared buffer of a sound file of the "Sounds" folder (loaded on
  // first request and kept for the whole run); null when it can't be loaded.
  // The caller neither owns nor releases it.
  CHSoundBuffer* GetSound(const std::string& name, int positional, int unique);
  // Places the listener at position facing front, z up.
  void SetListener(const D3DXVECTOR3* position, const D3DXVECTOR3* front);

 private:
  std::vector<std::unique_ptr<CHSoundBuffer>> m_Store;
};

extern CHAudio* g_Audio;
