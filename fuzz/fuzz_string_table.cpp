// The string table "Halvo\\Halvo.str".
#include "Halvo/core/HStringTable.h"
#include "Halvo/files/HLoader.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  HFuzzWrite("Halvo/halvo.str", data, size);
  // The loader's result is discarded; the run only checks that loading this input completes.
  CHLoader().LoadStringTable();
  return 0;
}
