// Effect files: the parser, then the effect made on the null device and one
// pass of each technique begun and ended.
#include <string>

#include "Halvo/render/HGraphics.h"
#include "fuzz/HFuzzSupport.h"
#include "platform/HEffectFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  ID3DXEffect* effect = nullptr;
  std::string messages;
  if (FAILED(D3DXCreateEffect(g_Graphics->m_pDevice, data, static_cast<UINT>(size), nullptr, nullptr, 0, nullptr,
                              &effect, &messages)))
    return 0;
  D3DXEFFECT_DESC desc;
  effect->GetDesc(&desc);
  for (UINT t = 0; t < desc.Techniques; ++t) {
    effect->SetTechnique(effect->GetTechnique(t));
    UINT passes = 0;
    if (FAILED(effect->Begin(&passes, 0))) continue;
    for (UINT p = 0; p < passes; ++p) {
      effect->BeginPass(p);
      effect->CommitChanges();
      effect->EndPass();
    }
    effect->End();
  }
  effect->Release();
  return 0;
}
