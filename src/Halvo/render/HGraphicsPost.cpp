// What the renderer does to the whole picture: the render targets it keeps
// besides the back buffer (the feedback texture, the interface layer), the
// radial grid of the zoom blur, the screen feedback drawn between the scene
// and the glow objects (radial blur and colour composite), and the post-effect
// pass before the interface (bloom and explosion blur, CHPostEffects).
#include <cmath>
#include <cstring>

#include "Halvo/render/HEffectManager.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HLog.h"
#include "Halvo/render/HPostEffects.h"
#include "Halvo/core/HSettings.h"

D3DXVECTOR3 g_ExplosionBlur(0.5f, 0.5f, 0.0f);

namespace {

constexpr const char* kSource = "HGraphics";

// A render-target texture of one level in the default pool, with its
// level-0 surface; both null when either cannot be had.
void MakeTarget(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format, IDirect3DTexture9** texture,
                IDirect3DSurface9** surface) {
  *texture = nullptr;
  *surface = nullptr;
  if (FAILED(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, texture,
                                   nullptr)) ||
      !*texture || FAILED((*texture)->GetSurfaceLevel(0, surface)) || !*surface) {
    SafeRelease(*surface);
    SafeRelease(*texture);
  }
}

// The texture-typed top-level parameters of an effect in declaration order,
// asking for no more parameters than the effect declares.
std::vector<D3DXHANDLE> TextureParameters(ID3DXEffect* effect) {
  std::vector<D3DXHANDLE> list;
  D3DXEFFECT_DESC desc;
  if (FAILED(effect->GetDesc(&desc))) return list;
  const UINT count = desc.Parameters < 100 ? desc.Parameters : 100;
  for (UINT i = 0; i < count; ++i) {
    D3DXHANDLE parameter = effect->GetParameter(nullptr, i);
    if (!parameter) break;
    D3DXPARAMETER_DESC parameterDesc;
    if (SUCCEEDED(effect->GetParameterDesc(parameter, &parameterDesc)) && parameterDesc.Type == D3DXPT_TEXTURE)
      list.push_back(parameter);
  }
  return list;
}

// The record of a post effect and its texture parameters; a record that
// cannot be had, or has fewer texture parameters than its pass binds, is
// dropped with a log line and its pass is skipped.
CHEffectRecord* LookUpEffect(CHEffectManager* effects, const char* name, size_t texturesBound,
                             std::vector<D3DXHANDLE>* list) {
  list->clear();
  CHEffectRecord* record = effects ? effects->GetEffect(name, false) : nullptr;
  if (!record || !record->effect) {
    HLog("post effect %s not available, its pass is skipped\n", name);
    return nullptr;
  }
  *list = TextureParameters(record->effect);
  if (list->size() < texturesBound) {
    HLog("post effect %s has %d texture parameters of %d, its pass is skipped\n", name,
         static_cast<int>(list->size()), static_cast<int>(texturesBound));
    list->clear();
    return nullptr;
  }
  return record;
}

}  // namespace

