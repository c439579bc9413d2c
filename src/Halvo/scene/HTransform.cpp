#include "Halvo/scene/HTransform.h"

#include <cmath>
#include <cstring>

#include "Halvo/scene/HSceneMath.h"

namespace {

// Corners of each face's plane, in the order the plane is built from them.
constexpr int kPlaneCorners[6][3] = {
    {0, 1, 2}, {1, 5, 6}, {2, 6, 7}, {3, 7, 4}, {0, 4, 5}, {5, 4, 7},
};

// Each face split into two triangles of corners, first and second.
constexpr int kFaceTriangles[6][2][3] = {
    {{0, 1, 2}, {0, 2, 3}}, {{1, 5, 6}, {1, 2, 6}}, {{2, 6, 7}, {2, 7, 3}},
    {{3, 4, 7}, {3, 4, 0}}, {{0, 4, 5}, {0, 5, 1}}, {{4, 5, 6}, {4, 6, 7}},
};

D3DXVECTOR3 Xyz(const D3DXVECTOR4& v) { return D3DXVECTOR3(v.x, v.y, v.z); }

// The identity by value (a zero of either sign counts), as the math library
// defines it; here, where every recompute asks, without a call.
bool IsIdentity(const D3DXMATRIX& m) {
  bool identity = true;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) identity &= m.m[r][c] == (r == c ? 1.0f : 0.0f);
  return identity;
}

}  // namespace

CHTransform::CHTransform() : CHTransform(D3DXVECTOR4(0, 0, 0, 1), D3DXVECTOR4(0, 0, 0, 1)) {}

CHTransform::CHTransform(const D3DXVECTOR4& centre, const D3DXVECTOR4& halfExtents)
    : m_Centre(centre), m_HalfExtents(halfExtents) {
  D3DXMatrixIdentity(&m_BoxMatrix);
  // Nothing reads the world matrix before the first placement; start it
  // defined all the same.
  D3DXMatrixIdentity(&m_WorldMatrix);
  Update(m_BoxMatrix);
}

CHTransform::~CHTransform() = default;

// A copy keeps its own planes: the cache points at the record that holds it.
CHTransform::CHTransform(const CHTransform& other)
    : m_Centre(other.m_Centre),
      m_HalfExtents(other.m_HalfExtents),
      m_BoxMatrix(other.m_BoxMatrix),
      m_WorldMin(other.m_WorldMin),
      m_WorldMax(other.m_WorldMax),
      m_WorldMatrix(other.m_WorldMatrix) {
  std::memcpy(m_Corners, other.m_Corners, sizeof m_Corners);
  CopyPlanes(other);
}

CHTransform& CHTransform::operator=(const CHTransform& other) {
  m_Centre = other.m_Centre;
  m_HalfExtents = other.m_HalfExtents;
  m_BoxMatrix = other.m_BoxMatrix;
  std::memcpy(m_Corners, other.m_Corners, sizeof m_Corners);
  m_WorldMin = other.m_WorldMin;
  m_WorldMax = other.m_WorldMax;
  m_WorldMatrix = other.m_WorldMatrix;
  CopyPlanes(other);
  return *this;
}

void CHTransform::CopyPlanes(const CHTransform& other) {
  m_Planes.m_Stale = other.m_Planes.m_Stale;
  if (!m_Planes.m_Stale)
    std::memcpy(m_Planes.m_Values, other.m_Planes.m_Values, sizeof m_Planes.m_Values);
}

const D3DXPLANE* CHTransform::CHPlanes::Get() const {
  if (m_Stale) {
    const D3DXVECTOR4* corners = m_Owner->m_Corners;
    for (int i = 0; i < 6; ++i) {
      D3DXVECTOR3 p1 = Xyz(corners[kPlaneCorners[i][0]]);
      D3DXVECTOR3 p2 = Xyz(corners[kPlaneCorners[i][1]]);
      D3DXVECTOR3 p3 = Xyz(corners[kPlaneCorners[i][2]]);
      D3DXPlaneFromPoints(&m_Values[i], &p1, &p2, &p3);
    }
    m_Stale = false;
  }
  return m_Values;
}

void CHTransform::Set(const D3DXVECTOR4& centre, const D3DXVECTOR4& halfExtents) {
  m_Centre = centre;
  m_HalfExtents = halfExtents;
  Update(m_BoxMatrix);
}

