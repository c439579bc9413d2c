// Geometry and layout helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"

namespace {

// An 800 × 600 screen and a clean glare accumulator, restored afterwards.
class UtilTest : public ::testing::Test {
 protected:
  // Saves each global the tests write before changing it, so TearDown can put back whatever the
  // rest of the suite had.
  void SetUp() override {
    m_Settings = g_Settings;
    m_Glare = g_Glare;
    m_Edge1 = g_SectorEdge1;
    m_Edge2 = g_SectorEdge2;
    g_Settings.ScreenWidth = 800;
    g_Settings.ScreenHeight = 600;
    // A default-constructed CHGlare is a fresh accumulator, and each count below starts from it.
    g_Glare = CHGlare();
  }
  void TearDown() override {
    g_Settings = m_Settings;
    g_Glare = m_Glare;
    g_SectorEdge1 = m_Edge1;
    g_SectorEdge2 = m_Edge2;
  }

 private:
  CHSettings m_Settings;
  CHGlare m_Glare;
  D3DXVECTOR3 m_Edge1, m_Edge2;
};

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float eps = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

}  // namespace

// Per the cases, inputs outside [-1, 1] clamp to the nearest end, so 1.5 gives 0 and -1.5 gives
// pi. Infinities follow their sign, and NaN gives pi as though it lay below -1.
TEST_F(UtilTest, ClampedAcosClampsAndTreatsNaNAsBelowRange) {
  struct Case {
    float x, expected;
  };
  const Case cases[] = {
      {1.5f, 0.0f},           {-1.5f, 3.1415927f}, {0.0f, 1.5707964f}, {1.0f, 0.0f},
      {-1.0f, 3.1415927f},    {0.5f, 1.0471976f},  {std::nanf(""), 3.1415927f},
      {INFINITY, 0.0f},       {-INFINITY, 3.1415927f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_FLOAT_EQ(ClampedAcos(c.x), c.expected);
  }
}

TEST_F(UtilTest, AnchorsKeepTheDistanceFromTheirSideOn800x600) {
  struct Case {
    const char* anchor;
    float x, y, ex, ey;
  };
  // The cases fit a 1024 × 768 layout. The center point 512,384 maps to 400,300. Right and down
  // anchors keep the distance to their side: x 1000 is 24 from 1024 and becomes 800 − 24 = 776,
  // and y 700 is 68 from 768 and becomes 600 − 68 = 532. Left and up anchors keep the value. Any
  // other word, including a different case, leaves the point untouched.
  const Case cases[] = {
      {"center", 512, 384, 400, 300}, {"rd", 1000, 700, 776, 532}, {"lu", 30, 40, 30, 40},
      {"ld", 10, 700, 10, 532},       {"ru", 1000, 10, 776, 10},   {"cu", 512, 10, 400, 10},
      {"cd", 512, 700, 400, 532},     {"Center", 512, 384, 512, 384},  // exact words only
      {"", 5, 6, 5, 6},               {"middle", 5, 6, 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    float x = c.x, y = c.y;
    AnchorToScreen(&x, &y, c.anchor);
    EXPECT_FLOAT_EQ(x, c.ex);
    EXPECT_FLOAT_EQ(y, c.ey);
  }
}

TEST_F(UtilTest, GlareCountsPointsOnTheScreenIncludingItsEdges) {
  struct Case {
    float x, y, z;
    int count;
    float sum;
  };
  // The sums fit a sample of 1 − d/500 for a point d pixels from the centre: the centre gives 1,
  // the corner at d 500 gives 0, and the right edge at d 400 gives 0.2. A point beyond z 200 turns
  // the centre's sample to −1. Points half a pixel or more off the screen are not counted.
  const Case cases[] = {
      {400, 300, 0, 1, 1.0f},     // centre
      {0, 0, 0, 1, 0.0f},         // corner
      {400, 300, 400, 1, -1.0f},  // far beyond z 200 subtracts
      {800, 300, 0, 1, 0.2f},     // right edge counts: d 400 of 500
      {800, 600, 100, 1, 0.0f},
      {800.5f, 300, 0, 0, 0.0f},  // off the screen on every side
      {-0.1f, 300, 0, 0, 0.0f},
      {400, 600.5f, 0, 0, 0.0f},
      {400, -1, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    g_Glare = CHGlare();
    // A non-default smoothed value lets the check below show that AccumulateGlare does not change
    // it.
    g_Glare.smoothed = 0.25f;
    AccumulateGlare(c.x, c.y, c.z);
    EXPECT_EQ(g_Glare.count, c.count);
    EXPECT_NEAR(g_Glare.sum, c.sum, 1e-5f);
    EXPECT_EQ(g_Glare.smoothed, 0.25f);  // the game's own value
  }

  // Samples add up: 1 from the centre plus 0 from the corner gives a sum of 1 over a count of 2.
  g_Glare = CHGlare();
  AccumulateGlare(400, 300, 0);
  AccumulateGlare(0, 0, 0);
  EXPECT_EQ(g_Glare.count, 2);
  EXPECT_NEAR(g_Glare.sum, 1.0f, 1e-5f);

  // A screen without size gives no sample instead of a division by zero.
  g_Settings.ScreenWidth = 0;
  g_Settings.ScreenHeight = 0;
  g_Glare = CHGlare();
  AccumulateGlare(0, 0, 0);
  EXPECT_EQ(g_Glare.count, 0);
  EXPECT_EQ(g_Glare.sum, 0.0f);
}

TEST_F(UtilTest, ClosestPointOnLineIsUnclampedAndHandlesAPointLine) {
  struct Case {
    D3DXVECTOR3 a, b, p, expected;
  };
  // The result is p projected onto the infinite line through a and b. For example, (0,4,7) on the
  // diagonal through (1,1,0) and (3,3,0) lands at (2,2,0), and positions outside a..b are not
  // clamped.
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {3, 2, 0}, {3, 0, 0}},    // beyond b
      {{0, 0, 0}, {1, 0, 0}, {-2, 0, 5}, {-2, 0, 0}},  // before a
      {{1, 1, 0}, {3, 3, 0}, {0, 4, 7}, {2, 2, 0}},
      {{2, 5, -1}, {2, 5, -1}, {9, 9, 9}, {2, 5, -1}},  // a == b: that point
  };
  for (const Case& c : cases) {
    // Filled with 99s so the checks prove every component is written, including the a == b case.
    D3DXVECTOR3 out(99, 99, 99);
    EXPECT_EQ(ClosestPointOnLine(&out, &c.a, &c.b, &c.p), &out);
    ExpectNear(out, c.expected);
  }
}

TEST_F(UtilTest, SectorAnswerDependsOnlyOnRadiusAndHeight) {
  // The edges sit at x −10, five units above and below z 0. The cases put the point's height on z
  // and its radius in the x–y plane.
  g_SectorEdge1 = D3DXVECTOR3(-10, 0, 5);
  g_SectorEdge2 = D3DXVECTOR3(-10, 0, -5);

  struct Case {
    float radius, height;
    bool inside;
  };
  const Case cases[] = {
      {10, 0, true},    // between the two edge lines
      {10, 20, false},  // above the upper edge
      {10, -20, false},
      {0, 1, false},  // on the z axis: no horizontal direction, still a clear answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius << " height " << c.height);
    D3DXVECTOR3 firstE1, firstE2;
    // Sweeps the point round the z axis in 36 steps of 0.17453292 rad, or 10 degrees. The answer
    // and the edge outputs must match at every step, so only radius and height decide.
    for (int step = 0; step < 36; ++step) {
      const float angle = static_cast<float>(step) * 0.17453292f;
      const D3DXVECTOR3 p(c.radius * std::cos(angle), c.radius * std::sin(angle), c.height);
      D3DXVECTOR3 e1(99, 99, 99), e2(99, 99, 99);
      EXPECT_EQ(IsInsideSector(&p, &e1, &e2), c.inside) << "angle step " << step;
      // Outputs preset to 99 must come back finite even at radius 0, where there is no horizontal
      // direction.
      ASSERT_TRUE(std::isfinite(e1.z) && std::isfinite(e2.z));
      if (step == 0) {
        firstE1 = e1;
        firstE2 = e2;
      } else {
        ExpectNear(e1, firstE1, 1e-4f);  // the edge points lie in the -x half plane whatever the angle
        ExpectNear(e2, firstE2, 1e-4f);
      }
    }
    // Null edge pointers are accepted and give the same answer as the sweep.
    const D3DXVECTOR3 p(0, c.radius, c.height);
    EXPECT_EQ(IsInsideSector(&p, nullptr, nullptr), c.inside);
  }
}

TEST_F(UtilTest, CopyBytesCopiesExactlyNBytes) {
  const char source[] = "abcdefghij";
  // Covers n from 0 to all 10 letters. The 12-byte buffer filled with # shows that no byte past n
  // is written and that the destination pointer is returned.
  for (unsigned n = 0; n <= 10; ++n) {
    SCOPED_TRACE(n);
    std::vector<char> dest(12, '#');
    EXPECT_EQ(CopyBytes(dest.data(), source, n), dest.data());
    EXPECT_EQ(std::memcmp(dest.data(), source, n), 0);
    for (unsigned i = n; i < dest.size(); ++i) EXPECT_EQ(dest[i], '#');
  }
}
