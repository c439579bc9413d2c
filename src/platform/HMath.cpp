/*
 * Implements the out-of-line math: packing a float colour, vector lengths, normalisation, min/max
 * and matrix transforms, and building, multiplying and inverting 4x4 matrices, plus plane and
 * quaternion helpers. The functions read their inputs before writing *out and return out for
 * chaining. Rotations, scalings and translations start from D3DXMatrixIdentity, yaw-pitch-roll is
 * composed with D3DXMatrixMultiply, and determinant and inverse share one cofactor routine.
 */
#include "platform/HMath.h"

#include <cmath>

// Each channel is clamped to 0..1, rounded to the nearest byte and packed alpha, red, green, blue
// from the top byte down; e.g. r = 0.5 gives 0.5 × 255 + 0.5 = 128, r = 1.2 gives 255.
D3DXCOLOR::operator uint32_t() const {
  auto channel = [](float v) -> uint32_t {
    if (v >= 1.0f) return 255u;
    if (!(v > 0.0f)) return 0u;  // also a channel that is not a number
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
  };
  return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& o) {
  // Passes this as both out and a; the multiply builds its product in a temporary, so the left
  // operand is not overwritten mid-product.
  D3DXMatrixMultiply(this, this, &o);
  return *this;
}

// --- vectors ---------------------------------------------------------------

float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(D3DXVec2LengthSq(v)); }

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
  float len = D3DXVec2Length(v);
  // Only an exact zero length is special-cased, avoiding 0/0 NaN components; a tiny nonzero length
  // still divides.
  if (len == 0.0f) {
    *out = D3DXVECTOR2(0.0f, 0.0f);
  } else {
    *out = D3DXVECTOR2(v->x / len, v->y / len);
  }
  return out;
}

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  float len = D3DXVec3Length(v);
  if (len == 0.0f) {
    *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  } else {
    *out = D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
  }
  return out;
}

D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = D3DXVECTOR3(a->x < b->x ? a->x : b->x, a->y < b->y ? a->y : b->y, a->z < b->z ? a->z : b->z);
  return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = D3DXVECTOR3(a->x > b->x ? a->x : b->x, a->y > b->y ? a->y : b->y, a->z > b->z ? a->z : b->z);
  return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41,
                v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
                v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43,
                v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44);
  *out = r;
  return out;
}

// For an affine matrix w is 1, so this equals the xyz of D3DXVec3Transform; after a perspective
// matrix w is the view-space depth.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, v, m);
  *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
  return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
  *out = r;
  return out;
}

float D3DXVec4Length(const D3DXVECTOR4* v) { return std::sqrt(D3DXVec4LengthSq(v)); }

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
  float len = D3DXVec4Length(v);
  if (len == 0.0f) {
    *out = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    *out = D3DXVECTOR4(v->x / len, v->y / len, v->z / len, v->w / len);
  }
  return out;
}

D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  *out = D3DXVECTOR4(a->x < b->x ? a->x : b->x, a->y < b->y ? a->y : b->y, a->z < b->z ? a->z : b->z,
                     a->w < b->w ? a->w : b->w);
  return out;
}

D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  *out = D3DXVECTOR4(a->x > b->x ? a->x : b->x, a->y > b->y ? a->y : b->y, a->z > b->z ? a->z : b->z,
                     a->w > b->w ? a->w : b->w);
  return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + v->w * m->_41,
                v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + v->w * m->_42,
                v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + v->w * m->_43,
                v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + v->w * m->_44);
  *out = r;
  return out;
}

// --- matrices --------------------------------------------------------------

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX(1.0f, 0.0f, 0.0f, 0.0f,
                    0.0f, 1.0f, 0.0f, 0.0f,
                    0.0f, 0.0f, 1.0f, 0.0f,
                    0.0f, 0.0f, 0.0f, 1.0f);
  return out;
}

bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m->m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
  return true;
}

// Row i of a dotted with column j of b, gathered in a local so out may equal a or b, as operator*=
// and yaw-pitch-roll rely on.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

