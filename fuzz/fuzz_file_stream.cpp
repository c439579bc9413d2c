// File streams: a loose file (scrambled or not, as the first byte says) read
// through every kind of read the stream offers, in an order the input picks.
#include "Halvo/files/HFile.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  if (size == 0) return 0;
  HFuzzWrite("Halvo/stream.bin", data + 1, size - 1);
  CHFile file("Halvo\\stream.bin", (data[0] & 1) != 0);
  if (FAILED(file.Load())) return 0;
  // The steps come from the data itself, so the reads follow what they read.
  CHFuzzInput steps(data, size);
  uint8_t buffer[256];
  for (int i = 0; i < 64 && !steps.Empty(); ++i) {
    switch (steps.Byte() % 4) {
      case 0: file.ReadInt(); break;
      case 1: file.ReadFloat(); break;
      case 2: file.ReadString(); break;
      case 3: file.Read(buffer, steps.Byte()); break;
    }
  }
  return 0;
}
