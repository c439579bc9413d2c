// The engine's oriented bounding box.
//
// A record describes a box by its centre and half-extents in its own space
// and keeps, always up to date, the eight corners of the placed box and the
// world axis-aligned extent; the six face planes (unit normals pointing into
// the box) are worked out from the corners on their first read after a move,
// since only hit tests read them and most boxes move every frame unhit. It
// serves as a collision volume of a scene object, as the bounding box of a
// scene object or a game object, and as the box of the renderer's visibility
// test. All arithmetic is single precision.
//
// Corner order (c = centre, h = half-extents, box space):
//   0 (-,-,-)  1 (+,-,-)  2 (+,+,-)  3 (-,+,-)
//   4 (-,-,+)  5 (+,-,+)  6 (+,+,+)  7 (-,+,+)
// Plane order: 0 -z, 1 +x, 2 +y, 3 -x, 4 -y, 5 +z.
#pragma once
#include <cstddef>

#include "platform/HMath.h"

class CHTransform {
 public:
  // Half-extents below this are raised to it, so a box is never flat.
  static constexpr float kMinHalfExtent = 0.001f;

  // Centre (0, 0, 0, 1) and half-extents 0.001 around it.
  CHTransform();
  // Copies both values; the box matrix is the identity.
  CHTransform(const D3DXVECTOR4& centre, const D3DXVECTOR4& halfExtents);
  virtual ~CHTransform();

  CHTransform(const CHTransform& other);
  CHTransform& operator=(const CHTransform& other);

  // Stores a new box and recomputes it with the box matrix: the corners
  // return to box space and any earlier parent placement is dropped.
  void Set(const D3DXVECTOR4& centre, const D3DXVECTOR4& halfExtents);
  // Recomputes corners, planes and world extent with the box placed by m.
  void Update(const D3DXMATRIX& m);
  // Places the box under a parent: world matrix = box matrix × parent.
  void SetParentMatrix(const D3DXMATRIX& parent);
  // Becomes the axis-aligned hull of both world extents, placed again by
  // this record's own box matrix. Only the other box's extent is read.
  void Merge(const CHTransform& other);

  // Box against box: a pre-test on the world extents, then whether any
  // corner of either box lies inside all six planes of the other. Two boxes
  // that cross with no corner inside the other are reported apart.
  bool Intersects(const CHTransform& other) const;
  // The same corner tests behind a stricter pre-test: the centres must come
  // twice as close (quarter sizes instead of half sizes).
  bool IntersectsTight(const CHTransform& other) const;

  // The first face, in plane order, that the ray origin + t × direction
  // enters from outside with 0 <= t < *distance. On a hit the hit point, the
  // distance (t, in units of the direction's length) and the face's plane
  // are written and the result is true; otherwise nothing is written. A ray
  // starting inside the box enters no face and misses.
  bool RayIntersect(const D3DXVECTOR4& origin, const D3DXVECTOR4& direction, D3DXVECTOR4* hitPoint, float* distance,
                    D3DXPLANE* hitPlane) const;

  const D3DXVECTOR4* GetCorners() const { return m_Corners; }

  // The box as described (w of both is kept as passed and used by nothing).
  D3DXVECTOR4 m_Centre;
  D3DXVECTOR4 m_HalfExtents;
  // Placement relative to the owner; identity unless a whole record is copied.
  D3DXMATRIX m_BoxMatrix;
  // Derived by every recompute; callers read them and never write them.
  D3DXVECTOR4 m_Corners[8];
  D3DXVECTOR3 m_WorldMin;
  D3DXVECTOR3 m_WorldMax;
  // The product formed by the last SetParentMatrix; identity before it.
  D3DXMATRIX m_WorldMatrix;

  // The face planes, read like an array of six; computed from the corners
  // when first read after they moved.
  class CHPlanes {
   public:
    const D3DXPLANE& operator[](std::size_t face) const { return Get()[face]; }
    const D3DXPLANE* begin() const { return Get(); }
    const D3DXPLANE* end() const { return Get() + 6; }

   private:
    friend class CHTransform;
    explicit CHPlanes(const CHTransform* owner) : m_Owner(owner) {}
    const D3DXPLANE* Get() const;

    const CHTransform* m_Owner;
    mutable D3DXPLANE m_Values[6];
    mutable bool m_Stale = true;
  };
  CHPlanes m_Planes{this};

 private:
  bool CornersInside(const CHTransform& other) const;
  void CopyPlanes(const CHTransform& other);
  bool ExtentsApart(const CHTransform& other, float sizeFactor) const;
};

// Ray parameter where origin + t × direction crosses the plane, or -1 when
// the direction does not run against the plane's normal (parallel, or
// leaving through the face). Only x, y, z of origin and direction are used.
float RayPlaneDistance(const float* origin, const float* direction, const D3DXPLANE& plane);

// Whether p lies in the triangle q1 q2 q3, tested in the 2-D projection that
// drops the dominant axis of the triangle's normal (ties prefer dropping z,
// then y) by counting the edges above the point. A point that shares its
// projected u with a vertex can count both edges meeting there and is then
// reported outside. Each argument points at (at least) x, y, z.
bool PointInTriangle(const float* p, const float* q1, const float* q2, const float* q3);
