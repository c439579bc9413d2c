// Cloud files, then the cloud's geometry built for a frame.
#include "Halvo/scene/HVolumeCloud.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  HFuzzWrite("Halvo/Clouds/fuzz.txt", data, size);
  CHVolumeCloud cloud;
  cloud.BuildVolumeClouds("fuzz.txt", 1.0f, 0.5f);
  cloud.Update(0.016f);
  return 0;
}
