/*
 * Keeps the installed window system, with a built-in null one used whenever none is set.
 */
#include "platform/HWindowSystem.h"

namespace {
CHNullWindowSystem g_DefaultWindowSystem;
IWindowSystem* g_WindowSystem = nullptr;
}  // namespace

IWindowSystem& WindowSystem() { return g_WindowSystem ? *g_WindowSystem : g_DefaultWindowSystem; }
void SetWindowSystem(IWindowSystem* windowSystem) { g_WindowSystem = windowSystem; }
