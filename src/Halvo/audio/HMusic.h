// A music player: one mp3 track at a time from the "Music" folder of the data
// folder. A new track fades in; asking for another track while one plays
// fades the old one out, then loads the new one, which fades in and loops.
// Looping tracks restart at their end; Pause and Resume follow the window's
// activation.
#pragma once
#include <memory>
#include <string>

#include "platform/HMusicSystem.h"
#include "platform/HResult.h"

class CHMusic {
 public:
  // Fade factor change per second of frame time.
  static constexpr float kFadeSpeed = 2.745098f;

  CHMusic();
  virtual ~CHMusic();

  // Plays a track: nothing when it is already the current one; the first
  // track loads at once and fades in, another one is cross-faded to.
  HRESULT Play(const std::string& name, bool loop);
  // Opens a track (stopped) in place of the current one.
  HRESULT Load(const std::string& name, bool loop);
  // Runs a paused or stopped track again (only with a track loaded).
  bool Resume();
  // Stops and rewinds (only with a track loaded).
  void Stop();
  // Stops keeping the position (only with a track loaded).
  HRESULT Pause();
  // Drops the current stream.
  void Release();
  HRESULT SetVolume(float volume);
  // Frames between two runs of the update body.
  void SetUpdateInterval(int frames) { m_UpdateInterval = frames; }
  // Once per frame: fades, the end of the track, looping.
  HRESULT Update();

  bool IsLoaded() const { return m_Loaded; }
  bool IsPlaying() const { return m_Playing; }
  bool IsPaused() const { return m_Paused; }
  bool IsFadingIn() const { return m_FadingIn; }
  bool IsFadingOut() const { return m_FadingOut; }
  bool IsLooping() const { return m_Loop; }
  float Fade() const { return m_Fade; }
  float Volume() const { return m_Volume; }
  const std::string& Current() const { return m_Current; }
  const std::string& Pending() const { return m_Pending; }
  // The current track's stream; null while nothing is loaded.
  IMusicStream* Stream() const { return m_Stream.get(); }

 protected:
  // Sends a volume (0..1) through the volume curve to the stream.
  HRESULT ApplyVolume(float volume);
  // The volume with the running fade, if any.
  float FadedVolume() const;

  std::unique_ptr<IMusicStream> m_Stream;
  bool m_Loop = false;
  std::string m_Current;
  bool m_Loaded = false;
  float m_Volume = 0.5f;
  bool m_FadingOut = false;
  bool m_FadingIn = false;
  float m_Fade = 0.0f;
  std::string m_Pending;
  bool m_Playing = false;
  bool m_Paused = false;
  int m_FrameCounter = 0;
  int m_UpdateInterval = 10;
};

extern CHMusic* g_Music1;
extern CHMusic* g_Music2;