namespace {

// The cofactors of m, laid out so that inverse = adjugate ÷ determinant with
// adjugate[i][j] = cofactor of element (j, i).
void Adjugate(const D3DXMATRIX& m, float adj[4][4], float* det) {
  const float* a = &m.m[0][0];
  // 2x2 minors of the lower two rows and of the upper two rows.
  float s0 = a[0] * a[5] - a[4] * a[1];
  float s1 = a[0] * a[6] - a[4] * a[2];
  float s2 = a[0] * a[7] - a[4] * a[3];
  float s3 = a[1] * a[6] - a[5] * a[2];
  float s4 = a[1] * a[7] - a[5] * a[3];
  float s5 = a[2] * a[7] - a[6] * a[3];
  // With s0..s5 these are complementary 2×2 minors, so the determinant is the Laplace expansion
  // along the first two rows: six signed products.
  float c5 = a[10] * a[15] - a[14] * a[11];
  float c4 = a[9] * a[15] - a[13] * a[11];
  float c3 = a[9] * a[14] - a[13] * a[10];
  float c2 = a[8] * a[15] - a[12] * a[11];
  float c1 = a[8] * a[14] - a[12] * a[10];
  float c0 = a[8] * a[13] - a[12] * a[9];

  *det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

  // Each entry is a 3×3 cofactor expanded with the minors above; row 0 of adj holds the cofactors
  // of column 0 of m, the transpose the inverse needs.
  adj[0][0] = a[5] * c5 - a[6] * c4 + a[7] * c3;
  adj[0][1] = -a[1] * c5 + a[2] * c4 - a[3] * c3;
  adj[0][2] = a[13] * s5 - a[14] * s4 + a[15] * s3;
  adj[0][3] = -a[9] * s5 + a[10] * s4 - a[11] * s3;

  adj[1][0] = -a[4] * c5 + a[6] * c2 - a[7] * c1;
  adj[1][1] = a[0] * c5 - a[2] * c2 + a[3] * c1;
  adj[1][2] = -a[12] * s5 + a[14] * s2 - a[15] * s1;
  adj[1][3] = a[8] * s5 - a[10] * s2 + a[11] * s1;

  adj[2][0] = a[4] * c4 - a[5] * c2 + a[7] * c0;
  adj[2][1] = -a[0] * c4 + a[1] * c2 - a[3] * c0;
  adj[2][2] = a[12] * s4 - a[13] * s2 + a[15] * s0;
  adj[2][3] = -a[8] * s4 + a[9] * s2 - a[11] * s0;

  adj[3][0] = -a[4] * c3 + a[5] * c1 - a[6] * c0;
  adj[3][1] = a[0] * c3 - a[1] * c1 + a[2] * c0;
  adj[3][2] = -a[12] * s3 + a[13] * s1 - a[14] * s0;
  adj[3][3] = a[8] * s3 - a[9] * s1 + a[10] * s0;
}

}  // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
  float adj[4][4];
  float det;
  Adjugate(*m, adj, &det);
  return det;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  float adj[4][4];
  float det;
  Adjugate(*m, adj, &det);
  // The determinant is reported before the singular check, so the caller still gets it when null
  // is returned.
  if (determinant) *determinant = det;
  // A NaN or infinite determinant is refused as well as zero; either way *out keeps its old value.
  if (det == 0.0f || !std::isfinite(det)) return nullptr;
  float inv = 1.0f / det;
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = adj[i][j] * inv;
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  D3DXMatrixIdentity(out);
  out->_11 = sx;
  out->_22 = sy;
  out->_33 = sz;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  // With row vectors the translation sits in the fourth row: (x0, y0, z0, 1) × M adds (x, y, z).
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  float s = std::sin(angle), c = std::cos(angle);
  D3DXMatrixIdentity(out);
  out->_22 = c;
  out->_23 = s;
  out->_32 = -s;
  out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  float s = std::sin(angle), c = std::cos(angle);
  D3DXMatrixIdentity(out);
  out->_11 = c;
  out->_13 = -s;
  out->_31 = s;
  out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  float s = std::sin(angle), c = std::cos(angle);
  D3DXMatrixIdentity(out);
  out->_11 = c;
  out->_12 = s;
  out->_21 = -s;
  out->_22 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, axis);
  // t = 1 − cos weights the axis' outer product; the diagonal adds cos and the off-diagonal terms
  // add ± sin times an axis component.
  float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
  D3DXMatrixIdentity(out);
  out->_11 = t * n.x * n.x + c;
  out->_12 = t * n.x * n.y + s * n.z;
  out->_13 = t * n.x * n.z - s * n.y;
  out->_21 = t * n.x * n.y - s * n.z;
  out->_22 = t * n.y * n.y + c;
  out->_23 = t * n.y * n.z + s * n.x;
  out->_31 = t * n.x * n.z + s * n.y;
  out->_32 = t * n.y * n.z - s * n.x;
  out->_33 = t * n.z * n.z + c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  D3DXMATRIX rz, rx, ry;
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  // Multiplying rz × rx, then × ry, applies roll, pitch, yaw in that order to a row vector;
  // another order gives a different orientation.
  D3DXMatrixMultiply(out, &rz, &rx);
  D3DXMatrixMultiply(out, out, &ry);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  // Gives a pure rotation only for a unit quaternion; q is used as given, not normalised.
  float x = q->x, y = q->y, z = q->z, w = q->w;
  D3DXMatrixIdentity(out);
  out->_11 = 1.0f - 2.0f * (y * y + z * z);
  out->_12 = 2.0f * (x * y + z * w);
  out->_13 = 2.0f * (x * z - y * w);
  out->_21 = 2.0f * (x * y - z * w);
  out->_22 = 1.0f - 2.0f * (x * x + z * z);
  out->_23 = 2.0f * (y * z + x * w);
  out->_31 = 2.0f * (x * z + y * w);
  out->_32 = 2.0f * (y * z - x * w);
  out->_33 = 1.0f - 2.0f * (x * x + y * y);
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  // zaxis points from eye to target; an up parallel to it makes the cross product zero, which
  // normalises to a zero x axis.
  D3DXVECTOR3 zaxis = *at - *eye;
  D3DXVec3Normalize(&zaxis, &zaxis);
  D3DXVECTOR3 xaxis;
  D3DXVec3Cross(&xaxis, up, &zaxis);
  D3DXVec3Normalize(&xaxis, &xaxis);
  D3DXVECTOR3 yaxis;
  // z and x are unit and perpendicular, so this needs no normalising; the axes become the matrix
  // columns and the row −axis · eye moves the eye to the origin.
  D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
  *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0.0f,
                    xaxis.y, yaxis.y, zaxis.y, 0.0f,
                    xaxis.z, yaxis.z, zaxis.z, 0.0f,
                    -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1.0f);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  // yScale = cot(fovy / 2); e.g. fovy = π/2 gives 1, and aspect 2 halves it for x.
  float yScale = 1.0f / std::tan(fovy * 0.5f);
  float xScale = yScale / aspect;
  // Depth after dividing by w = z is q·(z − zn) / z: z = zn gives 0, z = zf gives q·(zf − zn) / zf
  // = 1.
  float q = zf / (zf - zn);
  *out = D3DXMATRIX(xScale, 0.0f, 0.0f, 0.0f,
                    0.0f, yScale, 0.0f, 0.0f,
                    0.0f, 0.0f, q, 1.0f,
                    0.0f, 0.0f, -zn * q, 0.0f);
  return out;
}

