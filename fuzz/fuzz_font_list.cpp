// The font list, read into the renderer's font table, then a text drawn with
// every font made.
#include "Halvo/interface/HFont.h"
#include "Halvo/render/HGraphics.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  HFuzzWrite("Halvo/interface/fonts.txt", data, size);
  g_Graphics->FreeFonts();
  g_Graphics->LoadFontTable();
  const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
  for (auto& [name, font] : g_Graphics->m_Fonts)
    if (font) font->DrawText(10.0f, 10.0f, "Torvik\tAscent\nfuzz", &white, &white, 200, 100, true);
  g_Graphics->FreeFonts();
  return 0;
}
