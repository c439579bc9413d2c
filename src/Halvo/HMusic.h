// A music player. For now only the state the framework reads and the
// operations it calls, without playback.
#pragma once
#include "HResult.h"

class CHMusic {
 public:
  CHMusic() = default;
  virtual ~CHMusic() = default;

  // Stops playback keeping the position (only with a track loaded).
  HRESULT Pause();
  // Plays on from the kept position (only with a track loaded).
  bool Resume();
  // Stops and rewinds (only with a track loaded).
  void Stop();
  // Once per frame: advances fades.
  HRESULT Update();
  // Frames between two fade steps.
  void SetUpdateInterval(int frames) { m_UpdateInterval = frames; }

  bool IsLoaded() const { return m_Loaded; }
  bool IsPlaying() const { return m_Playing; }
  bool IsPaused() const { return m_Paused; }

 protected:
  bool m_Loaded = false;
  bool m_Playing = false;
  bool m_Paused = false;
  int m_UpdateInterval = 0;
};

extern CHMusic* g_Music1;
extern CHMusic* g_Music2;
