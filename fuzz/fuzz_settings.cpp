// The settings file, then the settings written back.
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HLoader.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  HFuzzWrite("Halvo.cfg", data, size);
  CHLoader loader;
  if (SUCCEEDED(loader.LoadSettings("Halvo.cfg"))) loader.SaveSettings("Halvo.out.cfg");
  ResetSettings();
  return 0;
}
