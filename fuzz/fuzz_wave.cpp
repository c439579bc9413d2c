// WAVE files: opened, read to the end in pieces, rewound and read again.
#include <vector>

#include "Halvo/files/HWaveFile.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  HFuzzWrite("Halvo/Sounds/fuzz.wav", data, size);
  CHWaveFile wave;
  if (FAILED(wave.Open("Halvo\\Sounds\\fuzz.wav"))) return 0;
  std::vector<uint8_t> buffer(4096);
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t read = 0;
    uint32_t total = 0;
    while (SUCCEEDED(wave.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &read)) && read > 0) total += read;
    if (total > wave.GetSize()) __builtin_trap();
    wave.ResetFile();
  }
  wave.Close();
  return 0;
}
