// The interface entries, their batches and the interface pass of a frame.
#include "HGraphics.h"

void CHGraphics::DrawInterface() {}
