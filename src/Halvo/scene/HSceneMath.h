// Small math of the scene's per-frame loops (particles, clouds, boxes),
// inlined where they run for every particle, puff and corner. Each forms the
// same products and sums in the same order as the math library's function of
// the same purpose, so the results are the same to the bit.
#pragma once
#include "platform/HMath.h"

// The point v placed by m (the library's vector transform, without w).
inline D3DXVECTOR3 HTransformPoint(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  return D3DXVECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
                     v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43);
}

// The four-component v placed by m (the library's four-component transform).
inline D3DXVECTOR4 HTransform4(const D3DXVECTOR4& v, const D3DXMATRIX& m) {
  return D3DXVECTOR4(v.x * m._11 + v.y * m._21 + v.z * m._31 + v.w * m._41,
                     v.x * m._12 + v.y * m._22 + v.z * m._32 + v.w * m._42,
                     v.x * m._13 + v.y * m._23 + v.z * m._33 + v.w * m._43,
                     v.x * m._14 + v.y * m._24 + v.z * m._34 + v.w * m._44);
}

// The point v placed by m and divided by its w (the library's coordinate transform).
inline D3DXVECTOR3 HTransformCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  const float w = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
  const D3DXVECTOR3 p = HTransformPoint(v, m);
  return D3DXVECTOR3(p.x / w, p.y / w, p.z / w);
}

// out = a × b. The product is formed in a local matrix (out may be a or b),
// which also lets the compiler form each row in one go.
inline void HMultiply(D3DXMATRIX* out, const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  *out = r;
}

// Componentwise minimum and maximum into io, picked as the library picks them.
inline void HMinimize(D3DXVECTOR3* io, const D3DXVECTOR3& p) {
  io->x = io->x < p.x ? io->x : p.x;
  io->y = io->y < p.y ? io->y : p.y;
  io->z = io->z < p.z ? io->z : p.z;
}
inline void HMaximize(D3DXVECTOR3* io, const D3DXVECTOR3& p) {
  io->x = io->x > p.x ? io->x : p.x;
  io->y = io->y > p.y ? io->y : p.y;
  io->z = io->z > p.z ? io->z : p.z;
}