// Maps x in −w/2..w/2 and y in −h/2..h/2 to −1..1, and z to (z − zn) / (zf − zn).
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  *out = D3DXMATRIX(2.0f / w, 0.0f, 0.0f, 0.0f,
                    0.0f, 2.0f / h, 0.0f, 0.0f,
                    0.0f, 0.0f, 1.0f / (zf - zn), 0.0f,
                    0.0f, 0.0f, zn / (zn - zf), 1.0f);
  return out;
}

// x' = (2x − l − r) / (r − l), so x = l gives −1 and x = r gives 1; y likewise maps b to −1 and t
// to 1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf) {
  *out = D3DXMATRIX(2.0f / (r - l), 0.0f, 0.0f, 0.0f,
                    0.0f, 2.0f / (t - b), 0.0f, 0.0f,
                    0.0f, 0.0f, 1.0f / (zf - zn), 0.0f,
                    (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1.0f);
  return out;
}

// --- planes ----------------------------------------------------------------

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
  // Only (a, b, c) sets the length, but d is divided too, so the plane is unchanged and
  // D3DXPlaneDotCoord becomes a true signed distance.
  float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
  if (len == 0.0f) {
    *out = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    *out = D3DXPLANE(p->a / len, p->b / len, p->c / len, p->d / len);
  }
  return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
  return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3) {
  D3DXVECTOR3 e1 = *p2 - *p1;
  D3DXVECTOR3 e2 = *p3 - *p1;
  D3DXVECTOR3 n;
  // Collinear or repeated points give a zero cross product, hence the plane (0, 0, 0, 0).
  D3DXVec3Cross(&n, &e1, &e2);
  D3DXVec3Normalize(&n, &n);
  return D3DXPlaneFromPointNormal(out, p1, &n);
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
  D3DXVECTOR3 dir = *v2 - *v1;
  float denom = D3DXPlaneDotNormal(p, &dir);
  if (denom == 0.0f) return nullptr;
  // Solves DotCoord(v1) + t × DotNormal(dir) = 0; e.g. plane (0, 0, 1, 0), v1 (0, 0, 2), v2 (0, 0,
  // 4): t = −1, point (0, 0, 0), outside the segment.
  float t = -D3DXPlaneDotCoord(p, v1) / denom;
  *out = *v1 + dir * t;
  return out;
}

// --- quaternions -----------------------------------------------------------

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, axis);
  // The angle is halved: π about (0, 0, 2) gives (0, 0, 1, cos(π/2)), w close to 0.
  float s = std::sin(angle * 0.5f);
  *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
  return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  float len = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
  if (len == 0.0f) {
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    *out = D3DXQUATERNION(q->x / len, q->y / len, q->z / len, q->w / len);
  }
  return out;
}
