// Flight paths: the spline file layout (written by the data builder, read by
// the engine), segment lengths, evaluation along ending and looping paths,
// and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Halvo/scene/HBezierPath.h"
#include "Halvo/files/HFile.h"
#include "tools/HSplineWriter.h"
#include "support/TestUtil.h"

using testutil::LogCapture;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

constexpr float kEps = 1e-5f;
const char* const kPath = "Halvo\\Splines\\path.spl";

// Little-endian field builders for hand-made files.
std::string U32(uint32_t v) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(v >> shift));
  return out;
}
std::string F32(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return U32(bits);
}
std::string Header(const std::string& name, uint32_t looping, int32_t count) {
  return U32(0) + U32(static_cast<uint32_t>(name.size())) + name + U32(looping) + U32(static_cast<uint32_t>(count));
}
std::string Record(const std::vector<float>& twelve) {
  std::string out;
  for (float f : twelve) out += F32(f);
  return out;
}

// The straight segment from (x, 0, 0) to (x + 3, 0, 0), evenly spaced.
HSplineSegment Straight(float x) { return {{x, 0, 0}, {x + 1, 0, 0}, {x + 2, 0, 0}, {x + 3, 0, 0}}; }

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

class BezierPathTest : public ::testing::Test {
 protected:
  void SetUp() override { CHArchive::Reset(); }

  // Writes the bytes as the spline file and loads them into m_Path.
  bool LoadBytes(const std::string& bytes) {
    WriteFile("Halvo/Splines/path.spl", bytes);
    CHFile file(kPath, false);
    EXPECT_EQ(file.Load(), S_OK);
    return m_Path.Load(file);
  }

  bool LoadSegments(const std::vector<HSplineSegment>& segments, bool looping, const std::string& name = "path") {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(BuildSplineFile(name, looping, segments, &bytes, &error)) << error;
    return LoadBytes(std::string(bytes.begin(), bytes.end()));
  }

  TempDir m_Dir;
  CHBezierPath m_Path;
};

}  // namespace

