// The lens-flare list, then the lens flare built from it and placed for a
// sun the input puts anywhere.
#include "Halvo/core/HCommandManager.h"
#include "Halvo/interface/HLensFlare.h"
#include "Halvo/render/HGraphics.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  CHFuzzInput in(data, size);
  const int32_t x = static_cast<int32_t>(in.U32());
  const int32_t y = static_cast<int32_t>(in.U32());
  const std::string list = in.Rest();
  HFuzzWrite("Halvo/interface/lensflare.int", reinterpret_cast<const uint8_t*>(list.data()), list.size());
  {
    CHLensFlare flare;
    if (SUCCEEDED(flare.Init())) {
      g_CommandManager->Post("lensflare", "position", std::to_string(x) + "," + std::to_string(y), 0);
      flare.Update(0.016f);
    }
  }
  g_CommandManager->Update();
  g_Graphics->ClearInterfaceEntries();
  return 0;
}
