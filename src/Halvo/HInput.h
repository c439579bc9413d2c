// The input reader: keyboard, mouse and joystick, turned into commands.
// For now only the operations the framework calls, on no device at all.
#pragma once
#include <string>

#include "HResult.h"
#include "HWindowSystem.h"

class CHInput {
 public:
  // The cursor starts at the centre of the default screen size: the
  // application is built before the settings file is read.
  CHInput();
  virtual ~CHInput();

  // Opens the devices for the window; negative when a device can't be set up.
  HRESULT Init(HINSTANCE instance, HWND window);
  // Reads the action map at path; negative when the file can't be read.
  HRESULT LoadActions(const std::string& path);
  // Once per frame: reads the devices and posts their commands.
  void Update();

  int m_CursorX = 0;
  int m_CursorY = 0;
};
