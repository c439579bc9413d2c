/*
 * Sets up, restores and tears down the Direct3D 9 renderer. Init builds the device from
 * g_Settings, then the interface buffers, texture and effect managers, default states, render
 * targets and fonts, and shows the loading picture. Shutdown undoes this with the device released
 * last, and Init calls it first. RestoreDevice releases the default-pool pieces, resets the
 * device, recreates them and reapplies the stored ambient and sun light.
 */
#include "Halvo/render/HGraphics.h"

#include <cmath>
#include <cstring>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HEffectManager.h"
#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/render/HTextureManager.h"

CHGraphics* g_Graphics = nullptr;
// Corners of the clip-space box: x and y at -1 and 1, z 0 for the near face and 1 for the far
// face, w 1.
D3DXVECTOR4 g_ClipCorners[8];

namespace {

constexpr const char* kSource = "HGraphics";

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// A colour channel times `scale`, truncated, kept to its low 8 bits. Values
// the integer conversion cannot hold (huge, negative, not a number) give 0.
uint32_t ChannelByte(float channel, float scale) {
  float v = channel * scale;
  // 2147483520 is the largest float below 2^31, so any value passing fits int32_t, and
  // not-a-number fails both tests. Truncation then wraps: 0.5 at scale 255 gives 127, 3.0 at scale
  // 128 gives 384 and keeps 128, -0.5 at 255 gives -127 and keeps 129.
  if (!(v > -2147483520.0f && v < 2147483520.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
}

}  // namespace

CHGraphics::CHGraphics() {
  static const float corners[8][4] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1},
                                      {-1, -1, 1, 1}, {1, -1, 1, 1}, {-1, 1, 1, 1}, {1, 1, 1, 1}};
  for (int i = 0; i < 8; ++i) g_ClipCorners[i] = D3DXVECTOR4(corners[i]);
}

CHGraphics::~CHGraphics() {
  HLog("exiting CHGraphics...\n");
  FreeRadialGrid();
  Shutdown();
}

// ---------------------------------------------------------------------------
// Init

HRESULT CHGraphics::Init(HWND window) {
  // A second Init starts from nothing rather than leaking the first device.
  Shutdown();
  m_ListenerTimer = 0.0f;

  // Without a Direct3D object, Init stops before anything else is created.
  m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
  if (!m_pD3D) {
    HLog("Can't create Direct3D instance\n");
    return E_FAIL;
  }

  m_PresentParameters = D3DPRESENT_PARAMETERS{};
  D3DPRESENT_PARAMETERS& pp = m_PresentParameters;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.BackBufferCount = 1;

  D3DCAPS9 caps;
  m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
  // Hardware vertex processing only when the default adapter reports hardware transform and
  // lighting.
  DWORD vertexProcessing = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                           : D3DCREATE_SOFTWARE_VERTEXPROCESSING;

  pp.BackBufferWidth = static_cast<UINT>(g_Settings.ScreenWidth);
  pp.BackBufferHeight = static_cast<UINT>(g_Settings.ScreenHeight);
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window;
  pp.FullScreen_RefreshRateInHz = 0;
  // Presents without waiting for the vertical blank; RestoreDevice sets the same interval before
  // each reset.
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  m_Multisampling = false;

  if (!g_Settings.FullScreen) {
    // In a window the back buffer takes the desktop format, without multisampling.
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.MultiSampleQuality = 0;
    pp.Windowed = 1;
    pp.Flags = 0;
  } else {
    // The back-buffer format: the first 16-bit and the first 32-bit format the
    // adapter shows full screen; the 32-bit choice falls back to the 16-bit one.
    auto accepts = [&](D3DFORMAT format) {
      return SUCCEEDED(m_pD3D->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, format, 0));
    };
    D3DFORMAT format16 = D3DFMT_UNKNOWN;
    // An adapter accepting only R5G6B5 and X8R8G8B8 yields those two; a 16-bit setting then picks
    // R5G6B5, any other X8R8G8B8. With no 32-bit format both take the 16-bit one; with neither,
    // Init fails.
    for (D3DFORMAT f : {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5})
      if (accepts(f)) {
        format16 = f;
        break;
      }
    D3DFORMAT format32 = D3DFMT_UNKNOWN;
    for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
      if (accepts(f)) {
        format32 = f;
        break;
      }
    if (format32 == D3DFMT_UNKNOWN) format32 = format16;
    if (format16 == D3DFMT_UNKNOWN && format32 == D3DFMT_UNKNOWN) {
      HLog("Can't find backbuffer format\n");
      return E_FAIL;
    }
    // A 16-bit request on an adapter without 16-bit formats takes the 32-bit one.
    D3DFORMAT format = (g_Settings.BitsPerPixel == 16 && format16 != D3DFMT_UNKNOWN) ? format16 : format32;

    DWORD levels = 0;
    if (SUCCEEDED(m_pD3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, 0,
                                                     D3DMULTISAMPLE_NONMASKABLE, &levels))) {
      m_Multisampling = true;
      HLog("FSAA supported, %d levels of quality\n", static_cast<int>(levels));
    } else {
      HLog("no FSAA supported\n");
    }
    // The setting can turn off supported multisampling but not enable it; the log above still
    // reports the adapter's support.
    if (!g_Settings.FSAA) m_Multisampling = false;
    if (m_Multisampling) {
      pp.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
      DWORD quality = static_cast<DWORD>(g_Settings.Quality);
      DWORD highest = levels - 1;
      // The quality setting is clamped to the highest level: with 4 levels, a setting of 7 gives
      // 3.
      pp.MultiSampleQuality = quality > highest ? highest : quality;
    } else {
      pp.MultiSampleType = D3DMULTISAMPLE_NONE;
      pp.MultiSampleQuality = 0;
    }
    pp.BackBufferFormat = format;
    pp.Windowed = 0;
    pp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
  }

  HRESULT hr = m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, vertexProcessing, &pp, &m_pDevice);
  // The Direct3D object stays and is released by the next Shutdown.
  if (FAILED(hr) || !m_pDevice) {
    m_pDevice = nullptr;
    return HREPORT(kSource, FAILED(hr) ? hr : E_FAIL);
  }

  // The managers, states and grid all need the device, so they follow its creation.
  CreateBuffers();
  m_pTextureManager = new CHTextureManager(m_pDevice);
  m_pEffectManager = new CHEffectManager(m_pDevice);
  SetDefaultStates();
  if (g_Settings.Radial) BuildRadialGrid();

  // Opaque black and the far depth 1.0 before the first frame.
  hr = m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  if (FAILED(hr)) return HREPORT(kSource, hr);

  CreateRenderTargets();
  // The interface entry and batch lists join here with the interface pass.
  // The fonts of the font list; a missing list leaves texts undrawn.
  LoadFontTable();
  DrawLoadingScreen();
  return S_OK;
}

