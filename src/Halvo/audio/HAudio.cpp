/*
 * Opens the sound device in the settings' format and owns the sound store built on it. It also
 * turns the game's D3DXVECTOR3 values into device vectors for 3-D sounds and the listener. Those
 * calls do nothing on a null argument, on a sound without a device instance or on a plain sound.
 */
#include "Halvo/audio/HAudio.h"

#include "platform/HLog.h"
#include "platform/HMath.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/audio/HSoundManager.h"

CHAudio* g_Audio = nullptr;

CHAudio::CHAudio() = default;

// The store's instances are released while the device is still open, before Close.
CHAudio::~CHAudio() {
  HLog("exiting CHAudio...\n");
  m_SoundManager.reset();
  if (m_Device) m_Device->Close();
  m_Device = nullptr;
}

HRESULT CHAudio::Init(HWND window) {
  m_Window = window;
  ISoundSystem* device = &SoundSystem();
  HSoundDeviceDesc desc;
  desc.channels = g_Settings.Channels;
  desc.frequency = g_Settings.Frequency;
  desc.bitsPerSample = g_Settings.BitRate;
  // m_Device is set only after Open succeeds, so after a failed Init SetListener does nothing.
  HRESULT hr = device->Open(desc);
  if (FAILED(hr)) return HREPORT("HAudio", hr);
  m_Device = device;
  // A second call keeps the store: its sounds are held by their users.
  if (!m_SoundManager) m_SoundManager = std::make_unique<CHSoundManager>(m_Device);
  // The listener keeps the device's default factors: one world unit per
  // metre, the natural rolloff and Doppler effect.
  m_Device->SetListenerFactors(1.0f, 1.0f, 1.0f);
  return S_OK;
}

CHSoundBuffer* CHAudio::GetSound(const std::string& name, int is3D, int unique) {
  if (!m_SoundManager) return nullptr;
  return m_SoundManager->GetSound(name, is3D, unique);
}

void CHAudio::SetSoundPosition(CHSoundBuffer* sound, const D3DXVECTOR3* position, const D3DXVECTOR3* velocity) {
  if (!sound || !sound->Instance() || !sound->Is3D() || !position || !velocity) return;
  sound->Instance()->SetPosition3D(HVector3f{position->x, position->y, position->z},
                                   HVector3f{velocity->x, velocity->y, velocity->z});
}

void CHAudio::SetSoundDistances(CHSoundBuffer* sound, float minimum, float maximum) {
  if (!sound || !sound->Instance() || !sound->Is3D()) return;
  sound->Instance()->SetDistances(minimum, maximum);
}

void CHAudio::SetListener(const D3DXVECTOR3* position, const D3DXVECTOR3* front) {
  if (!m_Device || !position || !front) return;
  // The third vector is the listener's top, so world z points up.
  m_Device->SetListener(HVector3f{position->x, position->y, position->z}, HVector3f{front->x, front->y, front->z},
                        HVector3f{0.0f, 0.0f, 1.0f});
}

void CHAudio::ApplySoundVolume() {
  if (m_SoundManager) m_SoundManager->SetVolumeAll();
}
