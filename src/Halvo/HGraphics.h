// The renderer. For now only the operations the framework calls: there is no
// device yet, so the window stays black.
#pragma once
#include "HResult.h"
#include "HWindowSystem.h"

class CHGraphics {
 public:
  CHGraphics() = default;
  virtual ~CHGraphics() = default;

  // Opens the device for the window; negative on failure.
  HRESULT Init(HWND window);
  // Recovers the device and its resources after an activation.
  void RestoreDevice();
  // Draws the frame.
  HRESULT Render();
  // Draws the loading picture and presents it.
  void DrawLoadingScreen();
};

extern CHGraphics* g_Graphics;
