// A destroyer type's Info file and ship definitions (see HFuzzShipTypes.h);
// the destroyers cross the ship's view, as a mission's course places them.
#include "fuzz/HFuzzShipTypes.h"

HFUZZ_LEVEL_FIRST(kHFuzzShipTypeParts)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return HFuzzShipType<CHDestroyer>(data, size, "destroyer", 3, [](CHDestroyer& d, int i) {
    HFuzzReleaseDestroyer(d, D3DXVECTOR3(-120.0f, 80.0f - 40.0f * static_cast<float>(i), 10.0f), 30.0f);
  });
}
