// Spline files, then the path evaluated along its length and beyond.
#include "Halvo/files/HFile.h"
#include "Halvo/scene/HBezierPath.h"
#include "fuzz/HFuzzSupport.h"

// Distances before the start, at both ends, inside, past the end and far beyond it; when the total
// length is zero, every product is zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  HFuzzWrite("Halvo/Paths/fuzz.spl", data, size);
  CHFile file("Halvo\\Paths\\fuzz.spl", false);
  if (FAILED(file.Load())) return 0;
  CHBezierPath path;
  if (!path.Load(file)) return 0;
  D3DXVECTOR3 position, direction;
  const float length = path.GetTotalLength();
  for (float f : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 1e9f})
    path.Evaluate(f * length, &position, &direction);
  // A fixed distance far past any length, independent of it.
  path.Evaluate(1e30f, &position, &direction);
  return 0;
}
