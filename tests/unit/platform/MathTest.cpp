// The math module's conventions: row vectors, left-handed view and
// projection with depth 0..1, roll-pitch-yaw order, TransformCoord's divide
// and zero vectors that stay zero.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/HMath.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kEps = 1e-5f;

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

void ExpectNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float eps = kEps) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], eps) << "row " << r << " col " << c;
}

D3DXVECTOR3 Apply(const D3DXMATRIX& m, D3DXVECTOR3 v) {
  D3DXVec3TransformCoord(&v, &v, &m);
  return v;
}

}  // namespace

TEST(MathTest, RowVectorsApplyTheLeftMatrixFirst) {
  D3DXMATRIX scale, move, both;
  D3DXMatrixScaling(&scale, 2.0f, 2.0f, 2.0f);
  D3DXMatrixTranslation(&move, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(move._41, 1.0f);  // translation in the fourth row

  D3DXMatrixMultiply(&both, &scale, &move);
  ExpectNear(Apply(both, D3DXVECTOR3(1, 0, 0)), D3DXVECTOR3(3, 0, 0));  // scaled, then moved
  ExpectNear(Apply(move * scale, D3DXVECTOR3(1, 0, 0)), D3DXVECTOR3(4, 0, 0));

  // A direction ignores the translation.
  D3DXVECTOR3 n(1, 0, 0);
  D3DXVec3TransformNormal(&n, &n, &both);
  ExpectNear(n, D3DXVECTOR3(2, 0, 0));
}

TEST(MathTest, RotationsTurnTheAxesAsInALeftHandedSystem) {
  struct Case {
    const char* name;
    D3DXMATRIX (*make)(float);
    D3DXVECTOR3 in, out;
  };
  const Case cases[] = {
      {"x", [](float a) { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, a); }, {0, 1, 0}, {0, 0, 1}},
      {"y", [](float a) { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, a); }, {0, 0, 1}, {1, 0, 0}},
      {"z", [](float a) { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, a); }, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(Apply(c.make(kHalfPi), c.in), c.out);
  }

  // An axis rotation about a scaled x axis equals the x rotation.
  D3DXMATRIX axis, x;
  D3DXVECTOR3 longX(2, 0, 0);
  D3DXMatrixRotationAxis(&axis, &longX, 0.7f);
  D3DXMatrixRotationX(&x, 0.7f);
  ExpectNear(axis, x);

  // A zero axis leaves cos(angle) times the identity: all axes reversed at pi.
  D3DXVECTOR3 zero(0, 0, 0);
  D3DXMatrixRotationAxis(&axis, &zero, 3.1415927f);
  ExpectNear(Apply(axis, D3DXVECTOR3(1, 2, 3)), D3DXVECTOR3(-1, -2, -3));

  // A quaternion gives the same rotation as the axis form.
  D3DXVECTOR3 tilted(1, 2, 3);
  D3DXQUATERNION q;
  D3DXQuaternionRotationAxis(&q, &tilted, 0.9f);
  D3DXMATRIX fromQ, fromAxis;
  D3DXMatrixRotationQuaternion(&fromQ, &q);
  D3DXMatrixRotationAxis(&fromAxis, &tilted, 0.9f);
  ExpectNear(fromQ, fromAxis);
}

TEST(MathTest, YawPitchRollAppliesRollThenPitchThenYaw) {
  struct Case {
    float yaw, pitch, roll;
    D3DXVECTOR3 in, out;
  };
  // Each of these gives a different answer in any other order.
  const Case cases[] = {
      {kHalfPi, kHalfPi, 0.0f, {1, 0, 0}, {0, 0, -1}},  // pitch leaves x, yaw turns it to -z
      {0.0f, kHalfPi, kHalfPi, {1, 0, 0}, {0, 0, 1}},   // roll to +y, pitch to +z
      {kHalfPi, 0.0f, kHalfPi, {1, 0, 0}, {0, 1, 0}},   // roll to +y, yaw leaves y
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll);
    ExpectNear(Apply(m, c.in), c.out);
  }

  D3DXMATRIX ypr, rz, rx, ry;
  D3DXMatrixRotationYawPitchRoll(&ypr, 0.3f, -1.1f, 2.0f);
  D3DXMatrixRotationZ(&rz, 2.0f);
  D3DXMatrixRotationX(&rx, -1.1f);
  D3DXMatrixRotationY(&ry, 0.3f);
  ExpectNear(ypr, rz * rx * ry);
}

