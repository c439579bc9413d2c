/*
 * Keeps only the player's state flags: Pause, Resume and Stop change them only while m_Loaded is
 * set, and Update does nothing.
 */
#include "HMusic.h"

CHMusic* g_Music1 = nullptr;
CHMusic* g_Music2 = nullptr;

HRESULT CHMusic::Pause() {
  if (!m_Loaded) return S_OK;
  m_Playing = false;
  m_Paused = true;
  return S_OK;
}

bool CHMusic::Resume() {
  if (!m_Loaded) return false;
  m_Playing = true;
  m_Paused = false;
  return true;
}

void CHMusic::Stop() {
  if (!m_Loaded) return;
  m_Playing = false;
  m_Paused = false;
}

HRESULT CHMusic::Update() { return S_OK; }
