// The OpenAL Soft backend of the sound system and of the music streams.
//
// Sounds: every instance keeps its sample data in an OpenAL buffer and takes
// a voice (a source) from a fixed pool only while it plays, so far more
// instances can exist than the device has sources. Music: mpg123 decodes on a
// streaming thread per track into a queue of buffers on a source of its own,
// so a long frame never starves it.
//
// The engine's world is left-handed with z up; OpenAL's is right-handed. Every
// position and direction is mirrored in z on the way in, which keeps the
// listener's right (top x front in the engine) on the right.
#pragma once
#include <memory>

#include "platform/HMusicSystem.h"
#include "platform/HSoundSystem.h"

struct HALAudioOptions {
  // Open OpenAL Soft's loopback device instead of the default output: nothing
  // is heard, and RenderLoopback mixes the output on request (tests).
  bool loopback = false;
  int loopbackFrequency = 44100;
};

struct HALState;

class CHALAudio : public ISoundSystem, public IMusicSystem {
 public:
  explicit CHALAudio(const HALAudioOptions& options = HALAudioOptions());
  ~CHALAudio() override;

  HRESULT Open(const HSoundDeviceDesc& desc) override;
  void Close() override;
  bool IsOpen() const override;
  std::unique_ptr<ISoundInstance> CreateSound(const HSoundDesc& desc) override;
  HRESULT SetListener(const HVector3f& position, const HVector3f& front, const HVector3f& top) override;
  HRESULT SetListenerFactors(float distance, float rolloff, float doppler) override;

  std::unique_ptr<IMusicStream> CreateStream() override;

  // Loopback only: mixes `frames` stereo float frames into out (2 x frames).
  bool RenderLoopback(float* out, int frames);
  // Number of voices in the pool (0 while closed).
  int VoiceCount() const;

 private:
  std::shared_ptr<HALState> m_State;
};

// How often an OpenAL music stream ran dry and had to be restarted (0 for
// other streams).
int HALMusicUnderruns(IMusicStream* stream);