void HMakeScreenQuad(Vertex28 quad[4], float width, float height) {
  quad[0] = Vertex28{width - 0.5f, -0.5f, 1.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
  quad[1] = Vertex28{width - 0.5f, height - 0.5f, 1.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
  quad[2] = Vertex28{-0.5f, -0.5f, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
  quad[3] = Vertex28{-0.5f, height - 0.5f, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
}

// ---------------------------------------------------------------------------
// Post effects

HRESULT CHPostEffects::CreateBloom(IDirect3DDevice9* device, CHEffectManager* effects) {
  ReleaseBloom();
  if (!device) return E_FAIL;
  m_pDevice = device;
  m_pDevice->AddRef();

  device->GetRenderTarget(0, &m_pBackBufferSurface);
  device->GetDepthStencilSurface(&m_pDepthSurface);
  D3DSURFACE_DESC back;
  if (m_pBackBufferSurface) m_pBackBufferSurface->GetDesc(&back);

  HMakeScreenQuad(m_ScreenQuad, static_cast<float>(back.Width), static_cast<float>(back.Height));
  HMakeScreenQuad(m_SmallQuad, static_cast<float>(kSmallWidth), static_cast<float>(kSmallHeight));
  HMakeScreenQuad(m_BlurQuad, static_cast<float>(kBlurWidth), static_cast<float>(kBlurHeight));

  MakeTarget(device, 3, 3, back.Format, &m_pTinyTexture, &m_pTinySurface);
  MakeTarget(device, kSmallWidth, kSmallHeight, back.Format, &m_pSmallTexture, &m_pSmallSurface);
  // The work texture ends up holding what the composite lays over the
  // screen, with its cover in the alpha.
  MakeTarget(device, kSmallWidth, kSmallHeight, D3DFMT_A8R8G8B8, &m_pSmallWorkTexture, &m_pSmallWorkSurface);
  MakeTarget(device, kBlurWidth, kBlurHeight, D3DFMT_A8R8G8B8, &m_pBlurTargetTexture, &m_pBlurTargetSurface);

  // The bright pass binds one texture, the composite three, the blur one.
  m_pBloom2 = LookUpEffect(effects, "bloom2.fx", 1, &m_Bloom2Textures);
  m_pBloom3 = LookUpEffect(effects, "bloom3.fx", 3, &m_Bloom3Textures);
  m_pBlur = LookUpEffect(effects, "blur.fx", 1, &m_BlurTextures);
  // The blur's source is bound by the name "tex0".
  if (m_pBlur && !m_pBlur->effect->GetParameterByName(nullptr, "tex0")) {
    HLog("post effect blur.fx has no tex0 parameter, its pass is skipped\n");
    m_pBlur = nullptr;
    m_BlurTextures.clear();
  }
  return S_OK;
}

HRESULT CHPostEffects::ReleaseBloom() {
  SafeRelease(m_pSmallSurface);
  SafeRelease(m_pBlurTargetSurface);
  SafeRelease(m_pTinySurface);
  SafeRelease(m_pSmallWorkSurface);
  SafeRelease(m_pSmallTexture);
  SafeRelease(m_pBlurTargetTexture);
  SafeRelease(m_pTinyTexture);
  SafeRelease(m_pSmallWorkTexture);
  SafeRelease(m_pBackBufferSurface);
  SafeRelease(m_pDepthSurface);
  SafeRelease(m_pDevice);
  m_Bloom2Textures.clear();
  m_Bloom3Textures.clear();
  m_BlurTextures.clear();
  m_pBloom2 = m_pBloom3 = m_pBlur = nullptr;
  return 0;
}

bool CHPostEffects::BloomReady() const {
  return m_pDevice && m_pBackBufferSurface && m_pSmallSurface && m_pSmallWorkSurface && m_pTinySurface &&
         m_pBloom2 && m_pBloom3 && m_Bloom2Textures.size() >= 1 && m_Bloom3Textures.size() >= 3;
}

bool CHPostEffects::BlurReady() const {
  return m_pDevice && m_pBackBufferSurface && m_pSmallSurface && m_pBlurTargetSurface && m_pBlur &&
         !m_BlurTextures.empty();
}

void CHPostEffects::DrawEffectQuad(CHEffectRecord* record, const Vertex28* quad) {
  ID3DXEffect* effect = record->effect;
  UINT passes = 0;
  if (FAILED(effect->Begin(&passes, 0))) return;
  for (UINT pass = 0; pass < passes; ++pass) {
    if (FAILED(effect->BeginPass(pass))) continue;
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex28));
    effect->EndPass();
  }
  effect->End();
}

HRESULT CHPostEffects::RenderBloom() {
  if (!m_pDevice || !m_pBackBufferSurface) return S_OK;
  IDirect3DDevice9* d = m_pDevice;
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetFVF(HFVF_VERTEX28);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

  // Everything is worked out at 256 × 192, and the screen is drawn over
  // once: the explosion blur laid over the scene and the glow added to it in
  // one pass (on a software renderer every whole-screen pass, and every
  // texture read of a pass, counts).
  const bool blur = g_Settings.UseMotionBlur && g_ExplosionBlur.z > 0.0f && BlurReady();
  const bool bloom = BloomReady();
  if (!blur && !bloom) return S_OK;

  // The scene at 256 × 192, read by both.
  d->StretchRect(m_pBackBufferSurface, nullptr, m_pSmallSurface, nullptr, D3DTEXF_LINEAR);

  // Explosion blur: the small scene smeared away from the explosion's
  // centre; its alpha says how strongly it covers the screen.
  if (blur) {
    d->SetRenderTarget(0, m_pBlurTargetSurface);
    ID3DXEffect* effect = m_pBlur->effect;
    effect->SetTexture("tex0", m_pSmallTexture);
    effect->SetFloat("SpeedRatio", 2.0f * g_ExplosionBlur.z);
    effect->SetFloat("fx", g_ExplosionBlur.x);
    effect->SetFloat("fy", g_ExplosionBlur.y);
    DrawEffectQuad(m_pBlur, m_BlurQuad);
    if (m_pDepthSurface) d->SetDepthStencilSurface(m_pDepthSurface);
    if (bloom) {
      // The bloom glows from the blurred scene: the blur laid over the small
      // scene as the composite will lay it over the screen.
      d->SetRenderTarget(0, m_pSmallSurface);
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      d->SetTexture(0, m_pBlurTargetTexture);
      d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, m_SmallQuad, sizeof(Vertex28));
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    d->SetRenderTarget(0, m_pBackBufferSurface);
    if (!bloom) {
      // Without the bloom's composite the blur is laid over the screen by itself.
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      d->SetTexture(0, m_pBlurTargetTexture);
      d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, m_ScreenQuad, sizeof(Vertex28));
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      return S_OK;
    }
  }

  // Bloom: the bright pass turns the small scene into the glow image; the
  // composite, still at 256 × 192, adds the glow toned by the scene's overall
  // brightness (its 3 × 3 reduction) to the blur weighted by its cover, the
  // cover in the alpha. Both enlarge alike, so the sum is laid over the
  // screen once: the screen times one minus the cover, plus the sum.
  d->StretchRect(blur ? m_pSmallSurface : m_pBackBufferSurface, nullptr, m_pTinySurface, nullptr, D3DTEXF_LINEAR);
  IDirect3DTexture9* glow = DrawBrightPass();
  d->SetRenderTarget(0, m_pSmallWorkSurface);
  ID3DXEffect* composite = m_pBloom3->effect;
  composite->SetFloat("cnst", 0.0f);
  composite->SetFloat("blur", blur ? 1.0f : 0.0f);
  // One screen pixel in texture coordinates: the glow's last small blur
  // reaches a pixel and a half.
  const float pixel[4] = {1.0f / static_cast<float>(m_ScreenQuad[1].x + 0.5f),
                          1.0f / static_cast<float>(m_ScreenQuad[1].y + 0.5f), 0.0f, 0.0f};
  composite->SetVector("pixel", pixel);
  composite->SetTexture(m_Bloom3Textures[0], glow);
  composite->SetTexture(m_Bloom3Textures[1], blur ? m_pBlurTargetTexture : nullptr);
  composite->SetTexture(m_Bloom3Textures[2], m_pTinyTexture);
  DrawEffectQuad(m_pBloom3, m_SmallQuad);
  d->SetRenderTarget(0, m_pBackBufferSurface);

  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP, mipFilter = D3DTEXF_LINEAR;
  d->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
  d->GetSamplerState(0, D3DSAMP_ADDRESSV, &addressV);
  d->GetSamplerState(0, D3DSAMP_MIPFILTER, &mipFilter);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  d->SetTexture(0, m_pSmallWorkTexture);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, m_ScreenQuad, sizeof(Vertex28));
  // Back to the states the pass set up at its start, and the sampler's own.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, addressU);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, addressV);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, mipFilter);
  return S_OK;
}

