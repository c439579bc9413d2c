/*
 * Plays one streamed track with fades driven by Update. Play either loads the first track and
 * starts it fading in, or keeps the old one running and fades it out. When the fade-out reaches 0,
 * Update loads m_Pending with looping, and the loop restart at the end of Update starts it.
 * Volumes pass through VolumeToAttenuation, and fade steps use g_FrameDelta.
 */
#include "Halvo/audio/HMusic.h"

#include "Halvo/core/HApplication.h"
#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/audio/HSound.h"

CHMusic* g_Music1 = nullptr;
CHMusic* g_Music2 = nullptr;

// The start volume is taken from the settings as they stand when the player
// is built, before the settings file is read.
CHMusic::CHMusic() : m_Volume(1.0f - g_Settings.MusicVolume) {}

CHMusic::~CHMusic() { Release(); }

HRESULT CHMusic::ApplyVolume(float volume) {
  if (!m_Stream) return S_OK;
  HRESULT hr = m_Stream->SetVolume(VolumeToAttenuation(volume));
  if (FAILED(hr)) return HREPORT("HMusic", hr);
  return S_OK;
}

// With m_Fade 0.25 and m_Volume 0.8 this gives 0.2.
float CHMusic::FadedVolume() const { return m_FadingIn || m_FadingOut ? m_Fade * m_Volume : m_Volume; }

// The counter is zeroed here, but the first-track path then goes through Load, which sets it to 9.
// With the default interval of 10, the next Update steps that fade at once, while a cross-fade
// waits 10 Updates.
HRESULT CHMusic::Play(const std::string& name, bool loop) {
  m_FrameCounter = 0;
  if (name == m_Current) return S_OK;
  m_Pending = name;
  if (m_Current.empty()) {
    HRESULT hr = Load(name, loop);
    if (FAILED(hr)) return HREPORT("HMusic", hr);
    m_Fade = 0.0f;
    m_FadingIn = true;
  } else {
    // The pending track is loaded with looping when the fade-out ends.
    m_Fade = 1.0f;
    m_FadingOut = true;
  }
  if (m_Loaded && m_Stream) {
    HRESULT hr = m_Stream->Run();
    if (FAILED(hr)) return HREPORT("HMusic", hr);
    m_Playing = true;
    m_Paused = false;
  }
  // A track that begins to fade in starts silent rather than at full level
  // until the first fade step.
  return ApplyVolume(FadedVolume());
}

HRESULT CHMusic::Load(const std::string& name, bool loop) {
  m_FrameCounter = 9;
  Release();
  m_Loaded = false;
  m_Current = name;
  m_Loop = loop;
  std::unique_ptr<IMusicStream> stream = MusicSystem().CreateStream();
  if (!stream) return HREPORT("HMusic", E_FAIL);
  HRESULT hr = stream->Open("Halvo\\Music\\" + name);
  if (FAILED(hr)) return HREPORT("HMusic", hr);
  m_Stream = std::move(stream);
  m_Loaded = true;
  return ApplyVolume(m_Volume);
}

HRESULT CHMusic::Update() {
  // Each step uses only the current frame's time, capped at 0.1 s. At 60 frames per second and
  // interval 10, one step adds about 0.0458, so a full fade takes 22 steps, about 220 frames.
  if (++m_FrameCounter < m_UpdateInterval) return S_OK;
  m_FrameCounter = 0;
  float step = g_FrameDelta > 0.1f ? 0.1f : g_FrameDelta;
  // A paused player keeps its fade where it stands.
  if (m_Paused) return S_OK;

  if (m_FadingIn) {
    m_Fade += step * kFadeSpeed;
    if (m_Fade >= 1.0f) {
      m_Fade = 1.0f;
      m_FadingIn = false;
    }
    ApplyVolume(m_Fade * m_Volume);
  } else if (m_FadingOut) {
    m_Fade -= step * kFadeSpeed;
    if (m_Fade <= 0.0f) {
      m_Fade = 0.0f;
      m_FadingIn = true;
      m_FadingOut = false;
      // The new track opens stopped; it is started below, where a stopped looping stream is
      // rewound and run.
      Load(m_Pending, true);
    }
    ApplyVolume(m_Fade * m_Volume);
  }

  if (!m_Loaded || !m_Stream) return S_OK;

  // A finished stream is stopped and rewound, then restarted below only when looping.
  if (m_Stream->TakeCompletion()) {
    HRESULT hr = m_Stream->Stop();
    if (SUCCEEDED(hr)) hr = m_Stream->Rewind();
    if (FAILED(hr)) return HREPORT("HMusic", hr);
    m_Playing = false;
  }

  if (m_Stream->IsRunning()) return S_OK;
  m_Playing = false;
  if (m_Loop) {
    HRESULT hr = m_Stream->Rewind();
    if (SUCCEEDED(hr)) hr = m_Stream->Run();
    if (FAILED(hr)) return HREPORT("HMusic", hr);
    m_Playing = true;
  }
  return S_OK;
}

bool CHMusic::Resume() {
  if (!m_Loaded) return false;
  HRESULT hr = m_Stream ? m_Stream->Run() : S_OK;
  if (FAILED(hr)) {
    HREPORT("HMusic", hr);
    return false;
  }
  m_Playing = true;
  m_Paused = false;
  ApplyVolume(FadedVolume());
  return true;
}

void CHMusic::Stop() {
  if (!m_Loaded) return;
  if (m_Stream) {
    HRESULT hr = m_Stream->Stop();
    if (SUCCEEDED(hr)) hr = m_Stream->Rewind();
    if (FAILED(hr)) {
      HREPORT("HMusic", hr);
      return;
    }
  }
  m_Playing = false;
  m_Paused = false;
}

HRESULT CHMusic::Pause() {
  if (!m_Loaded) return S_OK;
  HRESULT hr = m_Stream ? m_Stream->Stop() : S_OK;
  if (FAILED(hr)) return HREPORT("HMusic", hr);
  m_Playing = false;
  m_Paused = true;
  return S_OK;
}

void CHMusic::Release() { m_Stream.reset(); }

// The new volume is stored for later loads and applied without the fade factor until the next fade
// step.
HRESULT CHMusic::SetVolume(float volume) {
  m_Volume = volume;
  return ApplyVolume(m_Volume);
}
