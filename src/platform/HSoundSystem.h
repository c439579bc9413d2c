// The sound device: playable sound instances with volume, rate and 3-D
// placement, and the one listener. The engine's sound store (CHAudio,
// CHSoundBuffer) works only through this interface; the entry point installs
// the OpenAL backend, tests use the null one.
//
// Conventions the engine relies on:
// - volume in hundredths of a decibel, 0 full level, -10000 silence;
// - frequency in samples per second (0: the data's own rate);
// - positions in the engine's world (left-handed, z up), listener given by
//   position, front and top vectors; a sound to the side of top x front is on
//   the listener's right;
// - Play does not restart a sound that plays and does not rewind; Stop keeps
//   the position; a one-shot sound that reaches its end is back at 0.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/HResult.h"

// Result of an instance whose memory was taken by another program; restore
// it and fill it again.
constexpr HRESULT HSOUND_BUFFERLOST = static_cast<HRESULT>(0x88780096u);

constexpr long HSOUND_VOLUME_MIN = -10000;
constexpr long HSOUND_VOLUME_MAX = 0;

// Sample format of an instance's data.
struct HSoundFormat {
  uint16_t formatTag = 1;  // 1: PCM
  uint16_t channels = 1;
  uint32_t samplesPerSec = 22050;
  uint16_t bitsPerSample = 16;
  uint16_t blockAlign = 2;
};

// How a 3-D instance is rendered (backends without a choice ignore it).
enum class H3DAlgorithm { Default, HrtfLight, HrtfFull };

struct HSoundDesc {
  HSoundFormat format;
  uint32_t bytes = 0;  // size of the sample data
  bool is3D = false;
  H3DAlgorithm algorithm = H3DAlgorithm::Default;
};

struct HVector3f {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// One playable instance of sample data.
class ISoundInstance {
 public:
  virtual ~ISoundInstance() = default;
  // Replaces the whole sample data (exactly the size given at creation).
  virtual HRESULT Upload(const uint8_t* data, uint32_t bytes) = 0;
  // HSOUND_BUFFERLOST when the data was lost and must be restored and filled.
  virtual bool IsLost() = 0;
  // S_OK when restored, HSOUND_BUFFERLOST while the device still refuses.
  virtual HRESULT Restore() = 0;
  // Starts playing from the current position (no restart when playing).
  virtual HRESULT Play(bool loop) = 0;
  // Stops keeping the position.
  virtual HRESULT Stop() = 0;
  // Play position in bytes of sample data.
  virtual HRESULT SetPosition(uint32_t byteOffset) = 0;
  virtual bool IsPlaying() = 0;
  virtual HRESULT SetVolume(long hundredthsDb) = 0;
  // Samples per second; 0 means the data's own rate.
  virtual HRESULT SetFrequency(uint32_t frequency) = 0;
  virtual HRESULT GetFrequency(uint32_t* frequency) = 0;
  // 3-D instances only (plain ones accept and ignore them).
  virtual HRESULT SetPosition3D(const HVector3f& position, const HVector3f& velocity) = 0;
  virtual HRESULT SetDistances(float minimum, float maximum) = 0;
};

struct HSoundDeviceDesc {
  int channels = 2;
  int frequency = 22050;
  int bitsPerSample = 8;
};

class ISoundSystem {
 public:
  virtual ~ISoundSystem() = default;
  // Opens the output device; negative when there is none.
  virtual HRESULT Open(const HSoundDeviceDesc& desc) = 0;
  // Stops and drops everything; instances made before stay valid objects
  // that no longer sound.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // A new instance; null (with a log line) when the device refuses it.
  virtual std::unique_ptr<ISoundInstance> CreateSound(const HSoundDesc& desc) = 0;
  // Places the listener: position, front and top, world conventions.
  virtual HRESULT SetListener(const HVector3f& position, const HVector3f& front, const HVector3f& top) = 0;
  // Distance factor (world units per metre), rolloff and Doppler factors.
  virtual HRESULT SetListenerFactors(float distance, float rolloff, float doppler) = 0;
};

// The sound system in use: the one installed, else the null one.
ISoundSystem& SoundSystem();
void SetSoundSystem(ISoundSystem* soundSystem);

// Hundredths of a decibel to a linear gain (0 at -10000 and below).
float HVolumeToGain(long hundredthsDb);

// The null sound device: instances that only record what they are told, and
// play until stopped or until a test ends them (Finish).
class CHNullSoundInstance : public ISoundInstance {
 public:
  explicit CHNullSoundInstance(const HSoundDesc& desc);
  HRESULT Upload(const uint8_t* data, uint32_t bytes) override;
  bool IsLost() override { return m_Lost; }
  HRESULT Restore() override;
  HRESULT Play(bool loop) override;
  HRESULT Stop() override;
  HRESULT SetPosition(uint32_t byteOffset) override;
  bool IsPlaying() override { return m_Playing; }
  HRESULT SetVolume(long hundredthsDb) override;
  HRESULT SetFrequency(uint32_t frequency) override;
  HRESULT GetFrequency(uint32_t* frequency) override;
  HRESULT SetPosition3D(const HVector3f& position, const HVector3f& velocity) override;
  HRESULT SetDistances(float minimum, float maximum) override;

  // A one-shot play reaching its end: stops, back at position 0.
  void Finish();

  HSoundDesc m_Desc;
  std::unique_ptr<uint8_t[]> m_Data;
  uint32_t m_Uploads = 0;
  bool m_Playing = false;
  bool m_Looping = false;
  uint32_t m_Position = 0;
  long m_Volume = 0;
  uint32_t m_Frequency = 0;  // as set; 0 = own rate
  int m_Plays = 0;           // Play calls that started the sound
  HVector3f m_Position3D;
  HVector3f m_Velocity3D;
  float m_MinDistance = 1.0f;
  float m_MaxDistance = 1.0e9f;
  bool m_Lost = false;
  int m_RestoreFailures = 0;  // Restore answers "still lost" this many times
  int m_RestoreCalls = 0;
};

class CHNullSoundSystem : public ISoundSystem {
 public:
  HRESULT Open(const HSoundDeviceDesc& desc) override;
  void Close() override { m_Open = false; }
  bool IsOpen() const override { return m_Open; }
  std::unique_ptr<ISoundInstance> CreateSound(const HSoundDesc& desc) override;
  HRESULT SetListener(const HVector3f& position, const HVector3f& front, const HVector3f& top) override;
  HRESULT SetListenerFactors(float distance, float rolloff, float doppler) override;

  bool m_FailOpen = false;
  bool m_FailCreate = false;
  bool m_Open = false;
  HSoundDeviceDesc m_Desc;
  int m_Created = 0;
  HVector3f m_ListenerPosition, m_ListenerFront, m_ListenerTop;
  float m_DistanceFactor = 1.0f, m_RolloffFactor = 1.0f, m_DopplerFactor = 1.0f;
  int m_ListenerCalls = 0;
};
