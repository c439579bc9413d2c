/*
 * Silent audio: sounds keep only their name, and play, rewind, init and listener placement do
 * nothing but succeed.
 */
#include "HAudio.h"

#include "HFileSystem.h"

CHAudio* g_Audio = nullptr;

HRESULT CHSoundBuffer::Rewind() { return S_OK; }

HRESULT CHSoundBuffer::Play(DWORD, DWORD) { return S_OK; }

CHAudio::CHAudio() = default;
CHAudio::~CHAudio() = default;

HRESULT CHAudio::Init(HWND) { return S_OK; }

CHSoundBuffer* CHAudio::GetSound(const std::string& name, int, int) {
  // A linear search by name returns a stored buffer; a new one needs a readable file, whose bytes
  // are then discarded.
  for (auto& sound : m_Store)
    if (sound->Name() == name) return sound.get();
  std::vector<uint8_t> bytes;
  if (ReadWholeFile("Halvo\\Sounds\\" + name, &bytes) != HReadStatus::Ok) return nullptr;
  m_Store.push_back(std::make_unique<CHSoundBuffer>(name));
  return m_Store.back().get();
}

void CHAudio::SetListener(const D3DXVECTOR3*, const D3DXVECTOR3*) {}
