/*
 * Input without devices: init succeeds and update does nothing; loading actions only checks that
 * the file loads.
 */
#include "HInput.h"

#include "HFile.h"
#include "HSettings.h"

CHInput::CHInput() {
  m_CursorX = g_Settings.ScreenWidth / 2;
  m_CursorY = g_Settings.ScreenHeight / 2;
}

CHInput::~CHInput() = default;

HRESULT CHInput::Init(HINSTANCE, HWND) { return S_OK; }

HRESULT CHInput::LoadActions(const std::string& path) {
  CHFile file(path, false);
  return file.Load();
}

void CHInput::Update() {}
