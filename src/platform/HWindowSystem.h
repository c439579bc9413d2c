// The window and its messages. The engine's window procedure receives the
// messages below; the backend turns its own window events into them and keeps
// them in a queue of their own, from which the frame takes one at a time.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum HMessageId : uint32_t {
  HWM_NULL = 0x0000,
  HWM_CREATE = 0x0001,
  HWM_DESTROY = 0x0002,
  HWM_SIZE = 0x0005,
  HWM_ACTIVATE = 0x0006,
  HWM_PAINT = 0x000F,
  HWM_QUIT = 0x0012,
  HWM_CHAR = 0x0102,
};

// Size types of HWM_SIZE (first parameter).
constexpr uintptr_t HSIZE_RESTORED = 0;
constexpr uintptr_t HSIZE_MINIMIZED = 1;
constexpr uintptr_t HSIZE_MAXIMIZED = 2;
constexpr uintptr_t HSIZE_MAXSHOW = 3;
constexpr uintptr_t HSIZE_MAXHIDE = 4;

// First parameter of HWM_ACTIVATE.
constexpr uintptr_t HWA_INACTIVE = 0;
constexpr uintptr_t HWA_ACTIVE = 1;

struct HMSG {
  uint32_t message = HWM_NULL;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Opaque handle of the main window, passed to the devices.
typedef struct HWindowTag* HWND;
typedef struct HInstanceTag* HINSTANCE;

struct HWindowDesc {
  std::string title;
  int width = 640;
  int height = 480;
  bool fullscreen = false;
};

class IWindowSystem {
 public:
  virtual ~IWindowSystem() = default;
  // Creates the main window; null on failure. The window lives until the
  // window system is destroyed. HWM_CREATE is queued for it.
  virtual HWND CreateMainWindow(const HWindowDesc& desc) = 0;
  // Drains the backend's own events (feeding the listeners) and takes at most
  // one engine message from the queue; false when the queue is empty.
  virtual bool PeekMessage(HMSG* out) = 0;
  // Appends a message to the engine queue (used for the quit message).
  virtual void PostMessage(const HMSG& message) = 0;
  virtual void ShowCursor(bool show) = 0;
  // The native window of the backend (an SDL_Window* for the SDL backend;
  // null for the null backend). Only backends look at it.
  virtual void* NativeWindow() = 0;
  // Backends that read raw events (input) register here; the pointer is the
  // backend's own event record. Returns nothing; listeners live as long as
  // the window system.
  virtual void AddEventListener(std::function<void(const void* nativeEvent)> listener) = 0;
};

// The window system in use. The entry point installs the real one; tests use
// the null one.
IWindowSystem& WindowSystem();
void SetWindowSystem(IWindowSystem* windowSystem);

// The null window system: a window that exists only as a record, and a
// message queue that tests fill by hand.
class CHNullWindowSystem : public IWindowSystem {
 public:
  HWND CreateMainWindow(const HWindowDesc& desc) override;
  bool PeekMessage(HMSG* out) override;
  void PostMessage(const HMSG& message) override;
  void ShowCursor(bool show) override { m_CursorShown = show; }
  void* NativeWindow() override { return nullptr; }
  void AddEventListener(std::function<void(const void*)>) override {}

  bool m_FailCreate = false;
  bool m_CursorShown = true;
  int m_WindowsCreated = 0;
  HWindowDesc m_LastDesc;

 private:
  struct Queue;
  std::shared_ptr<Queue> m_Queue;
};
