// The OpenGL 3.3 core device. Only the program entry, the render tests and
// the benchmarks include this header; the engine reaches the device through
// HGraphicsDevice.h.
#pragma once
#include "platform/HGraphicsDevice.h"

struct SDL_Window;

struct HGLOptions {
  // The window the context is made on; null: the window system's main window
  // (WindowSystem().NativeWindow()).
  SDL_Window* window = nullptr;
  // Present waits so that frames are at least 1/60 s apart. Tests and
  // benchmarks that present in a loop turn it off.
  bool pacing = true;
};

// A new device factory on OpenGL (one reference). Its questions and
// CreateDevice fail cleanly when no OpenGL 3.3 core context can be made.
IDirect3D9* HCreateGLDirect3D(const HGLOptions& options = HGLOptions());

// Installs the OpenGL backend for Direct3DCreate9.
void HInstallGLGraphics(const HGLOptions& options = HGLOptions());
