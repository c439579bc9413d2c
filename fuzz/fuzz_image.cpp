// Image files: decoded, then made into a texture with its mip chain on the
// null device (which resamples to a power of two).
#include <string>

#include "Halvo/render/HGraphics.h"
#include "fuzz/HFuzzSupport.h"
#include "platform/HGraphicsDevice.h"
#include "platform/HImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  CHImage image;
  std::string error;
  if (!HDecodeImage(data, size, &image, &error)) return 0;
  if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) __builtin_trap();
  IDirect3DTexture9* texture = nullptr;
  if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(g_Graphics->m_pDevice, data, static_cast<UINT>(size), D3DX_DEFAULT,
                                                    D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                    D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture)))
    texture->Release();
  return 0;
}
