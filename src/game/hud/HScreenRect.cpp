#include "game/hud/HScreenRect.h"

#include "Halvo/core/HSettings.h"
#include "Halvo/render/HGraphics.h"

D3DXVECTOR2 ScreenPoint(const D3DXVECTOR3& p) {
  D3DXVECTOR4 c;
  D3DXVec3Transform(&c, &p, g_Graphics->GetViewProjection());
  const float w = std::fabs(c.w) < 1e-6f ? 1e-6f : c.w;
  return D3DXVECTOR2((c.x / w + 1.0f) * static_cast<float>(g_Settings.ScreenWidth) * 0.5f,
                     (1.0f - c.y / w) * static_cast<float>(g_Settings.ScreenHeight) * 0.5f);
}