// ---------------------------------------------------------------------------
// Default states

void CHGraphics::SetDefaultStates() {
  float width = static_cast<float>(g_Settings.ScreenWidth);
  float height = static_cast<float>(g_Settings.ScreenHeight);
  // Settings 0 to 3 pick fixed ratios; any other uses the screen, e.g. 1920 by 1080 gives about
  // 1.78. The ratio is stored even without a device.
  switch (g_Settings.Aspect) {
    case 0: m_AspectRatio = 4.0f / 3.0f; break;
    case 1: m_AspectRatio = 1.25f; break;
    case 2: m_AspectRatio = 16.0f / 9.0f; break;
    case 3: m_AspectRatio = 1.6f; break;
    default: m_AspectRatio = width / height; break;
  }
  if (!m_pDevice) return;
  IDirect3DDevice9* d = m_pDevice;
  d->SetRenderState(D3DRS_LOCALVIEWER, 1);
  d->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
  d->SetRenderState(D3DRS_LIGHTING, 1);
  d->SetRenderState(D3DRS_SPECULARENABLE, 0);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetRenderState(D3DRS_DITHERENABLE, 1);
  d->SetRenderState(D3DRS_CLIPPING, 1);
  // Counter-clockwise triangles are culled.
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRS_AMBIENT, 0xFF808080u);
  d->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  // Blending, where enabled, adds source times its alpha to the full destination.
  d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  D3DMATERIAL9 material;
  material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Ambient = {0.3f, 0.3f, 0.3f, 1.0f};
  material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  material.Power = 20.0f;
  d->SetMaterial(&material);
  // Diffuse, specular and ambient come from the material above, not from vertex colours.
  d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  d->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
  if (m_Multisampling) d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 1);
}

// ---------------------------------------------------------------------------
// Loading screen

