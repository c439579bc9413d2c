// The oriented bounding box: recompute and placement order, merging, the
// box-against-box tests and the ray test with its triangle helper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Halvo/scene/HTransform.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kEps = 1e-5f;

const D3DXVECTOR4 kOrigin(0, 0, 0, 1);
const D3DXVECTOR4 kUnit(1, 1, 1, 1);

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

void ExpectNear(const D3DXVECTOR4& actual, const D3DXVECTOR4& expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
  EXPECT_NEAR(actual.w, expected.w, eps);
}

D3DXVECTOR3 Middle(const CHTransform& box) { return (box.m_WorldMin + box.m_WorldMax) * 0.5f; }

// A unit box (half-extents 1) centred at (x, y, z), in box space.
CHTransform UnitBoxAt(float x, float y, float z) { return CHTransform(D3DXVECTOR4(x, y, z, 1), kUnit); }

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  return *D3DXMatrixTranslation(&m, x, y, z);
}

D3DXMATRIX RotationZ(float angle) {
  D3DXMATRIX m;
  return *D3DXMatrixRotationZ(&m, angle);
}

bool CentreInsideAllPlanes(const CHTransform& box) {
  D3DXVECTOR3 centre = Middle(box);
  for (const D3DXPLANE& plane : box.m_Planes)
    if (D3DXPlaneDotCoord(&plane, &centre) < 0.0f) return false;
  return true;
}

}  // namespace

TEST(TransformTest, DefaultBoxIsTinyAroundTheOrigin) {
  CHTransform box;
  ExpectNear(box.m_HalfExtents, D3DXVECTOR4(0.001f, 0.001f, 0.001f, 1));
  ExpectNear(box.m_WorldMin, D3DXVECTOR3(-0.001f, -0.001f, -0.001f), 0);
  ExpectNear(box.m_WorldMax, D3DXVECTOR3(0.001f, 0.001f, 0.001f), 0);
  ExpectNear(box.GetCorners()[0], D3DXVECTOR4(-0.001f, -0.001f, -0.001f, 1), 0);
  ExpectNear(box.GetCorners()[6], D3DXVECTOR4(0.001f, 0.001f, 0.001f, 1), 0);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&box.m_BoxMatrix));
}

TEST(TransformTest, SetRaisesSmallHalfExtentsAndKeepsW) {
  CHTransform box;
  box.Set(D3DXVECTOR4(1, 2, 3, 7), D3DXVECTOR4(-5, 0, 2, 9));
  EXPECT_EQ(box.m_HalfExtents, D3DXVECTOR4(0.001f, 0.001f, 2, 9));
  EXPECT_EQ(box.m_Centre.w, 7.0f);
  ExpectNear(box.GetCorners()[0], D3DXVECTOR4(0.999f, 1.999f, 1, 1));  // corners always get w = 1
}

