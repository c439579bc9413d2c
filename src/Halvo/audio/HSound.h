// A sound buffer: one playable instance of a sound effect, holding the whole
// sample data of one WAVE file, plain or placed in 3-D. Made only by the
// sound store (CHSoundManager) and played by its users.
#pragma once
#include <memory>
#include <string>

#include "platform/HResult.h"
#include "platform/HSoundSystem.h"

class CHWaveFile;

// Flag of CHSoundBuffer::Play: play in a loop until stopped.
constexpr DWORD DSBPLAY_LOOPING = 0x00000001;

// Playback-rate factor of every sound started; the game frame sets it to the
// game speed (0 while paused means the file's own rate).
extern float g_SoundPitchScale;

// The volume curve of sounds and music: a volume from 0 to 1 as attenuation
// in hundredths of a decibel, (1 - v)^4 x -7000 truncated toward zero
// (1 gives 0, 0.5 gives -437, 0 gives -7000). Volumes outside 0..1 count as
// the nearest end.
long VolumeToAttenuation(float volume);

class CHSoundBuffer {
 public:
  // Opens the file and fills a new instance of the device with it; a file
  // that can't be read or an instance the device refuses leaves a sound that
  // stays silent.
  CHSoundBuffer(ISoundSystem* device, const std::string& path, int is3D);
  virtual ~CHSoundBuffer();
  CHSoundBuffer(const CHSoundBuffer&) = delete;
  CHSoundBuffer& operator=(const CHSoundBuffer&) = delete;

  // (Re)writes the whole instance from the file, silence after its end.
  HRESULT Fill();
  // One play (flags 0) or a loop (DSBPLAY_LOOPING) from the current
  // position, at the file's rate times g_SoundPitchScale. Does not rewind.
  HRESULT Play(DWORD priority, DWORD flags);
  // Stops keeping the position.
  HRESULT Stop();
  // Play position to the start.
  HRESULT Rewind();
  // 1 while playing, else 0.
  int IsPlaying();
  HRESULT SetVolume(float volume);

  // The file name the store knows the sound by (the path's last part).
  const std::string& Name() const { return m_Name; }
  // The device instance; null when the file failed to load or the device
  // refused it.
  ISoundInstance* Instance() const { return m_Buffer.get(); }
  int Is3D() const { return m_Is3D; }
  uint32_t DataSize() const { return m_DataSize; }
  uint32_t Frequency() const { return m_Frequency; }

  // Reservation flag of the sound store.
  bool m_InUse = false;

 private:
  // Restores lost sample memory; gives up after a bounded number of tries.
  HRESULT RestoreBuffer(bool* restored);

  std::unique_ptr<ISoundInstance> m_Buffer;
  uint32_t m_DataSize = 0;
  std::unique_ptr<CHWaveFile> m_WaveFile;
  int m_Is3D = 0;
  uint32_t m_Frequency = 0;
  std::string m_Name;
};
