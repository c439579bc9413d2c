#include "platform/sdl/HSdlWindowSystem.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/HLog.h"

namespace {
// Windows-1252 code of a Unicode code point, or 0 when it has none. Texts in
// the game are single bytes in that code page.
unsigned CodePageByte(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return cp;
  static const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  for (unsigned i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == cp) return 0x80 + i;
  return 0;
}

// Decodes UTF-8 text into code points; malformed bytes are skipped.
std::vector<uint32_t> DecodeUtf8(const char* text) {
  std::vector<uint32_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    uint32_t cp = *s;
    int extra = 0;
    if (cp >= 0xF0) {
      cp &= 0x07;
      extra = 3;
    } else if (cp >= 0xE0) {
      cp &= 0x0F;
      extra = 2;
    } else if (cp >= 0xC0) {
      cp &= 0x1F;
      extra = 1;
    } else if (cp >= 0x80) {
      ++s;
      continue;
    }
    ++s;
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      if ((*s & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*s & 0x3F);
      ++s;
    }
    if (ok) out.push_back(cp);
  }
  return out;
}

// Whether the display offers a mode of exactly that size and really
// switches to it. A Wayland compositor does not let a client change the mode:
// SDL's Wayland driver and Xwayland (the X server of a Wayland desktop) only
// pretend to, and stretch the smaller picture over the whole output whatever
// its aspect.
bool CanSwitchTo(int display, int width, int height) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "wayland") == 0) return false;
  if (std::strcmp(driver, "x11") == 0 && std::getenv("WAYLAND_DISPLAY")) return false;
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == width && mode.h == height) return true;
  }
  return false;
}

// A full-screen window. The display is switched to the game's size where it
// has such a mode; otherwise (or when the switch does not happen) the window
// covers the desktop at its own size, and the graphics device scales the
// picture into it. The window is placed on the display's origin at the size
// it is to have, so that it covers the screen even where no window manager
// carries out the full-screen request.
SDL_Window* CreateFullScreenWindow(const std::string& title, int width, int height, Uint32 flags) {
  const int display = 0;
  SDL_Rect bounds{0, 0, width, height};
  SDL_GetDisplayBounds(display, &bounds);
  if (CanSwitchTo(display, width, height)) {
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), bounds.x, bounds.y, width, height, flags | SDL_WINDOW_FULLSCREEN);
    SDL_DisplayMode mode;
    if (window && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.w == width && mode.h == height)
      return window;
    if (window) SDL_DestroyWindow(window);
  }
  SDL_GetDisplayBounds(display, &bounds);
  HLog("Full screen: the display does not switch to %dx%d; the window covers the desktop at %dx%d\n", width, height,
       bounds.w, bounds.h);
  return SDL_CreateWindow(title.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                          flags | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
}
}  // namespace

struct CHSdlWindowSystem::State {
  SDL_Window* window = nullptr;
  bool videoStarted = false;
  std::deque<HMSG> queue;
  std::vector<std::function<void(const void*)>> listeners;
};

CHSdlWindowSystem::CHSdlWindowSystem() : m_State(std::make_unique<State>()) {}

CHSdlWindowSystem::~CHSdlWindowSystem() {
  if (m_State->window) SDL_DestroyWindow(m_State->window);
  if (m_State->videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

HWND CHSdlWindowSystem::CreateMainWindow(const HWindowDesc& desc) {
  if (!m_State->videoStarted) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      HLog("SDL video: %s\n", SDL_GetError());
      return nullptr;
    }
    m_State->videoStarted = true;
  }
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (desc.fullscreen) {
    m_State->window = CreateFullScreenWindow(desc.title, desc.width, desc.height, flags);
  } else {
    m_State->window = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       desc.width, desc.height, flags);
  }
  if (!m_State->window) {
    HLog("SDL window: %s\n", SDL_GetError());
    return nullptr;
  }
  SDL_StartTextInput();
  PostMessage(HMSG{HWM_CREATE, 0, 0});
  return reinterpret_cast<HWND>(m_State->window);
}

bool CHSdlWindowSystem::PeekMessage(HMSG* out) {
  if (m_State->videoStarted) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      for (auto& listener : m_State->listeners) listener(&event);
      switch (event.type) {
        case SDL_QUIT:
          PostMessage(HMSG{HWM_DESTROY, 0, 0});
          break;
        case SDL_WINDOWEVENT:
          switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
              PostMessage(HMSG{HWM_DESTROY, 0, 0});
              break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
              PostMessage(HMSG{HWM_ACTIVATE, HWA_ACTIVE, 0});
              break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
              PostMessage(HMSG{HWM_ACTIVATE, HWA_INACTIVE, 0});
              break;
            case SDL_WINDOWEVENT_MINIMIZED:
              PostMessage(HMSG{HWM_SIZE, HSIZE_MINIMIZED, 0});
              break;
            case SDL_WINDOWEVENT_MAXIMIZED:
              PostMessage(HMSG{HWM_SIZE, HSIZE_MAXIMIZED, 0});
              break;
            case SDL_WINDOWEVENT_RESTORED:
              PostMessage(HMSG{HWM_SIZE, HSIZE_RESTORED, 0});
              break;
            case SDL_WINDOWEVENT_EXPOSED:
              PostMessage(HMSG{HWM_PAINT, 0, 0});
              break;
            default:
              break;
          }
          break;
        case SDL_TEXTINPUT:
          for (uint32_t cp : DecodeUtf8(event.text.text)) {
            unsigned code = CodePageByte(cp);
            if (code != 0) PostMessage(HMSG{HWM_CHAR, code, 0});
          }
          break;
        case SDL_KEYDOWN: {
          // These keys produce no text input but arrive as characters too.
          unsigned code = 0;
          switch (event.key.keysym.sym) {
            case SDLK_BACKSPACE: code = 8; break;
            case SDLK_TAB: code = 9; break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: code = 13; break;
            case SDLK_ESCAPE: code = 27; break;
            default: break;
          }
          if (code != 0) PostMessage(HMSG{HWM_CHAR, code, 0});
          break;
        }
        default:
          break;
      }
    }
  }
  if (m_State->queue.empty()) return false;
  *out = m_State->queue.front();
  m_State->queue.pop_front();
  return true;
}

void CHSdlWindowSystem::PostMessage(const HMSG& message) { m_State->queue.push_back(message); }

void CHSdlWindowSystem::ShowCursor(bool show) {
  if (m_State->videoStarted) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void* CHSdlWindowSystem::NativeWindow() { return m_State->window; }

void CHSdlWindowSystem::AddEventListener(std::function<void(const void*)> listener) {
  m_State->listeners.push_back(std::move(listener));
}