TEST(MathTest, LookAtAndPerspectiveMatchHandComputedValues) {
  // The default camera's frame: looking along +x with z up, view x is world
  // y, view y is world z and view z (depth) is world x.
  D3DXVECTOR3 eye(1, 1, 1), at(2, 1, 1), up(0, 0, 1);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  const D3DXMATRIX expectedView(0, 0, 1, 0,
                                1, 0, 0, 0,
                                0, 1, 0, 0,
                                -1, -1, -1, 1);
  ExpectNear(view, expectedView);
  ExpectNear(Apply(view, D3DXVECTOR3(5, 2, 3)), D3DXVECTOR3(1, 2, 4));

  // fov a quarter turn: y scale 1; aspect 2: x scale 0.5; depth 1..101.
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, kHalfPi, 2.0f, 1.0f, 101.0f);
  const D3DXMATRIX expectedProj(0.5f, 0, 0, 0,
                                0, 1, 0, 0,
                                0, 0, 1.01f, 1,
                                0, 0, -1.01f, 0);
  ExpectNear(proj, expectedProj);

  D3DXVECTOR4 clip;
  D3DXVECTOR3 p(2, 3, 4);
  D3DXVec3Transform(&clip, &p, &proj);
  EXPECT_NEAR(clip.w, 4.0f, kEps);  // w is the view depth
  ExpectNear(Apply(proj, p), D3DXVECTOR3(0.25f, 0.75f, 0.7575f));
  EXPECT_NEAR(Apply(proj, D3DXVECTOR3(0, 0, 1)).z, 0.0f, kEps);    // near plane at depth 0
  EXPECT_NEAR(Apply(proj, D3DXVECTOR3(0, 0, 101)).z, 1.0f, kEps);  // far plane at depth 1

  // Orthographic screen mapping: top-left to (-1, 1), bottom-right to (1, -1).
  D3DXMATRIX ortho;
  D3DXMatrixOrthoOffCenterLH(&ortho, 0.0f, 800.0f, 600.0f, 0.0f, 0.0f, 1.0f);
  ExpectNear(Apply(ortho, D3DXVECTOR3(0, 0, 0)), D3DXVECTOR3(-1, 1, 0));
  ExpectNear(Apply(ortho, D3DXVECTOR3(800, 600, 1)), D3DXVECTOR3(1, -1, 1));
  D3DXMatrixOrthoLH(&ortho, 800.0f, 600.0f, 0.0f, 10.0f);
  ExpectNear(Apply(ortho, D3DXVECTOR3(400, -300, 5)), D3DXVECTOR3(1, -1, 0.5f));
}

TEST(MathTest, InverseRoundTripsAndRejectsSingularMatrices) {
  D3DXMATRIX r, s, t, m;
  D3DXMatrixRotationYawPitchRoll(&r, 0.4f, -0.8f, 1.3f);
  D3DXMatrixScaling(&s, 2.0f, 3.0f, 4.0f);
  D3DXMatrixTranslation(&t, 5.0f, -6.0f, 7.0f);
  m = s * r * t;
  m._14 = 0.1f;  // a projective column too
  m._24 = 0.2f;

  D3DXMATRIX inv, identity;
  float det = 0.0f;
  ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
  EXPECT_NEAR(det, D3DXMatrixDeterminant(&m), 1e-4f);
  D3DXMatrixIdentity(&identity);
  ExpectNear(m * inv, identity, 1e-4f);
  ExpectNear(inv * m, identity, 1e-4f);

  const D3DXMATRIX rigidScaled = s * r * t;
  D3DXMatrixInverse(&inv, &det, &rigidScaled);
  EXPECT_NEAR(det, 24.0f, 1e-4f);  // rotations and translations keep volume

  // In place.
  D3DXMATRIX copy = m;
  D3DXMatrixInverse(&copy, nullptr, &copy);
  ExpectNear(copy * m, identity, 1e-4f);

  // Singular: no result, out untouched, determinant 0.
  D3DXMATRIX flat;
  D3DXMatrixScaling(&flat, 1.0f, 0.0f, 1.0f);
  D3DXMATRIX out = identity;
  EXPECT_EQ(D3DXMatrixInverse(&out, &det, &flat), nullptr);
  EXPECT_EQ(det, 0.0f);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&out));

  D3DXMATRIX tr;
  D3DXMatrixTranspose(&tr, &t);
  EXPECT_EQ(tr._14, 5.0f);
  EXPECT_EQ(tr._41, 0.0f);
}

TEST(MathTest, TransformCoordDividesByW) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  m._44 = 2.0f;
  m._14 = 1.0f;  // w = x + 2
  D3DXVECTOR3 v(2, 4, 6);
  ExpectNear(Apply(m, v), D3DXVECTOR3(0.5f, 1.0f, 1.5f));

  D3DXVECTOR4 raw;
  D3DXVec3Transform(&raw, &v, &m);
  EXPECT_EQ(raw, D3DXVECTOR4(2, 4, 6, 4));
  D3DXVECTOR4 v4(2, 4, 6, 0);  // w 0: no translation row, no divide
  D3DXVec4Transform(&raw, &v4, &m);
  EXPECT_EQ(raw, D3DXVECTOR4(2, 4, 6, 2));
}