IDirect3DTexture9* CHPostEffects::DrawBrightPass() {
  IDirect3DDevice9* d = m_pDevice;
  ID3DXEffect* effect = m_pBloom2->effect;
  effect->SetTexture(m_Bloom2Textures[0], m_pSmallTexture);
  if (m_Bloom2Textures.size() >= 2) effect->SetTexture(m_Bloom2Textures[1], m_pSmallWorkTexture);
  UINT passes = 0;
  d->SetRenderTarget(0, m_pSmallWorkSurface);
  if (FAILED(effect->Begin(&passes, 0))) return m_pSmallWorkTexture;
  // The first pass writes the work texture; a second one (the glow's other
  // direction, reading the work texture) writes the small texture, which
  // the first pass no longer needs.
  const UINT drawn = (passes >= 2 && m_Bloom2Textures.size() >= 2) ? 2 : 1;
  IDirect3DTexture9* result = m_pSmallWorkTexture;
  for (UINT pass = 0; pass < drawn; ++pass) {
    if (pass == 1) {
      d->SetRenderTarget(0, m_pSmallSurface);
      result = m_pSmallTexture;
    }
    if (FAILED(effect->BeginPass(pass))) continue;
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, m_SmallQuad, sizeof(Vertex28));
    effect->EndPass();
  }
  effect->End();
  return result;
}

