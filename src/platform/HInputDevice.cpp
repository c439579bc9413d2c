/*
 * Holds the input backend in use, falling back to a built-in null backend until one is installed.
 */
#include "platform/HInputDevice.h"

namespace {
CHNullInputBackend g_DefaultInputBackend;
IInputBackend* g_InputBackend = nullptr;
}  // namespace

IInputBackend& InputBackend() { return g_InputBackend ? *g_InputBackend : g_DefaultInputBackend; }
void SetInputBackend(IInputBackend* backend) { g_InputBackend = backend; }
