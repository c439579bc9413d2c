/*
 * Device lifecycle without a device: init and render succeed, the others do nothing.
 */
#include "HGraphics.h"

CHGraphics* g_Graphics = nullptr;

HRESULT CHGraphics::Init(HWND) { return S_OK; }
void CHGraphics::RestoreDevice() {}
HRESULT CHGraphics::Render() { return S_OK; }
void CHGraphics::DrawLoadingScreen() {}
