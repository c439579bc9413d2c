// Interface layouts (.int), then the screen updated for one frame.
#include <memory>

#include "Halvo/files/HLoader.h"
#include "Halvo/interface/HScreen.h"
#include "Halvo/render/HGraphics.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  HFuzzWrite("Halvo/interface/1024x768/fuzz.int", data, size);
  CHLoader loader;
  std::unique_ptr<CHScreen> screen(loader.LoadInterface("fuzz.int"));
  if (screen) screen->Update(0.016f);
  g_Graphics->ClearInterfaceEntries();
  return 0;
}
