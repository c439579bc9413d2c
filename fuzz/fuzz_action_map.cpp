// The action map "Halvo\\halvo.act", then every binding visited.
#include "Halvo/input/HInput.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  HFuzzWrite("Halvo/halvo.act", data, size);
  CHInput input;
  if (FAILED(input.LoadActions("Halvo\\halvo.act"))) return 0;
  size_t visited = 0;
  input.Actions().ForEach([&](const std::string&, const CHActionBinding&) { ++visited; });
  // Each key code 0 to 255 is looked up, bound or not.
  for (int key = 0; key < 256; ++key) input.Actions().FirstActionForKey(static_cast<uint8_t>(key));
  // A visit count unequal to Size() traps, which the fuzzer reports as a crash.
  return visited == input.Actions().Size() ? 0 : (__builtin_trap(), 0);
}
