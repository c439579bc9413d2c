/*
 * Sound buffers and a sound device that play nothing. Instances keep a zeroed copy of their data,
 * playback flags and 3D settings for tests to inspect; a lost flag blocks Upload and Play until
 * Restore clears it, and a test can make Restore fail a set number of times. Finish acts as the
 * buffer reaching its end. The system records listener and factors and can be told to refuse Open
 * or CreateSound.
 */
#include <cstring>

#include "platform/HSoundSystem.h"

CHNullSoundInstance::CHNullSoundInstance(const HSoundDesc& desc)
    : m_Desc(desc), m_Data(new uint8_t[desc.bytes > 0 ? desc.bytes : 1]()) {}

HRESULT CHNullSoundInstance::Upload(const uint8_t* data, uint32_t bytes) {
  if (m_Lost) return HSOUND_BUFFERLOST;
  // The upload must cover the whole buffer exactly: a 10-byte sound takes only 10 bytes, and even
  // a zero-byte sound needs a non-null pointer.
  if (!data || bytes != m_Desc.bytes) return E_INVALIDARG;
  if (bytes > 0) std::memcpy(m_Data.get(), data, bytes);
  ++m_Uploads;
  return S_OK;
}

HRESULT CHNullSoundInstance::Restore() {
  ++m_RestoreCalls;
  // With m_RestoreFailures at 2, the first two calls report the buffer still lost and the third
  // clears m_Lost.
  if (m_RestoreFailures > 0) {
    --m_RestoreFailures;
    return HSOUND_BUFFERLOST;
  }
  m_Lost = false;
  return S_OK;
}

HRESULT CHNullSoundInstance::Play(bool loop) {
  if (m_Lost) return HSOUND_BUFFERLOST;
  m_Looping = loop;
  // Playing an already playing sound updates looping but is not counted as a new play.
  if (!m_Playing) ++m_Plays;
  m_Playing = true;
  return S_OK;
}

HRESULT CHNullSoundInstance::Stop() {
  // Stop succeeds even while the buffer is lost.
  m_Playing = false;
  return S_OK;
}

HRESULT CHNullSoundInstance::SetPosition(uint32_t byteOffset) {
  // An offset equal to the size, the end of the buffer, is allowed.
  if (byteOffset > m_Desc.bytes) return E_INVALIDARG;
  m_Position = byteOffset;
  return S_OK;
}

HRESULT CHNullSoundInstance::SetVolume(long hundredthsDb) {
  if (hundredthsDb < HSOUND_VOLUME_MIN || hundredthsDb > HSOUND_VOLUME_MAX) return E_INVALIDARG;
  m_Volume = hundredthsDb;
  return S_OK;
}

HRESULT CHNullSoundInstance::SetFrequency(uint32_t frequency) {
  m_Frequency = frequency;
  return S_OK;
}

HRESULT CHNullSoundInstance::GetFrequency(uint32_t* frequency) {
  if (!frequency) return E_INVALIDARG;
  *frequency = m_Frequency ? m_Frequency : m_Desc.format.samplesPerSec;
  return S_OK;
}

HRESULT CHNullSoundInstance::SetPosition3D(const HVector3f& position, const HVector3f& velocity) {
  m_Position3D = position;
  m_Velocity3D = velocity;
  return S_OK;
}

HRESULT CHNullSoundInstance::SetDistances(float minimum, float maximum) {
  m_MinDistance = minimum;
  m_MaxDistance = maximum;
  return S_OK;
}

void CHNullSoundInstance::Finish() {
  // A looping sound keeps playing at its end; a one-shot stops and rewinds to zero.
  if (m_Looping) return;
  m_Playing = false;
  m_Position = 0;
}

HRESULT CHNullSoundSystem::Open(const HSoundDeviceDesc& desc) {
  if (m_FailOpen) return E_FAIL;
  m_Desc = desc;
  m_Open = true;
  return S_OK;
}

std::unique_ptr<ISoundInstance> CHNullSoundSystem::CreateSound(const HSoundDesc& desc) {
  // A refused creation returns no sound and is not counted in m_Created.
  if (m_FailCreate) return nullptr;
  ++m_Created;
  return std::make_unique<CHNullSoundInstance>(desc);
}

HRESULT CHNullSoundSystem::SetListener(const HVector3f& position, const HVector3f& front, const HVector3f& top) {
  m_ListenerPosition = position;
  m_ListenerFront = front;
  m_ListenerTop = top;
  ++m_ListenerCalls;
  return S_OK;
}

HRESULT CHNullSoundSystem::SetListenerFactors(float distance, float rolloff, float doppler) {
  m_DistanceFactor = distance;
  m_RolloffFactor = rolloff;
  m_DopplerFactor = doppler;
  return S_OK;
}
