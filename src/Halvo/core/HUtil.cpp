#include "Halvo/core/HUtil.h"

#include <cmath>
#include <cstring>

#include "Halvo/core/HSettings.h"

CHGlare g_Glare;
D3DXVECTOR3 g_SectorEdge1(0.0f, 0.0f, 0.0f);
D3DXVECTOR3 g_SectorEdge2(0.0f, 0.0f, 0.0f);

float ClampedAcos(float x) {
  if (x > 1.0f) return 0.0f;
  if (!(x >= -1.0f)) return 3.1415927f;  // below -1, or not a number
  return std::acos(x);
}

void AnchorToScreen(float* x, float* y, const std::string& anchor) {
  const float w = static_cast<float>(g_Settings.ScreenWidth);
  const float h = static_cast<float>(g_Settings.ScreenHeight);
  const float centreX = *x - 512.0f + w * 0.5f;
  const float rightX = *x - 1024.0f + w;
  const float centreY = *y - 384.0f + h * 0.5f;
  const float bottomY = *y - 768.0f + h;

  if (anchor == "center") {
    *x = centreX;
    *y = centreY;
  } else if (anchor == "ld") {
    *y = bottomY;
  } else if (anchor == "ru") {
    *x = rightX;
  } else if (anchor == "rd") {
    *x = rightX;
    *y = bottomY;
  } else if (anchor == "cu") {
    *x = centreX;
  } else if (anchor == "cd") {
    *x = centreX;
    *y = bottomY;
  }
  // "lu" and every other word: the point stays.
}

void AccumulateGlare(float x, float y, float z) {
  const int32_t w = g_Settings.ScreenWidth;
  const int32_t h = g_Settings.ScreenHeight;
  if (x < 0.0f || x > static_cast<float>(w) || y < 0.0f || y > static_cast<float>(h)) return;

  const int32_t cx = w / 2;
  const int32_t cy = h / 2;
  const float halfDiagonal = std::sqrt(static_cast<float>(cx * cx + cy * cy));
  // A screen without size has no centre to measure from.
  if (halfDiagonal == 0.0f) return;
  const float dx = static_cast<float>(cx) - x;
  const float dy = static_cast<float>(cy) - y;
  const float d = std::sqrt(dx * dx + dy * dy);

  g_Glare.count += 1;
  g_Glare.sum += (1.0f - d / halfDiagonal) * (200.0f - z) * 0.005f;
}

D3DXVECTOR3* ClosestPointOnLine(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                                const D3DXVECTOR3* p) {
  const D3DXVECTOR3 d = *b - *a;
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &d);
  const float along = D3DXVec3Dot(&d, &n);
  if (along == 0.0f) {
    // a == b: a line without direction; its only point is the answer.
    *out = *a;
    return out;
  }
  const D3DXVECTOR3 ap = *p - *a;
  const float t = D3DXVec3Dot(&n, &ap) / along;
  *out = *a + d * t;
  return out;
}

bool IsInsideSector(const D3DXVECTOR3* p, D3DXVECTOR3* edgePoint1, D3DXVECTOR3* edgePoint2) {
  // p turned about z until its horizontal direction is -x. Written out
  // directly, so a point on the z axis (no horizontal direction) stays on it.
  const D3DXVECTOR3 q(-std::sqrt(p->x * p->x + p->y * p->y), 0.0f, p->z);

  const D3DXVECTOR3 apex(0.0f, 0.0f, -3.0f);
  D3DXVECTOR3 e1, e2;
  ClosestPointOnLine(&e1, &apex, &g_SectorEdge1, &q);
  ClosestPointOnLine(&e2, &apex, &g_SectorEdge2, &q);

  if (edgePoint1) *edgePoint1 = e1;
  if (edgePoint2) *edgePoint2 = e2;
  return e2.z <= q.z && q.z <= e1.z;
}

void* CopyBytes(void* destination, const void* source, unsigned n) {
  if (n != 0) std::memcpy(destination, source, n);
  return destination;
}
