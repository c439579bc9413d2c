/*
 * Keeps the installed graphics backend and fills the default device-state tables.
 * SetGraphicsBackend stores a factory, and Direct3DCreate9 calls it only after checking the
 * version. HDefaultDeviceStates writes every entry of the render, sampler and stage tables.
 */
#include "platform/HGraphicsDevice.h"

#include <algorithm>
#include <iterator>

#include <utility>

namespace {
// A function-local static, so the factory exists on first use from either caller.
std::function<IDirect3D9*()>& Factory() {
  static std::function<IDirect3D9*()> factory;
  return factory;
}
}  // namespace

void SetGraphicsBackend(std::function<IDirect3D9*()> factory) { Factory() = std::move(factory); }

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  // A version other than D3D_SDK_VERSION, or no installed factory, gives null; otherwise whatever
  // the factory returns is passed on.
  if (sdkVersion != D3D_SDK_VERSION || !Factory()) return nullptr;
  return Factory()();
}

void HDefaultDeviceStates(DWORD (&rs)[HRS_COUNT], DWORD (&samplers)[HMAX_STAGES][HSAMP_COUNT],
                          DWORD (&stages)[HMAX_STAGES][HTSS_COUNT]) {
  // Zeroing first leaves every render state not named below off (0), e.g. alpha blending, fog and
  // specular.
  std::fill(std::begin(rs), std::end(rs), 0u);
  rs[D3DRS_ZENABLE] = D3DZB_TRUE;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_LOCALVIEWER] = 1;
  rs[D3DRS_CLIPPING] = 1;
  rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_COLORWRITEENABLE] = D3DCOLORWRITEENABLE_ALL;
  for (UINT s = 0; s < HMAX_STAGES; ++s) {
    samplers[s][D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    samplers[s][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    samplers[s][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    samplers[s][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    samplers[s][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    samplers[s][D3DSAMP_MAXANISOTROPY] = 1;
    // Only stage 0 modulates colour and passes texture alpha; stages 1..7 are disabled, so
    // combining stops after stage 0.
    stages[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    stages[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    stages[s][D3DTSS_COLORARG2] = D3DTA_CURRENT;
    stages[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    stages[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    stages[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    stages[s][D3DTSS_TEXCOORDINDEX] = s;
  }
}