// ---------------------------------------------------------------------------
// Render targets

void CHGraphics::CreateRenderTargets() {
  if (!m_pDevice) return;
  D3DCAPS9 caps;
  m_pDevice->GetDeviceCaps(&caps);
  m_PostEffectActive = caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
  // The setting itself is lowered, so the settings file stores what the device can do.
  if (static_cast<int64_t>(caps.MaxAnisotropy) < g_Settings.Aniso)
    g_Settings.Aniso = static_cast<int32_t>(caps.MaxAnisotropy);
  m_pDevice->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, static_cast<DWORD>(g_Settings.Aniso));
  if (!g_Settings.Bloom) m_PostEffectActive = false;

  m_pDevice->GetRenderTarget(0, &m_pBackBufferSurface);
  m_pDevice->GetDepthStencilSurface(&m_pDepthSurface);
  D3DSURFACE_DESC back;
  if (m_pBackBufferSurface) m_pBackBufferSurface->GetDesc(&back);

  m_FeedbackAvailable = false;
  if (SUCCEEDED(m_pDevice->CreateTexture(back.Width, back.Height, 1, D3DUSAGE_RENDERTARGET, back.Format,
                                         D3DPOOL_DEFAULT, &m_pFeedbackTexture, nullptr)) &&
      m_pFeedbackTexture && SUCCEEDED(m_pFeedbackTexture->GetSurfaceLevel(0, &m_pFeedbackSurface))) {
    m_FeedbackAvailable = true;
  } else {
    SafeRelease(m_pFeedbackSurface);
    SafeRelease(m_pFeedbackTexture);
  }

  // The interface layer is only drawn through when both texture and surface exist.
  if (FAILED(D3DXCreateTexture(m_pDevice, static_cast<UINT>(g_Settings.ScreenWidth),
                               static_cast<UINT>(g_Settings.ScreenHeight), 1, D3DUSAGE_RENDERTARGET, back.Format,
                               D3DPOOL_DEFAULT, &m_pInterfaceTexture)) ||
      !m_pInterfaceTexture || FAILED(m_pInterfaceTexture->GetSurfaceLevel(0, &m_pInterfaceSurface))) {
    SafeRelease(m_pInterfaceSurface);
    SafeRelease(m_pInterfaceTexture);
  }

  if (m_PostEffectActive) m_PostEffects.CreateBloom(m_pDevice, m_pEffectManager);

  // The grid's arrays exist only when "radial" was on at start-up; a later
  // change of the setting takes effect at the next start, and no buffer is
  // ever filled from arrays that were never built.
  if (m_RadialGrid.vertexCount > 0) {
    HRESULT hr = m_pDevice->CreateVertexBuffer(50 * sizeof(Vertex28), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                               HFVF_VERTEX28, D3DPOOL_DEFAULT, &m_RadialGrid.vertexBuffer, nullptr);
    if (SUCCEEDED(hr))
      hr = m_pDevice->CreateIndexBuffer(500 * sizeof(uint16_t), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                        D3DFMT_INDEX16, D3DPOOL_DEFAULT, &m_RadialGrid.indexBuffer, nullptr);
    void* bytes = nullptr;
    const UINT indexBytes = static_cast<UINT>(m_RadialGrid.indices.size() * sizeof(uint16_t));
    if (SUCCEEDED(hr) && m_RadialGrid.indexBuffer)
      hr = m_RadialGrid.indexBuffer->Lock(0, 1000, &bytes, D3DLOCK_DISCARD);
    if (SUCCEEDED(hr) && bytes && indexBytes <= 1000) {
      std::memcpy(bytes, m_RadialGrid.indices.data(), indexBytes);
      hr = m_RadialGrid.indexBuffer->Unlock();
    } else if (SUCCEEDED(hr)) {
      if (bytes) m_RadialGrid.indexBuffer->Unlock();
      hr = E_FAIL;
    }
    if (FAILED(hr)) {
      // Without both buffers the radial blur is simply not drawn.
      HREPORT(kSource, hr);
      SafeRelease(m_RadialGrid.vertexBuffer);
      SafeRelease(m_RadialGrid.indexBuffer);
    }
  }
}