TEST(TransformTest, CornersAndInwardPlanesFollowTheFixedOrder) {
  CHTransform box = UnitBoxAt(0, 0, 0);
  const D3DXVECTOR4 corners[8] = {{-1, -1, -1, 1}, {1, -1, -1, 1}, {1, 1, -1, 1}, {-1, 1, -1, 1},
                                  {-1, -1, 1, 1},  {1, -1, 1, 1},  {1, 1, 1, 1},  {-1, 1, 1, 1}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(box.GetCorners()[i], corners[i]) << "corner " << i;
  // Faces -z, +x, +y, -x, -y, +z, each normal pointing into the box.
  const D3DXPLANE planes[6] = {{0, 0, 1, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, -1, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(box.m_Planes[i].a, planes[i].a, kEps) << "plane " << i;
    EXPECT_NEAR(box.m_Planes[i].b, planes[i].b, kEps) << "plane " << i;
    EXPECT_NEAR(box.m_Planes[i].c, planes[i].c, kEps) << "plane " << i;
    EXPECT_NEAR(box.m_Planes[i].d, planes[i].d, kEps) << "plane " << i;
  }
}

TEST(TransformTest, ParentPlacementMovesCornersUntilSetRestoresBoxSpace) {
  CHTransform box = UnitBoxAt(0, 0, 0);
  box.SetParentMatrix(Translation(10, 0, 0));
  EXPECT_EQ(box.GetCorners()[0], D3DXVECTOR4(9, -1, -1, 1));
  EXPECT_EQ(box.m_WorldMin, D3DXVECTOR3(9, -1, -1));
  EXPECT_EQ(box.m_WorldMax, D3DXVECTOR3(11, 1, 1));
  EXPECT_EQ(box.m_WorldMatrix, Translation(10, 0, 0));
  EXPECT_TRUE(CentreInsideAllPlanes(box));

  box.Set(kOrigin, kUnit);
  EXPECT_EQ(box.GetCorners()[0], D3DXVECTOR4(-1, -1, -1, 1));
  EXPECT_EQ(box.m_WorldMin, D3DXVECTOR3(-1, -1, -1));
}

// A game object's world matrix is scaling × yaw-pitch-roll × translation:
// scaled first, then rolled, pitched and yawed, then moved. A tiny box around
// a local point shows where that point lands.
TEST(TransformTest, PlacementScalesThenRollsPitchesYawsThenMoves) {
  struct Case {
    const char* name;
    D3DXVECTOR3 scale;
    float yaw, pitch, roll;
    D3DXVECTOR3 move;
    D3DXVECTOR3 local;
    D3DXVECTOR3 expected;
  };
  const Case cases[] = {
      {"scale before yaw", {2, 1, 1}, kHalfPi, 0, 0, {0, 0, 0}, {1, 0, 0}, {0, 0, -2}},
      {"roll before yaw", {1, 1, 1}, kHalfPi, 0, kHalfPi, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {"pitch before yaw", {1, 1, 1}, kHalfPi, kHalfPi, 0, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      {"move last", {3, 3, 3}, kPi, 0, 0, {5, 0, 0}, {1, 0, 0}, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXMATRIX s, r, t, world;
    D3DXMatrixScaling(&s, c.scale.x, c.scale.y, c.scale.z);
    D3DXMatrixRotationYawPitchRoll(&r, c.yaw, c.pitch, c.roll);
    D3DXMatrixTranslation(&t, c.move.x, c.move.y, c.move.z);
    world = s * r * t;
    CHTransform box(D3DXVECTOR4(c.local, 1), D3DXVECTOR4(0, 0, 0, 1));
    box.SetParentMatrix(world);
    ExpectNear(Middle(box), c.expected);
    EXPECT_TRUE(CentreInsideAllPlanes(box));
  }
}

TEST(TransformTest, MergeMakesTheAxisAlignedHull) {
  // A box turned 45 degrees about z merged with itself: its own world extent.
  CHTransform turned = UnitBoxAt(0, 0, 0);
  turned.SetParentMatrix(RotationZ(kPi / 4));
  CHTransform copy = turned;
  turned.Merge(copy);
  const float r = std::sqrt(2.0f);
  ExpectNear(turned.m_HalfExtents, D3DXVECTOR4(r, r, 1, 1));
  ExpectNear(turned.m_Centre, kOrigin);
  ExpectNear(turned.GetCorners()[0], D3DXVECTOR4(-r, -r, -1, 1));
  EXPECT_NEAR(turned.m_Planes[1].a, -1.0f, kEps);  // no longer rotated

  // Two boxes apart: the hull spans both, centre and w = 1 stored.
  CHTransform a(D3DXVECTOR4(0, 0, 0, 5), kUnit);
  CHTransform b = UnitBoxAt(0, 0, 0);
  b.SetParentMatrix(Translation(4, 2, 0));
  a.Merge(b);
  EXPECT_EQ(a.m_WorldMin, D3DXVECTOR3(-1, -1, -1));
  EXPECT_EQ(a.m_WorldMax, D3DXVECTOR3(5, 3, 1));
  EXPECT_EQ(a.m_Centre, D3DXVECTOR4(2, 1, 0, 1));
  EXPECT_EQ(a.m_HalfExtents, D3DXVECTOR4(3, 2, 1, 1));
}

TEST(TransformTest, BoxAgainstBoxTests) {
  struct Case {
    const char* name;
    CHTransform a, b;
    bool loose, tight;
  };
  CHTransform diagonal = UnitBoxAt(0, 0, 0);
  diagonal.SetParentMatrix(RotationZ(kPi / 4) * Translation(2.3f, 2.3f, 0));
  const Case cases[] = {
      {"same box", UnitBoxAt(0, 0, 0), UnitBoxAt(0, 0, 0), true, true},
      {"1.5 half sizes apart", UnitBoxAt(0, 0, 0), UnitBoxAt(1.5f, 0, 0), true, false},
      {"0.9 half sizes apart", UnitBoxAt(0, 0, 0), UnitBoxAt(0, 0.9f, 0), true, true},
      // Extents touching exactly pass the pre-test; the touching corners lie
      // on the faces, which counts as inside.
      {"touching faces", UnitBoxAt(0, 0, 0), UnitBoxAt(2, 0, 0), true, false},
      {"apart", UnitBoxAt(0, 0, 0), UnitBoxAt(0, 0, 2.5f), false, false},
      {"small inside big", CHTransform(kOrigin, D3DXVECTOR4(5, 5, 5, 1)), UnitBoxAt(1, 1, 1), true, true},
      // Both bars cross at the origin but no corner of one is inside the other.
      {"crossed bars", CHTransform(kOrigin, D3DXVECTOR4(5, 0.5f, 0.5f, 1)),
       CHTransform(kOrigin, D3DXVECTOR4(0.5f, 5, 0.5f, 1)), false, false},
      // Extents overlap, the turned box itself stays clear of the corner.
      {"turned neighbour", UnitBoxAt(0, 0, 0), diagonal, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.Intersects(c.b), c.loose);
    EXPECT_EQ(c.b.Intersects(c.a), c.loose);
    EXPECT_EQ(c.a.IntersectsTight(c.b), c.tight);
    EXPECT_EQ(c.b.IntersectsTight(c.a), c.tight);
  }
}

TEST(TransformTest, RayEntersTheFirstFaceWithinTheDistance) {
  struct Case {
    const char* name;
    D3DXVECTOR4 origin, direction;
    float distance;
    bool hit;
    int plane;
    float t;
    D3DXVECTOR4 point;
  };
  const Case cases[] = {
      {"along +z", {0, 0, -10, 1}, {0, 0, 1, 0}, 1000, true, 0, 9, {0, 0, -1, 1}},
      {"distance equal to t", {0, 0, -10, 1}, {0, 0, 1, 0}, 9, false, 0, 0, {}},
      {"distance just above t", {0, 0, -10, 1}, {0, 0, 1, 0}, 9.5f, true, 0, 9, {0, 0, -1, 1}},
      {"unnormalised direction", {0, 0, -10, 1}, {0, 0, 2, 0}, 1000, true, 0, 4.5f, {0, 0, -1, 1}},
      {"along -z", {0.5f, -0.25f, 10, 1}, {0, 0, -1, 0}, 1000, true, 5, 9, {0.5f, -0.25f, 1, 1}},
      {"along -x", {10, 0.5f, 0.25f, 1}, {-1, 0, 0, 0}, 1000, true, 1, 9, {1, 0.5f, 0.25f, 1}},
      {"slanted into +y", {0.5f, 5, 0, 1}, {0, -2, 0.25f, 0}, 1000, true, 2, 2, {0.5f, 1, 0.5f, 1}},
      {"from the centre", {0, 0, 0, 1}, {0, 0, 1, 0}, 1000, false, 0, 0, {}},
      {"beside the box", {2, 0, -10, 1}, {0, 0, 1, 0}, 1000, false, 0, 0, {}},
      {"pointing away", {0, 0, -10, 1}, {0, 0, -1, 0}, 1000, false, 0, 0, {}},
  };
  const CHTransform box = UnitBoxAt(0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXVECTOR4 point(7, 7, 7, 7);
    D3DXPLANE plane(7, 7, 7, 7);
    float distance = c.distance;
    ASSERT_EQ(box.RayIntersect(c.origin, c.direction, &point, &distance, &plane), c.hit);
    if (c.hit) {
      EXPECT_FLOAT_EQ(distance, c.t);
      ExpectNear(point, c.point);
      EXPECT_EQ(plane, box.m_Planes[c.plane]);
    } else {
      // A miss leaves every output alone.
      EXPECT_EQ(distance, c.distance);
      EXPECT_EQ(point, D3DXVECTOR4(7, 7, 7, 7));
      EXPECT_EQ(plane, D3DXPLANE(7, 7, 7, 7));
    }
  }
}

TEST(TransformTest, RayMeetsAPlacedBox) {
  CHTransform box = UnitBoxAt(0, 0, 0);
  box.SetParentMatrix(RotationZ(kHalfPi) * Translation(5, 0, 0));
  D3DXVECTOR4 point;
  D3DXPLANE plane;
  float distance = 100;
  ASSERT_TRUE(box.RayIntersect(D3DXVECTOR4(0, 0.5f, 0, 1), D3DXVECTOR4(1, 0, 0, 0), &point, &distance, &plane));
  EXPECT_NEAR(distance, 4, kEps);
  ExpectNear(point, D3DXVECTOR4(4, 0.5f, 0, 1));
  // The face met is the box's +y face, turned a quarter about z to face -x.
  EXPECT_EQ(plane, box.m_Planes[2]);
  EXPECT_NEAR(plane.a, 1, kEps);
}

TEST(TransformTest, RayPlaneDistance) {
  const D3DXPLANE floor(0, 0, 1, 1);  // z = -1, normal up
  struct Case {
    const char* name;
    D3DXVECTOR4 origin, direction;
    float expected;
  };
  const Case cases[] = {
      {"towards the normal side", {0, 0, -4, 1}, {0, 0, 2, 0}, 1.5f},
      {"behind the origin", {0, 0, 3, 1}, {0, 0, 1, 0}, -4},
      {"parallel", {0, 0, -4, 1}, {1, 0, 0, 0}, -1},
      {"leaving through the face", {0, 0, 3, 1}, {0, 0, -1, 0}, -1},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(RayPlaneDistance(c.origin, c.direction, floor), c.expected) << c.name;
}

TEST(TransformTest, PointInTriangle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    D3DXVECTOR3 p, q1, q2, q3;
    bool inside;
  };
  const Case cases[] = {
      {"inside, xy", {0.25f, 0.25f, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
      {"outside, xy", {2, 2, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false},
      {"inside, xz", {0.25f, 0, 0.25f}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true},
      {"outside, xz", {0.75f, 0, 0.75f}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, false},
      {"inside, yz", {0, 0.25f, 0.25f}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, true},
      {"dropped axis ignored", {0.25f, 0.25f, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
      // Inside, but its u equals the top vertex's: both edges there count.
      {"u of a vertex", {1, 1.5f, 0}, {0, 0, 0}, {2, 1, 0}, {1, 3, 0}, false},
      {"normal not a number", {0.25f, 0.25f, 0}, {0, 0, 0}, {nan, 0, 0}, {0, 1, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInTriangle(c.p, c.q1, c.q2, c.q3), c.inside) << c.name;
}

// The face planes follow every move of their own box, whether they were read
// before or not, and a copy (made or assigned, or moved by a growing list)
// keeps the planes of its own corners.
TEST(TransformTest, PlanesFollowTheirOwnBoxThroughMovesAndCopies) {
  const float inf = std::numeric_limits<float>::infinity();
  CHTransform read = UnitBoxAt(0, 0, 0);
  EXPECT_NEAR(read.m_Planes[1].d, 1.0f, kEps);  // +x face, read before the copy
  CHTransform unread = UnitBoxAt(0, 0, 0);
  const CHTransform readCopy = read;
  const CHTransform unreadCopy = unread;
  read.SetParentMatrix(Translation(10, 0, 0));
  unread.SetParentMatrix(Translation(10, 0, 0));
  for (const CHTransform* moved : {&read, &unread}) {
    EXPECT_NEAR(moved->m_Planes[1].a, -1.0f, kEps);
    EXPECT_NEAR(moved->m_Planes[1].d, 11.0f, kEps);
    EXPECT_NEAR(moved->m_Planes[3].d, -9.0f, kEps);
  }
  for (const CHTransform* copy : {&readCopy, &unreadCopy}) {
    EXPECT_NEAR(copy->m_Planes[1].d, 1.0f, kEps);
    EXPECT_TRUE(copy->Intersects(UnitBoxAt(0.5f, 0, 0)));
    EXPECT_FALSE(copy->Intersects(read));
  }

  CHTransform assigned = UnitBoxAt(-5, 0, 0);
  EXPECT_NEAR(assigned.m_Planes[1].d, -4.0f, kEps);
  assigned = read;
  EXPECT_NEAR(assigned.m_Planes[1].d, 11.0f, kEps);
  EXPECT_TRUE(assigned.Intersects(UnitBoxAt(10.5f, 0, 0)));
  read.SetParentMatrix(Translation(20, 0, 0));
  EXPECT_NEAR(assigned.m_Planes[1].d, 11.0f, kEps);
  EXPECT_NEAR(read.m_Planes[1].d, 21.0f, kEps);

  std::vector<CHTransform> boxes;
  for (int i = 0; i < 9; ++i) {
    boxes.push_back(UnitBoxAt(static_cast<float>(i) * 3, 0, 0));
    (void)boxes.back().m_Planes[0];
  }
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(boxes[i].m_Planes[1].d, static_cast<float>(i) * 3 + 1, kEps) << i;
  boxes[0].SetParentMatrix(Translation(0, 4, 0));
  EXPECT_NEAR(boxes[0].m_Planes[2].d, 5.0f, kEps);  // +y face
  EXPECT_NEAR(boxes[1].m_Planes[2].d, 1.0f, kEps);

  // A box's corners are exactly the products of its box-space corners with
  // its box matrix, or with the placement it was given: in its own space, for
  // a turn and a move, for a projection, also for values that are not finite.
  const D3DXVECTOR4 centres[] = {{0, 0, 0, 1}, {-1, 1, 2.5f, 1}, {0.001f, -3e7f, 1e-30f, 1}, {inf, 0, 0, 1}};
  D3DXMATRIX turned = RotationZ(0.7f) * Translation(3, -2, 1e6f);
  turned._11 *= 2.0f;
  D3DXMATRIX projected = turned;
  projected._34 = 1.0f;
  projected._44 = 0.0f;
  D3DXMATRIX endless = Translation(inf, 0, 0);
  const D3DXMATRIX* placements[] = {nullptr, &turned, &projected, &endless};
  for (const D3DXVECTOR4& centre : centres) {
    for (const D3DXMATRIX* placement : placements) {
      CHTransform box(centre, D3DXVECTOR4(1, 0.001f, 2, 1));
      if (placement) box.SetParentMatrix(*placement);
      const D3DXMATRIX& m = placement ? box.m_WorldMatrix : box.m_BoxMatrix;
      const D3DXVECTOR4& c = box.m_Centre;
      const D3DXVECTOR4& h = box.m_HalfExtents;
      for (int i = 0; i < 8; ++i) {
        const bool hx = i == 1 || i == 2 || i == 5 || i == 6, hy = i == 2 || i == 3 || i == 6 || i == 7, hz = i >= 4;
        D3DXVECTOR4 expected(hx ? c.x + h.x : c.x - h.x, hy ? c.y + h.y : c.y - h.y, hz ? c.z + h.z : c.z - h.z, 1);
        D3DXVec4Transform(&expected, &expected, &m);
        const D3DXVECTOR4& corner = box.GetCorners()[i];
        for (int k = 0; k < 4; ++k) {
          const float e = (&expected.x)[k], a = (&corner.x)[k];
          EXPECT_TRUE(std::memcmp(&e, &a, sizeof e) == 0 || (std::isnan(e) && std::isnan(a)))
              << "corner " << i << " component " << k << ": " << a << " against " << e;
        }
      }
    }
  }
}
