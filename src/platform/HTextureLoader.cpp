// Textures made from image file bytes, over the device's public calls, so the
// same loader serves every backend.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/HGraphicsDevice.h"
#include "platform/HImage.h"
#include "platform/HLog.h"

namespace {

// Smallest power of two at or above v, but it stops doubling once p reaches HMAX_IMAGE_SIDE; 0 and
// 1 give 1, and 300 gives 512 when the cap allows it.
unsigned NextPowerOfTwo(unsigned v) {
  unsigned p = 1;
  while (p < v && p < HMAX_IMAGE_SIDE) p <<= 1;
  return p;
}

}  // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
  // The output is cleared before any check, so the caller holds null after every failure.
  if (texture) *texture = nullptr;
  if (!device || !texture) return D3DERR_INVALIDCALL;
  // A zero or D3DX_DEFAULT side becomes 256, and an unknown format becomes A8R8G8B8, before the
  // device is asked.
  if (width == D3DX_DEFAULT || width == 0) width = 256;
  if (height == D3DX_DEFAULT || height == 0) height = 256;
  if (mipLevels == D3DX_DEFAULT) mipLevels = 0;
  if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
  return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture, nullptr);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            void* info, void* palette, IDirect3DTexture9** texture) {
  if (texture) *texture = nullptr;
  // Requests for image info or a palette are refused because nothing here would fill them.
  if (!device || !texture || !data || size == 0 || info || palette) return D3DERR_INVALIDCALL;
  if (usage & D3DUSAGE_RENDERTARGET) return D3DERR_INVALIDCALL;

  // No image larger than the device's largest texture is decoded.
  unsigned maxSide = HMAX_IMAGE_SIDE;
  D3DCAPS9 caps;
  // The device caps only narrow the limit when both maxima are positive; otherwise HMAX_IMAGE_SIDE
  // stays the bound.
  if (SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth > 0 && caps.MaxTextureHeight > 0)
    maxSide = std::min<unsigned>({maxSide, caps.MaxTextureWidth, caps.MaxTextureHeight});
  CHImage image;
  std::string error;
  if (!HDecodeImage(data, size, &image, &error, maxSide)) {
    HLog("Image refused: %s\n", error.c_str());
    return D3DXERR_INVALIDDATA;
  }

  // Unspecified sides are rounded up to powers of two, so a 300x200 image becomes 512x256 when the
  // cap allows it; explicit sides are kept as given.
  unsigned w = (width == D3DX_DEFAULT || width == 0) ? NextPowerOfTwo(image.width) : width;
  unsigned h = (height == D3DX_DEFAULT || height == 0) ? NextPowerOfTwo(image.height) : height;
  // Explicit sides beyond HMAX_IMAGE_SIDE are refused here, because only rounded sides are capped.
  if (w == 0 || h == 0 || w > HMAX_IMAGE_SIDE || h > HMAX_IMAGE_SIDE) return D3DERR_INVALIDCALL;
  // A pixel whose value equals the key, alpha byte included, becomes fully transparent zero;
  // marking alpha then makes an unknown format pick A8R8G8B8. A key of 0 turns keying off.
  if (colorKey != 0) {
    for (auto& p : image.pixels)
      if (p == colorKey) p = 0;
    image.hasAlpha = true;
  }
  if (w != image.width || h != image.height) image = HResizeImage(image, w, h);

  unsigned full = HFullMipCount(w, h);
  // Zero or default asks for the full chain; any other count is clamped to HFullMipCount(w, h).
  unsigned levels = (mipLevels == D3DX_DEFAULT || mipLevels == 0) ? full : (mipLevels < full ? mipLevels : full);
  if (format == D3DFMT_UNKNOWN) format = image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  bool opaque = format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;

  IDirect3DTexture9* tex = nullptr;
  HRESULT hr = device->CreateTexture(w, h, levels, usage, format, pool, &tex, nullptr);
  if (FAILED(hr)) return hr;
  CHImage level = std::move(image);
  for (unsigned l = 0; l < levels; ++l) {
    // Level 0 is the resized image, and each later level halves the one before it.
    if (l > 0) level = HHalveImage(level);
    D3DLOCKED_RECT locked;
    hr = tex->LockRect(l, &locked, nullptr, 0);
    // A row of 4-byte pixels must fit the pitch. On failure a successful lock is undone and the
    // texture released before returning.
    if (FAILED(hr) || !locked.pBits || locked.Pitch < static_cast<int>(level.width * 4)) {
      if (SUCCEEDED(hr)) tex->UnlockRect(l);
      tex->Release();
      return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
    }
    for (unsigned y = 0; y < level.height; ++y) {
      // Rows are addressed by the device pitch, which may exceed width * 4.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
      const uint32_t* src = level.pixels.data() + static_cast<size_t>(y) * level.width;
      if (opaque) {
        // For formats without alpha, the alpha byte is forced to full.
        for (unsigned x = 0; x < level.width; ++x) row[x] = src[x] | 0xFF000000u;
      } else {
        std::memcpy(row, src, level.width * 4);
      }
    }
    tex->UnlockRect(l);
  }
  *texture = tex;
  return S_OK;
}