void CHGraphics::ReleaseRenderTargets() {
  SafeRelease(m_RadialGrid.vertexBuffer);
  SafeRelease(m_RadialGrid.indexBuffer);
  SafeRelease(m_pFeedbackSurface);
  SafeRelease(m_pBackBufferSurface);
  SafeRelease(m_pFeedbackTexture);
  SafeRelease(m_pDepthSurface);
  SafeRelease(m_pInterfaceSurface);
  SafeRelease(m_pInterfaceTexture);
  m_FeedbackAvailable = false;
  // Whatever the post-effect flag says now, nothing of the bloom outlives a reset.
  m_PostEffects.ReleaseBloom();
}

// ---------------------------------------------------------------------------
// Radial grid

void CHGraphics::BuildRadialGrid() {
  FreeRadialGrid();
  RadialGrid& g = m_RadialGrid;
  const float w = static_cast<float>(g_Settings.ScreenWidth);
  const float h = static_cast<float>(g_Settings.ScreenHeight);
  g.columns = 2;
  g.rows = 2;
  g.strength = 0.0f;
  const int s = g.columns + 1;
  g.vertexCount = s * (g.rows + 1);
  g.baseVertices.assign(g.vertexCount, Vertex28{});
  g.directions.assign(g.vertexCount, D3DXVECTOR2(0.0f, 0.0f));
  for (int r = 0; r <= g.rows; ++r)
    for (int c = 0; c <= g.columns; ++c) {
      Vertex28& v = g.baseVertices[s * r + c];
      v.x = static_cast<float>(c) * (w / static_cast<float>(g.columns));
      if (c == 0 || c == g.columns) v.x -= 0.5f;
      v.y = static_cast<float>(r) * (h / static_cast<float>(g.rows));
      if (r == 0 || r == g.rows) v.y -= 0.5f;
      v.z = 1.0f;
      v.rhw = 1.0f;
      v.diffuse = 0xFFFFFFFFu;
      v.u = static_cast<float>(c) / static_cast<float>(g.columns);
      v.v = static_cast<float>(r) / static_cast<float>(g.rows);
      D3DXVECTOR2 d(v.x - w / 2.0f, v.y - h / 2.0f);
      float length = std::sqrt(d.x * d.x + d.y * d.y);
      if (length > 0.0f) d = D3DXVECTOR2(d.x / length, d.y / length);
      g.directions[s * r + c] = d;
    }
  g.indices.clear();
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      const uint16_t a = static_cast<uint16_t>(s * r + c);
      const uint16_t su = static_cast<uint16_t>(s);
      for (uint16_t i : {a, uint16_t(a + 1), uint16_t(a + su), uint16_t(a + su), uint16_t(a + 1),
                         uint16_t(a + su + 1)})
        g.indices.push_back(i);
    }
  g.workVertices.assign(g.vertexCount, Vertex28{});
}