void CHTransform::Update(const D3DXMATRIX& m) {
  if (m_HalfExtents.x < kMinHalfExtent) m_HalfExtents.x = kMinHalfExtent;
  if (m_HalfExtents.y < kMinHalfExtent) m_HalfExtents.y = kMinHalfExtent;
  if (m_HalfExtents.z < kMinHalfExtent) m_HalfExtents.z = kMinHalfExtent;

  const D3DXVECTOR4& c = m_Centre;
  const D3DXVECTOR4& h = m_HalfExtents;
  const float x0 = c.x - h.x, x1 = c.x + h.x;
  const float y0 = c.y - h.y, y1 = c.y + h.y;
  const float z0 = c.z - h.z, z1 = c.z + h.z;
  m_Corners[0] = D3DXVECTOR4(x0, y0, z0, 1.0f);
  m_Corners[1] = D3DXVECTOR4(x1, y0, z0, 1.0f);
  m_Corners[2] = D3DXVECTOR4(x1, y1, z0, 1.0f);
  m_Corners[3] = D3DXVECTOR4(x0, y1, z0, 1.0f);
  m_Corners[4] = D3DXVECTOR4(x0, y0, z1, 1.0f);
  m_Corners[5] = D3DXVECTOR4(x1, y0, z1, 1.0f);
  m_Corners[6] = D3DXVECTOR4(x1, y1, z1, 1.0f);
  m_Corners[7] = D3DXVECTOR4(x0, y1, z1, 1.0f);
  // Most boxes are recomputed in their own space (merges, resizes): the
  // identity leaves finite corners exactly as they are, so the products are
  // only formed for a real placement or for values that are not finite.
  const bool finite = std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1) &&
                      std::isfinite(z0) && std::isfinite(z1);
  m_Planes.m_Stale = true;
  if (finite && IsIdentity(m)) {
    // Finite lower values never exceed the upper ones: the extent is the
    // first and the seventh corner.
    m_WorldMin = D3DXVECTOR3(x0, y0, z0);
    m_WorldMax = D3DXVECTOR3(x1, y1, z1);
    return;
  }
  for (D3DXVECTOR4& corner : m_Corners) corner = HTransform4(corner, m);

  m_WorldMin = Xyz(m_Corners[0]);
  m_WorldMax = m_WorldMin;
  for (const D3DXVECTOR4& corner : m_Corners) {
    if (corner.x < m_WorldMin.x) m_WorldMin.x = corner.x;
    if (corner.y < m_WorldMin.y) m_WorldMin.y = corner.y;
    if (corner.z < m_WorldMin.z) m_WorldMin.z = corner.z;
    if (corner.x > m_WorldMax.x) m_WorldMax.x = corner.x;
    if (corner.y > m_WorldMax.y) m_WorldMax.y = corner.y;
    if (corner.z > m_WorldMax.z) m_WorldMax.z = corner.z;
  }
}

void CHTransform::SetParentMatrix(const D3DXMATRIX& parent) {
  D3DXMATRIX world;
  HMultiply(&world, m_BoxMatrix, parent);
  m_WorldMatrix = world;
  Update(m_WorldMatrix);
}

void CHTransform::Merge(const CHTransform& other) {
  HMinimize(&m_WorldMin, other.m_WorldMin);
  HMaximize(&m_WorldMax, other.m_WorldMax);
  D3DXVECTOR3 half = (m_WorldMax - m_WorldMin) * 0.5f;
  D3DXVECTOR3 centre = m_WorldMin + half;
  m_HalfExtents = D3DXVECTOR4(half, 1.0f);
  m_Centre = D3DXVECTOR4(centre, 1.0f);
  Update(m_BoxMatrix);
}

