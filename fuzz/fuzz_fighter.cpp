// A fighter type's Info file and ship definitions (see HFuzzShipTypes.h); the
// fighters fly one of the data set's flight paths.
#include <cstdlib>

#include "Halvo/files/HFile.h"
#include "Halvo/scene/HBezierPath.h"
#include "fuzz/HFuzzShipTypes.h"
#include "game/enemies/HFighter.h"

namespace {
CHBezierPath* path = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  HFuzzLevel(kHFuzzShipTypeParts);
  path = new CHBezierPath();
  CHFile file("Halvo\\Splines\\run_0_l.spl", false);
  if (FAILED(file.Load()) || !path->Load(file)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return HFuzzShipType<CHFighter>(data, size, "fighter", 12,
                                  [](CHFighter& f, int) { f.Release(path, 100.0f, 1.0f); });
}