void CHGraphics::FreeRadialGrid() {
  // The arrays own their memory; freeing them twice (destructor, then
  // Shutdown) is harmless.
  RadialGrid& g = m_RadialGrid;
  g.baseVertices = {};
  g.workVertices = {};
  g.directions = {};
  g.indices = {};
  g.vertexCount = 0;
}

// ---------------------------------------------------------------------------
// Screen feedback

bool CHGraphics::RadialBlurRuns() const {
  return m_ZoomTarget > 200.0f && m_RadialGrid.Ready() && m_FeedbackAvailable;
}

bool CHGraphics::CompositeRuns() const { return m_FeedbackAvailable && g_Settings.MotionBlur > 0.0f; }

void CHGraphics::ApplyScreenFeedback() {
  if (!m_pDevice) return;
  const bool radial = RadialBlurRuns();
  const bool composite = CompositeRuns();
  // Both draw from the copy of the scene in the feedback texture.
  if (!radial && !composite) return;
  IDirect3DDevice9* d = m_pDevice;
  d->StretchRect(m_pBackBufferSurface, nullptr, m_pFeedbackSurface, nullptr, D3DTEXF_POINT);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetTexture(0, m_pFeedbackTexture);
  d->SetFVF(HFVF_VERTEX28);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);

  if (radial) {
    // Ten layers of the copy, each pushed further out from the centre: 0 at
    // zoom value 200, two pixels per layer at 400.
    RadialGrid& g = m_RadialGrid;
    g.strength = (m_ZoomValue * 0.005f - 1.0f) * 2.0f;
    const float k = g.strength;
    d->SetStreamSource(0, g.vertexBuffer, 0, sizeof(Vertex28));
    d->SetIndices(g.indexBuffer);
    g.workVertices = g.baseVertices;
    const UINT bytes = static_cast<UINT>(g.vertexCount) * sizeof(Vertex28);
    for (int i = 0; i < 10; ++i) {
      const uint32_t alpha = static_cast<uint32_t>(static_cast<int>(static_cast<float>(i) * 0.1f * 255.0f));
      for (int n = 0; n < g.vertexCount; ++n) {
        Vertex28& v = g.workVertices[n];
        v.diffuse = (alpha << 24) | 0x00FFFFFFu;
        v.x = v.x + g.directions[n].x * k;
        v.y = v.y + g.directions[n].y * k;
      }
      void* data = nullptr;
      if (SUCCEEDED(g.vertexBuffer->Lock(0, bytes, &data, D3DLOCK_DISCARD)) && data) {
        std::memcpy(data, g.workVertices.data(), bytes);
        g.vertexBuffer->Unlock();
        d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(g.vertexCount), 0,
                                static_cast<UINT>(g.columns * g.rows * 2));
      }
    }
  }

  if (composite) {
    d->StretchRect(m_pBackBufferSurface, nullptr, m_pFeedbackSurface, nullptr, D3DTEXF_POINT);
    const D3DCOLOR colour = GetCompositeQuadColor();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DrawFullScreenQuad(colour);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    DrawFullScreenQuad(colour);
  }
  d->SetFVF(HFVF_VERTEX48);
}

// ---------------------------------------------------------------------------
// Post effects

void CHGraphics::ApplyPostEffects() {
  if (!m_pDevice || !m_PostEffectActive) return;
  m_PostEffects.RenderBloom();
}
