// Opens the OpenGL device of a render test: a hidden window of the given size
// with an unpaced device on it (16-bit depth, one back buffer), and that
// device's back buffer. On failure the message says which step failed.
#pragma once
#include <SDL.h>

#include <string>

#include "platform/HGraphicsDevice.h"
#include "platform/gl/HGLDevice.h"

inline bool OpenGLTestDevice(const char* title, UINT width, UINT height, SDL_Window** window, IDirect3D9** d3d,
                             IDirect3DDevice9** device, IDirect3DSurface9** backBuffer, std::string* error) {
  *window = SDL_CreateWindow(title, 0, 0, static_cast<int>(width), static_cast<int>(height),
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!*window) {
    *error = SDL_GetError();
    return false;
  }
  HGLOptions options;
  options.window = *window;
  options.pacing = false;
  *d3d = HCreateGLDirect3D(options);
  if (!*d3d) {
    *error = "no OpenGL device";
    return false;
  }
  D3DPRESENT_PARAMETERS pp;
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  if ((*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, device) != S_OK) {
    *error = "CreateDevice failed";
    return false;
  }
  if ((*device)->GetRenderTarget(0, backBuffer) != S_OK) {
    *error = "no back buffer";
    return false;
  }
  return true;
}