// Apart when, on any axis, the centres of the world extents lie further from
// each other than the sum of the sizes (extent × sizeFactor); equal is not apart.
bool CHTransform::ExtentsApart(const CHTransform& other, float sizeFactor) const {
  D3DXVECTOR3 sizeA = (m_WorldMax - m_WorldMin) * sizeFactor;
  D3DXVECTOR3 sizeB = (other.m_WorldMax - other.m_WorldMin) * sizeFactor;
  D3DXVECTOR3 midA = m_WorldMin + (m_WorldMax - m_WorldMin) * 0.5f;
  D3DXVECTOR3 midB = other.m_WorldMin + (other.m_WorldMax - other.m_WorldMin) * 0.5f;
  return std::fabs(midA.x - midB.x) > sizeA.x + sizeB.x || std::fabs(midA.y - midB.y) > sizeA.y + sizeB.y ||
         std::fabs(midA.z - midB.z) > sizeA.z + sizeB.z;
}

// Whether any corner of other lies on the inner side of all six planes.
bool CHTransform::CornersInside(const CHTransform& other) const {
  const D3DXPLANE* planes = m_Planes.begin();
  for (const D3DXVECTOR4& corner : other.m_Corners) {
    bool inside = true;
    for (int face = 0; face < 6; ++face) {
      const D3DXPLANE& plane = planes[face];
      if (!(D3DXPlaneDot(&plane, &corner) >= 0.0f)) {
        inside = false;
        break;
      }
    }
    if (inside) return true;
  }
  return false;
}

bool CHTransform::Intersects(const CHTransform& other) const {
  if (ExtentsApart(other, 0.5f)) return false;
  return CornersInside(other) || other.CornersInside(*this);
}

bool CHTransform::IntersectsTight(const CHTransform& other) const {
  if (ExtentsApart(other, 0.25f)) return false;
  return CornersInside(other) || other.CornersInside(*this);
}

bool CHTransform::RayIntersect(const D3DXVECTOR4& origin, const D3DXVECTOR4& direction, D3DXVECTOR4* hitPoint,
                               float* distance, D3DXPLANE* hitPlane) const {
  for (int face = 0; face < 6; ++face) {
    float t = RayPlaneDistance(origin, direction, m_Planes[face]);
    if (!(t < *distance && t >= 0.0f)) continue;
    D3DXVECTOR4 p = origin + direction * t;
    for (const auto& triangle : kFaceTriangles[face]) {
      if (PointInTriangle(p, m_Corners[triangle[0]], m_Corners[triangle[1]], m_Corners[triangle[2]])) {
        *hitPlane = m_Planes[face];
        *hitPoint = p;
        *distance = t;
        return true;
      }
    }
  }
  return false;
}

float RayPlaneDistance(const float* origin, const float* direction, const D3DXPLANE& plane) {
  float den = plane.a * direction[0] + plane.b * direction[1] + plane.c * direction[2];
  if (!(den > 0.0f)) return -1.0f;
  return -(plane.a * origin[0] + plane.b * origin[1] + plane.c * origin[2] + plane.d) / den;
}

bool PointInTriangle(const float* p, const float* q1, const float* q2, const float* q3) {
  // Unnormalised normal (q1 − q2) × (q3 − q2); only its magnitudes matter.
  D3DXVECTOR3 e1(q1[0] - q2[0], q1[1] - q2[1], q1[2] - q2[2]);
  D3DXVECTOR3 e2(q3[0] - q2[0], q3[1] - q2[1], q3[2] - q2[2]);
  D3DXVECTOR3 n;
  D3DXVec3Cross(&n, &e1, &e2);
  const float nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);

  int iu, iv;  // the two coordinates kept by the projection
  if (nz >= nx && nz >= ny) {
    iu = 0, iv = 1;
  } else if (ny >= nz && ny >= nx) {
    iu = 0, iv = 2;
  } else if (nx >= nz && nx >= ny) {
    iu = 1, iv = 2;
  } else {
    return false;  // a normal that does not compare
  }

  const float pu = p[iu], pv = p[iv];
  const float* ends[4] = {q1, q2, q3, q1};
  int crossings = 0;
  for (int i = 0; i < 3; ++i) {
    const float ua = ends[i][iu], va = ends[i][iv];
    const float ub = ends[i + 1][iu], vb = ends[i + 1][iv];
    const bool within = (ua <= pu && pu <= ub) || (ub <= pu && pu <= ua);
    // An edge that is vertical in the projection has no slope and never counts.
    if (!within || ua == ub) continue;
    const float slope = (vb - va) / (ub - ua);
    if (va + (pu - ua) * slope >= pv) ++crossings;
  }
  return crossings == 1;
}
