// Point lights 1 to 7 of the device: set by weapons and effects, switched off
// by the renderer 2 s of game time after they were last set. Light 0, the
// sun, is set with the device lifecycle (HGraphics.cpp).
#include "Halvo/render/HGraphics.h"
#include "platform/HLog.h"

namespace {
constexpr const char* kSource = "HGraphics";
constexpr float kPointLightLife = 2.0f;
}  // namespace

HRESULT CHGraphics::SetPointLight(DWORD index, const D3DXVECTOR3* position, const D3DXCOLOR* colour, float range,
                                  float attenuation1) {
  if (index == 0) return S_OK;
  if (!position || !colour || index > 7) return E_INVALIDARG;
  if (!m_pDevice) return E_FAIL;
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = {colour->r, colour->g, colour->b, colour->a};
  light.Specular = light.Diffuse;
  light.Ambient = {colour->r * 0.5f, colour->g * 0.5f, colour->b * 0.5f, 1.0f};
  light.Position = {position->x, position->y, position->z};
  light.Range = range;
  light.Attenuation1 = attenuation1;
  HRESULT hr = m_pDevice->SetLight(index, &light);
  if (FAILED(hr)) return HREPORT(kSource, hr);
  hr = m_pDevice->LightEnable(index, 1);
  if (FAILED(hr)) return HREPORT(kSource, hr);
  m_LightAges[index - 1] = 0.0f;
  return S_OK;
}

HRESULT CHGraphics::DisableLight(DWORD index) {
  if (!m_pDevice) return E_FAIL;
  return m_pDevice->LightEnable(index, 0);
}

BOOL CHGraphics::IsLightEnabled(DWORD index) {
  if (!m_pDevice) return 0;
  BOOL enabled = 0;
  if (FAILED(m_pDevice->GetLightEnable(index, &enabled))) return 0;
  return enabled;
}

void CHGraphics::AgeLights(float frameTime) {
  for (DWORD i = 1; i <= 7; ++i) {
    float& age = m_LightAges[i - 1];
    age += g_GameSpeed * frameTime;
    if (age >= kPointLightLife && IsLightEnabled(i)) {
      DisableLight(i);
      age = 0.0f;
    }
  }
}
