/*
 * Turns world positions into screen pixels. ScreenPoint maps one point through the renderer's
 * view-projection. ProjectedExtent folds the eight corners of a box into the smallest rectangle
 * that holds them.
 */
#include "game/hud/HScreenRect.h"

#include <cmath>

#include "Halvo/core/HSettings.h"
#include "Halvo/render/HGraphics.h"

D3DXVECTOR2 ScreenPoint(const D3DXVECTOR3& p) {
  D3DXVECTOR4 c;
  D3DXVec3Transform(&c, &p, g_Graphics->GetViewProjection());
  const float w = std::fabs(c.w) < 1e-6f ? 1e-6f : c.w;
  return D3DXVECTOR2((c.x / w + 1.0f) * static_cast<float>(g_Settings.ScreenWidth) * 0.5f,
                     (1.0f - c.y / w) * static_cast<float>(g_Settings.ScreenHeight) * 0.5f);
}

CHScreenRect ProjectedExtent(const CHTransform& box) {
  const D3DXVECTOR4* corners = box.GetCorners();
  CHScreenRect r;
  for (int i = 0; i < 8; ++i) {
    const D3DXVECTOR2 s = ScreenPoint(D3DXVECTOR3(corners[i].x, corners[i].y, corners[i].z));
    // The first corner seeds all four edges, so the min and max below start from a real corner and
    // not from the zero defaults.
    if (i == 0) {
      r.left = r.right = s.x;
      r.top = r.bottom = s.y;
    }
    r.left = std::min(r.left, s.x);
    r.right = std::max(r.right, s.x);
    r.top = std::min(r.top, s.y);
    r.bottom = std::max(r.bottom, s.y);
  }
  return r;
}