TEST(MathTest, NormalizeKeepsZeroAndScalesToUnitLength) {
  D3DXVECTOR2 v2(0, 0);
  D3DXVec2Normalize(&v2, &v2);
  EXPECT_EQ(v2, D3DXVECTOR2(0, 0));
  D3DXVECTOR3 v3(0, 0, 0);
  D3DXVec3Normalize(&v3, &v3);
  EXPECT_EQ(v3, D3DXVECTOR3(0, 0, 0));
  D3DXVECTOR4 v4(0, 0, 0, 0);
  D3DXVec4Normalize(&v4, &v4);
  EXPECT_EQ(v4, D3DXVECTOR4(0, 0, 0, 0));
  D3DXPLANE p(0, 0, 0, 5);
  D3DXPlaneNormalize(&p, &p);
  EXPECT_EQ(p, D3DXPLANE(0, 0, 0, 0));

  v3 = D3DXVECTOR3(3, 0, 4);
  D3DXVec3Normalize(&v3, &v3);
  ExpectNear(v3, D3DXVECTOR3(0.6f, 0, 0.8f));
  v4 = D3DXVECTOR4(1, 1, 1, 1);  // over all four components
  D3DXVec4Normalize(&v4, &v4);
  EXPECT_NEAR(v4.w, 0.5f, kEps);
  v2 = D3DXVECTOR2(0, -2);
  D3DXVec2Normalize(&v2, &v2);
  EXPECT_EQ(v2, D3DXVECTOR2(0, -1));

  D3DXVECTOR3 a(1, 0, 0), b(0, 1, 0), c;
  D3DXVec3Cross(&c, &a, &b);
  EXPECT_EQ(c, D3DXVECTOR3(0, 0, 1));
  D3DXVec3Cross(&a, &a, &b);  // out aliasing an input
  EXPECT_EQ(a, D3DXVECTOR3(0, 0, 1));
}

TEST(MathTest, PlanesFromPointsAndLineIntersections) {
  D3DXVECTOR3 p1(0, 0, 2), p2(3, 0, 2), p3(0, 5, 2);
  D3DXPLANE plane;
  D3DXPlaneFromPoints(&plane, &p1, &p2, &p3);
  EXPECT_NEAR(plane.a, 0.0f, kEps);
  EXPECT_NEAR(plane.b, 0.0f, kEps);
  EXPECT_NEAR(plane.c, 1.0f, kEps);  // normalised (p2 − p1) × (p3 − p1)
  EXPECT_NEAR(plane.d, -2.0f, kEps);
  D3DXVECTOR3 above(7, 8, 5);
  EXPECT_NEAR(D3DXPlaneDotCoord(&plane, &above), 3.0f, kEps);
  EXPECT_NEAR(D3DXPlaneDotNormal(&plane, &above), 5.0f, kEps);

  D3DXVECTOR3 v1(1, 1, 0), v2(1, 1, 1), hit(9, 9, 9);
  ASSERT_EQ(D3DXPlaneIntersectLine(&hit, &plane, &v1, &v2), &hit);
  ExpectNear(hit, D3DXVECTOR3(1, 1, 2));  // beyond the segment: the line is infinite

  D3DXVECTOR3 w1(0, 0, 0), w2(1, 0, 0), untouched(9, 9, 9);
  EXPECT_EQ(D3DXPlaneIntersectLine(&untouched, &plane, &w1, &w2), nullptr);
  EXPECT_EQ(untouched, D3DXVECTOR3(9, 9, 9));
}

TEST(MathTest, ColourPacksAsArgbWithClampedRoundedChannels) {
  EXPECT_EQ(static_cast<uint32_t>(D3DXCOLOR(1.5f, 0.5f, 0.0f, -1.0f)), 0x00FF8000u);
  EXPECT_EQ(static_cast<uint32_t>(D3DXCOLOR(0.2f, 1.0f, std::nanf(""), 1.0f)), 0xFF33FF00u);

  const uint32_t packed = 0x80FF4001u;
  D3DXCOLOR c(packed);
  EXPECT_NEAR(c.a, 128.0f / 255.0f, kEps);
  EXPECT_NEAR(c.g, 64.0f / 255.0f, kEps);
  EXPECT_EQ(static_cast<uint32_t>(c), packed);

  D3DXCOLOR mixed;
  D3DXCOLOR black(0, 0, 0, 0), white(1, 1, 1, 1);
  D3DXColorLerp(&mixed, &black, &white, 0.25f);
  EXPECT_EQ(mixed, D3DXCOLOR(0.25f, 0.25f, 0.25f, 0.25f));
}
