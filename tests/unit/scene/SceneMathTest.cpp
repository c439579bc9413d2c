// The scene loops' inlined math gives the math library's results to the bit,
// for ordinary values and for zeros of either sign, infinities and NaNs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Halvo/scene/HSceneMath.h"

namespace {

// Values drawn from a fixed sequence, now and then a special one.
class Values {
 public:
  float Next() {
    // A 64-bit linear congruential step; unsigned overflow wraps modulo 2^64, so the sequence is
    // fully determined by the seed.
    m_State = m_State * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the top 31 bits, which vary more than the low bits of such a generator.
    const uint32_t bits = static_cast<uint32_t>(m_State >> 33);
    // Residues 0 to 4 give the special values, about 5 draws in 23; any other residue gives an
    // ordinary value.
    switch (bits % 23) {
      case 0: return 0.0f;
      case 1: return -0.0f;
      case 2: return std::numeric_limits<float>::infinity();
      case 3: return std::numeric_limits<float>::quiet_NaN();
      case 4: return 1.0f;
      // bits % 20001 lies in 0..20000, so the result runs from -137 (residue 0) to +137 (residue
      // 20000) in steps of 0.0137.
      default: return (static_cast<float>(bits % 20001) - 10000.0f) * 0.0137f;
    }
  }
  D3DXVECTOR3 Vector3() { return D3DXVECTOR3(Next(), Next(), Next()); }
  D3DXMATRIX Matrix() {
    D3DXMATRIX m;
    for (auto& row : m.m)
      for (float& v : row) v = Next();
    return m;
  }

 private:
  // The fixed seed gives the same 2000 cases on every run, so a failing case number can be
  // reproduced.
  uint64_t m_State = 12345;
};

bool Same(const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i) {
    // Two NaNs pass whatever their bit patterns. Everything else is compared bit for bit, so 0.0
    // and -0.0 count as different.
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return false;
  }
  return true;
}

}  // namespace

TEST(SceneMathTest, InlinedMathMatchesTheLibraryToTheBit) {
  Values values;
  for (int i = 0; i < 2000; ++i) {
    const D3DXMATRIX a = values.Matrix(), b = values.Matrix();
    const D3DXVECTOR3 v = values.Vector3();
    const D3DXVECTOR4 v4(v, values.Next());

    D3DXMATRIX product, inlined;
    D3DXMatrixMultiply(&product, &a, &b);
    HMultiply(&inlined, a, b);
    // The 16 floats are read as one contiguous block starting at _11.
    ASSERT_TRUE(Same(&product._11, &inlined._11, 16)) << "product, case " << i;

    D3DXVECTOR4 placed;
    D3DXVec3Transform(&placed, &v, &a);
    const D3DXVECTOR3 point = HTransformPoint(v, a);
    // Only x, y and z of the four-component result are compared with the inlined point.
    ASSERT_TRUE(Same(&placed.x, &point.x, 3)) << "point, case " << i;

    D3DXVECTOR3 coord;
    D3DXVec3TransformCoord(&coord, &v, &a);
    const D3DXVECTOR3 inlinedCoord = HTransformCoord(v, a);
    ASSERT_TRUE(Same(&coord.x, &inlinedCoord.x, 3)) << "coordinate, case " << i;

    D3DXVECTOR4 four;
    D3DXVec4Transform(&four, &v4, &a);
    const D3DXVECTOR4 inlinedFour = HTransform4(v4, a);
    ASSERT_TRUE(Same(&four.x, &inlinedFour.x, 4)) << "four components, case " << i;

    const D3DXVECTOR3 p = values.Vector3();
    // The inlined minimum and maximum update their first argument in place, so they start as
    // copies of v.
    D3DXVECTOR3 low, high, inlinedLow = v, inlinedHigh = v;
    D3DXVec3Minimize(&low, &v, &p);
    D3DXVec3Maximize(&high, &v, &p);
    HMinimize(&inlinedLow, p);
    HMaximize(&inlinedHigh, p);
    ASSERT_TRUE(Same(&low.x, &inlinedLow.x, 3)) << "minimum, case " << i;
    ASSERT_TRUE(Same(&high.x, &inlinedHigh.x, 3)) << "maximum, case " << i;
  }
}