TEST_F(BezierPathTest, WriterUsesTheFileLayout) {
  std::vector<uint8_t> bytes;
  std::string error;
  HSplineSegment s{{1, 2, 3}, {7, 8, 9}, {10, 11, 12}, {4, 5, 6}};
  ASSERT_TRUE(BuildSplineFile("loop", true, {s}, &bytes, &error)) << error;
  // The record holds start, end, then the two control points.
  std::string expected = Header("loop", 1, 1) + Record({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST_F(BezierPathTest, WriterRefusesWhatCouldNotBeReadBack) {
  std::vector<uint8_t> bytes{1, 2};
  std::string error;
  HSplineSegment bad = Straight(0);
  bad.control2.y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(BuildSplineFile("p", false, {Straight(0), bad}, &bytes, &error));
  EXPECT_NE(error.find("segment 1"), std::string::npos) << error;
  HSplineSegment far{{-3e38f, 0, 0}, {3e38f, 0, 0}, {3e38f, 0, 0}, {3e38f, 0, 0}};
  EXPECT_FALSE(BuildSplineFile("p", false, {far}, &bytes, &error));
  EXPECT_FALSE(BuildSplineFile(std::string("a\0b", 3), false, {Straight(0)}, &bytes, &error));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));  // untouched on failure
}

TEST_F(BezierPathTest, RoundTripKeepsNameFlagAndPoints) {
  HSplineSegment curve{{0, 0, 0}, {1, 2, 0}, {3, -2, 1}, {4, 0, 5}};
  ASSERT_TRUE(LoadSegments({curve, Straight(4)}, true, "swoop"));
  EXPECT_EQ(m_Path.GetName(), "swoop");
  EXPECT_TRUE(m_Path.IsLooping());
  ASSERT_EQ(m_Path.GetSegments().size(), 2u);
  const CHBezierSegment& s = m_Path.GetSegments()[0];
  EXPECT_EQ(s.p0, curve.start);
  EXPECT_EQ(s.p1, curve.control1);
  EXPECT_EQ(s.p2, curve.control2);
  EXPECT_EQ(s.p3, curve.end);
  EXPECT_EQ(m_Path.GetTotalLength(), s.length + m_Path.GetSegments()[1].length);
}

// The length is the distance from the start to the curve point at the last
// sample t = 0.90000010, not the arc length or the distance to the end.
TEST_F(BezierPathTest, SegmentLengthAndEvaluation) {
  EXPECT_EQ(CHBezierPath::kLengthSampleT, 0.90000010f);
  ASSERT_TRUE(LoadSegments({Straight(0)}, false));
  const CHBezierSegment& s = m_Path.GetSegments()[0];
  EXPECT_EQ(s.length, 2.7000003f);

  D3DXVECTOR3 position, direction;
  s.Evaluate(2.7000003f, &position, &direction);
  ExpectNear(position, D3DXVECTOR3(3, 0, 0));
  ExpectNear(direction, D3DXVECTOR3(0.3f, 0, 0));
  s.Evaluate(0, &position, &direction);
  ExpectNear(position, D3DXVECTOR3(0, 0, 0));
  ExpectNear(direction, D3DXVECTOR3(0.3f, 0, 0));

  // A curved segment: the length is the chord to B(0.9), shorter than the arc.
  HSplineSegment bend{{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}};
  ASSERT_TRUE(LoadSegments({bend}, false));
  D3DXVECTOR3 at;
  m_Path.GetSegments()[0].PointAt(0.90000010f, &at);
  EXPECT_FLOAT_EQ(m_Path.GetSegments()[0].length, D3DXVec3Length(&at));
  EXPECT_NEAR(at.x, 3.888f, 1e-3f);
}

TEST_F(BezierPathTest, PointOrderInTheRecordShapesTheCurve) {
  // Swapping the middle two points of a record moves the end, not the controls.
  ASSERT_TRUE(LoadBytes(Header("p", 0, 1) + Record({0, 0, 0, 0, 3, 0, 1, 1, 0, 2, 1, 0})));
  D3DXVECTOR3 straightish;
  m_Path.GetSegments()[0].PointAt(0.5f, &straightish);
  ASSERT_TRUE(LoadBytes(Header("p", 0, 1) + Record({0, 0, 0, 1, 1, 0, 0, 3, 0, 2, 1, 0})));
  D3DXVECTOR3 swapped;
  m_Path.GetSegments()[0].PointAt(0.5f, &swapped);
  ExpectNear(straightish, D3DXVECTOR3(1.125f, 1.125f, 0));
  ExpectNear(swapped, D3DXVECTOR3(0.875f, 1.625f, 0));
}

TEST_F(BezierPathTest, EvaluateAlongEndingAndLoopingPaths) {
  const float total = 2.7000003f + 2.7000003f;
  const D3DXVECTOR3 untouched(-9, -9, -9);
  const float anywhere = std::numeric_limits<float>::quiet_NaN();  // any point of the path will do
  struct Case {
    const char* name;
    bool looping;
    float d;
    bool result;
    bool written;
    float x;  // expected position x when written
  };
  const Case cases[] = {
      {"start", false, 0, true, true, 0},
      {"into the second segment", false, 3.0f, true, true, 3 + 3 * (0.2999997f / 2.7000003f)},
      {"the end is on the path", false, total, true, true, 6},
      {"past the end", false, total + 0.01f, false, false, 0},
      {"wraps once", true, total + 0.01f, true, true, 3 * (0.01f / 2.7000003f)},
      {"wraps many times", true, total * 10 + 1.0f, true, true, 3 * (1.0f / 2.7000003f)},
      {"far ahead", true, 1e9f, true, true, anywhere},
      {"before the start", false, -2.7000003f, true, true, -3},
      {"not a number", true, std::numeric_limits<float>::quiet_NaN(), true, false, 0},
      {"infinite", true, std::numeric_limits<float>::infinity(), true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadSegments({Straight(0), Straight(3)}, c.looping));
    EXPECT_EQ(m_Path.GetTotalLength(), total);
    D3DXVECTOR3 position = untouched, direction = untouched;
    EXPECT_EQ(m_Path.Evaluate(c.d, &position, &direction), c.result);
    if (!c.written) {
      EXPECT_EQ(position, untouched);
      EXPECT_EQ(direction, untouched);
      continue;
    }
    if (std::isnan(c.x))
      EXPECT_TRUE(position.x >= 0 && position.x <= 6) << position.x;
    else
      EXPECT_NEAR(position.x, c.x, 1e-3f);
    EXPECT_NEAR(direction.x, 0.3f, 1e-4f);  // the heading of a straight path, unnormalised
  }
}

TEST_F(BezierPathTest, PathsWithoutLength) {
  D3DXVECTOR3 position(-9, -9, -9), direction(-9, -9, -9);
  // No segments: the start is "on" the path but has no point; beyond it ends.
  ASSERT_TRUE(LoadBytes(Header("", 0, 0)));
  EXPECT_TRUE(m_Path.GetSegments().empty());
  EXPECT_EQ(m_Path.GetTotalLength(), 0.0f);
  EXPECT_TRUE(m_Path.Evaluate(0, &position, &direction));
  EXPECT_FALSE(m_Path.Evaluate(0.5f, &position, &direction));
  EXPECT_EQ(position, D3DXVECTOR3(-9, -9, -9));

  // Looping with no segments, or with a segment of no length: no endless
  // wrapping; a body stays at the start.
  ASSERT_TRUE(LoadBytes(Header("", 1, 0)));
  EXPECT_TRUE(m_Path.Evaluate(5, &position, &direction));
  EXPECT_EQ(position, D3DXVECTOR3(-9, -9, -9));
  HSplineSegment origin{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  ASSERT_TRUE(LoadSegments({origin}, true));
  EXPECT_EQ(m_Path.GetTotalLength(), 0.0f);
  EXPECT_TRUE(m_Path.Evaluate(5, &position, &direction));
  EXPECT_EQ(position, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(direction, D3DXVECTOR3(0, 0, 0));
  // Elsewhere rounding leaves such a segment a length of a few ten-millionths;
  // wrapping around it still ends at once.
  HSplineSegment point{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
  ASSERT_TRUE(LoadSegments({point}, true));
  EXPECT_LT(m_Path.GetTotalLength(), 1e-6f);
  EXPECT_TRUE(m_Path.Evaluate(1e6f, &position, &direction));
  ExpectNear(position, D3DXVECTOR3(1, 2, 3));
}

TEST_F(BezierPathTest, OddButValidFiles) {
  // The name ends at its first NUL; all L bytes are still skipped.
  ASSERT_TRUE(LoadBytes(Header(std::string("arc\0junk", 8), 1, 1) + Record({0, 0, 0, 3, 0, 0, 1, 0, 0, 2, 0, 0})));
  EXPECT_EQ(m_Path.GetName(), "arc");
  EXPECT_TRUE(m_Path.IsLooping());
  ASSERT_EQ(m_Path.GetSegments().size(), 1u);
  EXPECT_EQ(m_Path.GetSegments()[0].p3, D3DXVECTOR3(3, 0, 0));

  // A negative count means no segments; bytes after the records are not read.
  ASSERT_TRUE(LoadBytes(Header("n", 0, -4) + "trailing"));
  EXPECT_TRUE(m_Path.GetSegments().empty());
  ASSERT_TRUE(LoadBytes(Header("t", 7, 1) + Record({0, 0, 0, 3, 0, 0, 1, 0, 0, 2, 0, 0}) + "trailing"));
  EXPECT_TRUE(m_Path.IsLooping());  // any value but 0 loops
  EXPECT_EQ(m_Path.GetSegments().size(), 1u);
}

TEST_F(BezierPathTest, DamagedFilesAreRejectedAndLeaveAnEmptyPath) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::string good = Record({0, 0, 0, 3, 0, 0, 1, 0, 0, 2, 0, 0});
  struct Case {
    const char* name;
    std::string bytes;
    const char* log;
  };
  const Case cases[] = {
      {"empty file", "", "ends inside its header"},
      {"name past the end", U32(0) + U32(100) + "abc", "ends inside its header"},
      {"no segment count", U32(0) + U32(1) + "a" + U32(0), "ends inside its header"},
      {"fewer records than counted", Header("p", 0, 3) + good + good, "3 segments announced, the file holds 2"},
      {"huge count", Header("p", 1, 0x7FFFFFFF) + good, "2147483647 segments announced"},
      {"partial record", Header("p", 0, 1) + good.substr(0, 40), "1 segments announced, the file holds 0"},
      {"not a number", Header("p", 0, 2) + good + Record({0, 0, 0, 3, 0, 0, nan, 0, 0, 2, 0, 0}),
       "segment 1 is not made of finite numbers"},
      {"infinite", Header("p", 0, 1) + Record({0, 0, 0, inf, 0, 0, 1, 0, 0, 2, 0, 0}), "segment 0"},
      {"length overflows", Header("p", 0, 1) + Record({-3e38f, 0, 0, 3e38f, 0, 0, 3e38f, 0, 0, 3e38f, 0, 0}),
       "segment 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadSegments({Straight(0)}, true, "previous"));  // a loaded path first
    LogCapture log;
    EXPECT_FALSE(LoadBytes(c.bytes));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("can't read spline \"halvo\\splines\\path.spl\": ", 0), 0u) << log.Lines()[0];
    EXPECT_TRUE(log.Contains(c.log)) << log.Lines()[0];
    EXPECT_TRUE(m_Path.GetSegments().empty());
    EXPECT_EQ(m_Path.GetTotalLength(), 0.0f);
    EXPECT_FALSE(m_Path.IsLooping());
    EXPECT_EQ(m_Path.GetName(), "");
    D3DXVECTOR3 position, direction;
    EXPECT_FALSE(m_Path.Evaluate(1, &position, &direction));
  }
}
