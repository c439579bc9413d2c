// The interface entries, their batches and the interface pass of a frame.
#include "HGraphics.h"

void CHGraphics::AddInterfaceEntry(CHWindow* window, bool isText, const CHTextRecord& text) {}

HRESULT CHGraphics::BuildInterfaceBatches() { return S_OK; }

HRESULT CHGraphics::DrawInterface() { return S_OK; }

void CHGraphics::ClearInterfaceEntries() {
  m_InterfaceEntries.clear();
  m_InterfaceBatches.clear();
}
