/*
 * A music stream that plays nothing. Open only checks that the file can be opened; Run, Stop and
 * Rewind change flags, and a test drives playback with Advance to move the position and End to
 * raise a completion that TakeCompletion hands out once. Streams add themselves to their owning
 * system's list when built and remove themselves when destroyed, so the system always lists
 * exactly its live streams.
 */
#include <algorithm>

#include "platform/HFileSystem.h"
#include "platform/HLog.h"
#include "platform/HMusicSystem.h"

// With a null owner the stream is never listed, and the destructor skips removal.
CHNullMusicStream::CHNullMusicStream(CHNullMusicSystem* owner) : m_Owner(owner) {
  if (m_Owner) m_Owner->m_Streams.push_back(this);
}

CHNullMusicStream::~CHNullMusicStream() {
  if (!m_Owner) return;
  auto& streams = m_Owner->m_Streams;
  streams.erase(std::remove(streams.begin(), streams.end(), this), streams.end());
}

HRESULT CHNullMusicStream::Open(const std::string& path) {
  m_Path = path;
  // State is cleared before the file check, so a failed Open leaves a closed, stopped stream.
  m_Open = false;
  m_Running = false;
  m_Completion = false;
  m_Position = 0.0;
  HFileReader file;
  if (file.Open(path) != HReadStatus::Ok) {
    HLog("Can't open music %s\n", path.c_str());
    return E_FAIL;
  }
  m_Open = true;
  return S_OK;
}

HRESULT CHNullMusicStream::Run() {
  if (!m_Open) return E_FAIL;
  // m_Runs counts starts from stopped, not repeated Run calls.
  if (!m_Running) ++m_Runs;
  m_Running = true;
  return S_OK;
}

HRESULT CHNullMusicStream::Stop() {
  if (!m_Open) return E_FAIL;
  m_Running = false;
  return S_OK;
}

HRESULT CHNullMusicStream::Rewind() {
  if (!m_Open) return E_FAIL;
  m_Position = 0.0;
  m_Completion = false;
  return S_OK;
}

bool CHNullMusicStream::TakeCompletion() {
  bool completion = m_Completion;
  m_Completion = false;
  return completion;
}

HRESULT CHNullMusicStream::SetVolume(long hundredthsDb) {
  // Accepts -10000 through 0 hundredths of a decibel.
  if (hundredthsDb < -10000 || hundredthsDb > 0) return E_INVALIDARG;
  m_Volume = hundredthsDb;
  return S_OK;
}

void CHNullMusicStream::End() {
  // End while stopped raises no completion.
  if (m_Running) m_Completion = true;
}

void CHNullMusicStream::Advance(double seconds) {
  if (m_Running) m_Position += seconds;
}

std::unique_ptr<IMusicStream> CHNullMusicSystem::CreateStream() {
  return std::make_unique<CHNullMusicStream>(this);
}
