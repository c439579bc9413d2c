/*
 * Wraps one WAVE file in one sound instance of the device. The constructor reads the file's
 * format, asks the device for an instance of the data's size and fills it. Fill restores lost
 * sample memory, uploads the whole file padded with silence and reads back the rate that Play
 * scales by g_SoundPitchScale. A sound whose load failed has no device instance, and its play and
 * volume calls then do nothing.
 */
#include "Halvo/audio/HSound.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HWaveFile.h"

float g_SoundPitchScale = 1.0f;

namespace {

// How often a lost instance is asked to restore itself before Play or Fill
// gives up (10 ms apart: one second in all).
constexpr int kMaxRestoreAttempts = 100;

// Every new 3-D instance starts with these minimum and maximum distances.
constexpr float kMinDistance = 10.0f;
constexpr float kMaxDistance = 400.0f;

}  // namespace

// A volume of 0.25 gives 0.75^4 = 0.3164 times -7000, which is -2214.8, truncated to -2214.
long VolumeToAttenuation(float volume) {
  if (!(volume > 0.0f)) volume = 0.0f;  // also NaN
  if (volume > 1.0f) volume = 1.0f;
  float quiet = 1.0f - volume;
  float attenuation = quiet * quiet * quiet * quiet * -7000.0f;
  return static_cast<long>(attenuation);
}

CHSoundBuffer::CHSoundBuffer(ISoundSystem* device, const std::string& path, int is3D)
    : m_WaveFile(std::make_unique<CHWaveFile>()), m_Is3D(is3D) {
  size_t slash = path.find_last_of("\\/");
  // "Halvo\\Sounds\\laser.wav" is named "laser.wav"; either kind of slash counts.
  m_Name = slash == std::string::npos ? path : path.substr(slash + 1);

  if (FAILED(m_WaveFile->Open(path.c_str())) || !m_WaveFile->GetFormat()) {
    HLog("Can't load sound %s\n", path.c_str());
    return;
  }
  m_DataSize = m_WaveFile->GetSize();
  const CHWaveFormat* format = m_WaveFile->GetFormat();

  HSoundDesc desc;
  desc.format.formatTag = format->formatTag;
  desc.format.channels = format->channels;
  desc.format.samplesPerSec = format->samplesPerSec;
  desc.format.bitsPerSample = format->bitsPerSample;
  desc.format.blockAlign = format->blockAlign;
  desc.bytes = m_DataSize;
  desc.is3D = is3D != 0;
  if (desc.is3D)
    desc.algorithm = g_Settings.BitRate == 16 ? H3DAlgorithm::HrtfFull : H3DAlgorithm::HrtfLight;
  if (device) m_Buffer = device->CreateSound(desc);
  if (!m_Buffer) {
    HLog("Can't create sound %s\n", path.c_str());
    return;
  }

  // A new instance is filled and put at its start. In 3-D it is also placed at the origin at rest,
  // with distances 10 to 400.
  Fill();
  m_Buffer->SetPosition(0);
  if (is3D) {
    m_Buffer->SetPosition3D(HVector3f{}, HVector3f{});
    m_Buffer->SetDistances(kMinDistance, kMaxDistance);
  }
  SetVolume(g_Settings.SoundVolume);
}

CHSoundBuffer::~CHSoundBuffer() {
  m_Buffer.reset();
  if (m_WaveFile) m_WaveFile->Close();
}

// m_Buffer must be non-null, which Fill checks first. Only HSOUND_BUFFERLOST is retried; any other
// error returns at once.
HRESULT CHSoundBuffer::RestoreBuffer(bool* restored) {
  *restored = false;
  if (!m_Buffer->IsLost()) return S_OK;
  for (int attempt = 0; attempt < kMaxRestoreAttempts; ++attempt) {
    HRESULT hr = m_Buffer->Restore();
    if (SUCCEEDED(hr)) {
      *restored = true;
      return S_OK;
    }
    if (hr != HSOUND_BUFFERLOST) return hr;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return HSOUND_BUFFERLOST;
}

HRESULT CHSoundBuffer::Fill() {
  if (!m_Buffer) return S_OK;
  bool restored = false;
  HRESULT hr = RestoreBuffer(&restored);
  if (FAILED(hr)) return HREPORT("HSound", hr);

  std::vector<uint8_t> data(m_DataSize);
  uint32_t read = 0;
  // When the reset fails or the file yields fewer bytes, read stays short and the rest of the
  // buffer becomes silence.
  if (SUCCEEDED(m_WaveFile->ResetFile()) && m_DataSize > 0) m_WaveFile->Read(data.data(), m_DataSize, &read);
  // Silence after the file's data: 128 for 8-bit samples, 0 otherwise.
  const CHWaveFormat* format = m_WaveFile->GetFormat();
  uint8_t silence = format && format->bitsPerSample == 8 ? 128 : 0;
  for (uint32_t i = read; i < m_DataSize; ++i) data[i] = silence;
  hr = m_Buffer->Upload(data.data(), m_DataSize);
  if (FAILED(hr)) return HREPORT("HSound", hr);

  hr = m_Buffer->GetFrequency(&m_Frequency);
  if (FAILED(hr)) return HREPORT("HSound", hr);
  return S_OK;
}

HRESULT CHSoundBuffer::Play(DWORD priority, DWORD flags) {
  if (!m_Buffer) return S_OK;
  // A lost instance is refilled and rewound, so it plays from the start; otherwise play goes on
  // from the current position.
  if (m_Buffer->IsLost()) {
    HRESULT hr = Fill();
    if (FAILED(hr)) return hr;
    m_Buffer->SetPosition(0);
  }
  // The file's rate times the pitch scale, truncated; 0 is the file's own rate.
  float scaled = static_cast<float>(m_Frequency) * g_SoundPitchScale;
  uint32_t frequency = 0;
  // A 22050 Hz file at scale 0.5 plays at 11025. A scale of 0 gives 0, the file's own rate, and
  // rates from 4e9 up are capped.
  if (scaled >= 1.0f) frequency = scaled < 4.0e9f ? static_cast<uint32_t>(scaled) : 4000000000u;
  HRESULT hr = m_Buffer->SetFrequency(frequency);
  if (FAILED(hr)) return HREPORT("HSound", hr);
  return m_Buffer->Play((flags & DSBPLAY_LOOPING) != 0);
}

HRESULT CHSoundBuffer::Stop() {
  if (!m_Buffer) return S_OK;
  return m_Buffer->Stop();
}

HRESULT CHSoundBuffer::Rewind() {
  if (!m_Buffer) return S_OK;
  return m_Buffer->SetPosition(0);
}

int CHSoundBuffer::IsPlaying() {
  if (!m_Buffer) return 0;
  return m_Buffer->IsPlaying() ? 1 : 0;
}

HRESULT CHSoundBuffer::SetVolume(float volume) {
  if (!m_Buffer) return S_OK;
  HRESULT hr = m_Buffer->SetVolume(VolumeToAttenuation(volume));
  if (FAILED(hr)) return HREPORT("HSound", hr);
  return S_OK;
}