void CHGraphics::BuildLoadingQuad(Vertex28 quad[4]) const {
  const float w = static_cast<float>(g_Settings.ScreenWidth);
  const float h = static_cast<float>(g_Settings.ScreenHeight);
  // The picture keeps a 4:3 shape on wide screens.
  const float textureWidth = w;
  // Example: 1024 by 768 gives an extent of 1024 by 1024, showing u 0 to 1 and v 0 to 0.75; 1280
  // by 720 gives 1280 by 960 and the same ranges.
  const float textureHeight = g_Settings.ScreenWidth <= 1024 ? w : h * 4.0f / 3.0f;
  const float x = 0.0f, y = 0.0f, u = 0.0f, v = 0.0f;
  const float u0 = u / textureWidth, v0 = v / textureHeight;
  const float du = w / textureWidth, dv = h / textureHeight;
  quad[0] = Vertex28{x - 0.5f, y - 0.5f, 1.0f, 1.0f, 0xFFFFFFFFu, u0, v0};
  quad[1] = Vertex28{x + w - 0.5f, y - 0.5f, 1.0f, 1.0f, 0xFFFFFFFFu, u0 + du, v0};
  quad[2] = Vertex28{x + w - 0.5f, y + h - 0.5f, 1.0f, 1.0f, 0xFFFFFFFFu, u0 + du, v0 + dv};
  quad[3] = Vertex28{x - 0.5f, y + h - 0.5f, 1.0f, 1.0f, 0xFFFFFFFFu, u0, v0 + dv};
}

void CHGraphics::DrawLoadingScreen() {
  // The zoom values are set even without a device.
  m_ZoomTarget = 200.0f;
  m_ZoomValue = 200.0f;
  if (!m_pDevice) return;
  IDirect3DDevice9* d = m_pDevice;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  // Nothing is drawn outside a scene; a scene that began is always ended.
  if (SUCCEEDED(d->BeginScene())) {
    D3DMATRIX identity = Identity();
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_PROJECTION, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);

    DrawLoadingPicture();
    d->EndScene();
  }
  // Present runs even when BeginScene failed, showing the cleared frame.
  d->Present(nullptr, nullptr, nullptr, nullptr);
}

void CHGraphics::DrawLoadingPicture() {
  IDirect3DDevice9* d = m_pDevice;
  Vertex28 quad[4];
  BuildLoadingQuad(quad);
  static const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
  // These states are not restored after the draw.
  d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  d->SetRenderState(D3DRS_ZENABLE, 0);
  d->SetRenderState(D3DRS_LIGHTING, 0);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  // Without a texture manager or picture, stage 0 gets no texture.
  IDirect3DTexture9* picture = m_pTextureManager ? m_pTextureManager->GetTexture("level.tga", true, true) : nullptr;
  d->SetTexture(0, picture);
  d->SetFVF(HFVF_VERTEX28);
  // A picture that is enlarged on the screen (the usual case) is sampled
  // from its full-size level alone: filtering between levels would give the
  // same pixels at a higher cost to a software renderer.
  DWORD mipFilter = D3DTEXF_LINEAR;
  bool enlarged = false;
  D3DSURFACE_DESC level;
  if (picture && SUCCEEDED(picture->GetLevelDesc(0, &level))) {
    // A 1024 by 768 screen showing a 1024 by 1024 picture uses 1024 by 768 texels and counts as
    // enlarged; a 2048-wide picture uses 2048 and keeps its mip filter.
    const float shownWidth = (quad[1].u - quad[0].u) * static_cast<float>(level.Width);
    const float shownHeight = (quad[2].v - quad[1].v) * static_cast<float>(level.Height);
    enlarged = shownWidth <= static_cast<float>(g_Settings.ScreenWidth) &&
               shownHeight <= static_cast<float>(g_Settings.ScreenHeight);
  }
  if (enlarged) {
    // The current filter is saved so it can be put back after the draw.
    d->GetSamplerState(0, D3DSAMP_MIPFILTER, &mipFilter);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  }
  // Four vertices and two triangles from user memory, in the windows' index order.
  d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad, sizeof(Vertex28));
  if (enlarged) d->SetSamplerState(0, D3DSAMP_MIPFILTER, mipFilter);
}

// ---------------------------------------------------------------------------
// Device recovery

void CHGraphics::RestoreDevice() {
  if (!m_pDevice) return;
  // Default-pool resources and the effects' and fonts' device objects go before Reset.
  ReleaseRenderTargets();
  ReleaseBuffers();
  if (m_pEffectManager) m_pEffectManager->OnLostDevice();
  FontsLost();

  m_PresentParameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  HRESULT hr = m_pDevice->Reset(&m_PresentParameters);
  // On failure the released pieces stay released.
  if (FAILED(hr)) {
    // Nothing is recreated; the next activation tries again.
    HREPORT(kSource, hr);
    return;
  }

  if (m_pEffectManager) m_pEffectManager->OnResetDevice();
  FontsReset();
  CreateBuffers();
  SetDefaultStates();
  CreateRenderTargets();

  // The stored ambient replaces the default set by SetDefaultStates; each channel times 255
  // becomes a byte, so 0.5 gives 0xFF7F7F7F.
  m_pDevice->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(0xFF, ChannelByte(m_SceneAmbient.r, 255.0f),
                                                         ChannelByte(m_SceneAmbient.g, 255.0f),
                                                         ChannelByte(m_SceneAmbient.b, 255.0f)));
  D3DXVECTOR3 direction = m_SunDirection;
  D3DXCOLOR colour = m_SunColor;
  // Reapplies the stored sun through the usual path, which also recomputes m_SunColorBytes.
  SetSunLight(&direction, &colour);
  if (g_CommandManager) g_CommandManager->Post("space_camera", "update_sun_light", "", 1);
}

// ---------------------------------------------------------------------------
// Shutdown

void CHGraphics::Shutdown() {
  FreeRadialGrid();
  // Managers are nulled after deletion, so Init's leading call and the destructor's call do not
  // delete twice.
  delete m_pEffectManager;
  m_pEffectManager = nullptr;
  delete m_pTextureManager;
  m_pTextureManager = nullptr;
  ReleaseBuffers();
  ReleaseRenderTargets();
  ClearFrameLists();
  ReleaseMeshes();
  // The fonts hold device textures: they go before the device.
  FreeFonts();
  SafeRelease(m_pDevice);
  SafeRelease(m_pD3D);
}

// ---------------------------------------------------------------------------
// Effects of the draws

CHEffectRecord* CHGraphics::GetDrawEffect(const std::string& name) {
  if (!m_pEffectManager) return nullptr;
  CHEffectRecord* record = m_pEffectManager->GetEffect(name, false);
  // A failing effect such as a missing "glow.fx" falls back to "simple.fx"; a failing "simple.fx"
  // returns null. Both compile unshared.
  if (!record && name != "simple.fx") record = m_pEffectManager->GetEffect("simple.fx", false);
  return record;
}

// ---------------------------------------------------------------------------
// Interface buffers

HRESULT CHGraphics::CreateBuffers() {
  if (!m_pDevice) return E_FAIL;
  // Dynamic write-only default-pool buffers; RestoreDevice recreates them after each reset.
  HRESULT hr = m_pDevice->CreateVertexBuffer(kInterfaceVertices * sizeof(Vertex28),
                                             D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, HFVF_VERTEX28, D3DPOOL_DEFAULT,
                                             &m_pInterfaceVB, nullptr);
  // A failed vertex buffer returns before the index buffer is tried.
  if (FAILED(hr)) {
    m_pInterfaceVB = nullptr;
    return HREPORT(kSource, hr);
  }
  hr = m_pDevice->CreateIndexBuffer(kInterfaceIndices * sizeof(uint16_t), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                    D3DFMT_INDEX16, D3DPOOL_DEFAULT, &m_pInterfaceIB, nullptr);
  if (FAILED(hr)) {
    m_pInterfaceIB = nullptr;
    return HREPORT(kSource, hr);
  }
  return S_OK;
}

void CHGraphics::ReleaseBuffers() {
  SafeRelease(m_pInterfaceVB);
  SafeRelease(m_pInterfaceIB);
  // The radial grid's buffers go with the interface buffers.
  SafeRelease(m_RadialGrid.vertexBuffer);
  SafeRelease(m_RadialGrid.indexBuffer);
}

// Render targets, the radial grid and the post effects: HGraphicsPost.cpp.

// ---------------------------------------------------------------------------
// Lights

HRESULT CHGraphics::SetSunLight(const D3DXVECTOR3* direction, const D3DXCOLOR* colour) {
  // Null input changes nothing.
  if (!direction || !colour) return E_INVALIDARG;
  m_SunDirection = *direction;
  m_SunColor = *colour;
  // Channels scale by 128, so 1.0 becomes 0x80: colour (1, 0.5, 0.25) gives 0xFF804020.
  m_SunColorBytes = 0xFF000000u | (ChannelByte(colour->r, 128.0f) << 16) | (ChannelByte(colour->g, 128.0f) << 8) |
                    ChannelByte(colour->b, 128.0f);
  // The values are kept even without a device, so RestoreDevice can apply them later.
  if (!m_pDevice) return E_FAIL;
  D3DLIGHT9 light;
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {colour->r, colour->g, colour->b, colour->a};
  light.Specular = light.Diffuse;
  // The light's ambient is a fifth of its colour, with the colour's alpha.
  light.Ambient = {colour->r * 0.2f, colour->g * 0.2f, colour->b * 0.2f, colour->a};
  light.Direction = {direction->x, direction->y, direction->z};
  HRESULT hr = m_pDevice->SetLight(0, &light);
  if (FAILED(hr)) return HREPORT(kSource, hr);
  hr = m_pDevice->LightEnable(0, 1);
  if (FAILED(hr)) return HREPORT(kSource, hr);
  return hr;
}
