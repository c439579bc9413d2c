// Flight paths of cubic Bezier segments, read from spline files in
// "Halvo\\Splines\\". Enemy waves ask a path every frame for the position and
// heading at the distance they have flown. A path either ends (a distance
// past its length has no position) or loops (distances wrap around it).
//
// Spline file (little-endian, floats 32-bit IEEE):
//   i32 unused, u32 name length L, L name bytes (the name ends at the first
//   NUL among them), i32 looping (0: the path ends), i32 segment count n
//   (0 or negative: none), then n records of 12 floats: start point, end
//   point, first control point, second control point (x, y, z each).
//   Bytes after the last record are not read.
#pragma once
#include <string>
#include <vector>

#include "platform/HMath.h"

class CHFile;

struct CHBezierSegment {
  D3DXVECTOR3 p0;  // start point
  D3DXVECTOR3 p1;  // first control point
  D3DXVECTOR3 p2;  // second control point
  D3DXVECTOR3 p3;  // end point
  // The distance measure of the segment: the straight distance from p0 to
  // the curve point at the last length sample (t just above 0.9). It is
  // neither the arc length nor the distance to p3; enemy speeds rest on it.
  float length = 0.0f;

  // The curve point at parameter t.
  void PointAt(float t, D3DXVECTOR3* point) const;
  // Position at s units into the segment (t = s / length) and the heading
  // B(t + 0.1) − B(t), not normalised. A segment of length 0 evaluates at t = 0.
  void Evaluate(float s, D3DXVECTOR3* position, D3DXVECTOR3* direction) const;
  // Sets length from the four points.
  void ComputeLength();
};

class CHBezierPath {
 public:
  // The curve parameter whose point decides a segment's length.
  static const float kLengthSampleT;
  // A looping path whose distance lies more than this many lengths ahead
  // wraps by one remainder instead of by repeated subtraction.
  static constexpr int kMaxWrapSteps = 64;

  CHBezierPath();
  virtual ~CHBezierPath();

  // Reads a spline file from the stream's cursor (the stream already
  // loaded). A file that ends before the data it announces, or holds a
  // coordinate or length that is not a finite number, is rejected with a log
  // line: the result is false and the path is left empty.
  bool Load(CHFile& file);

  // Position and heading at distance d along the path. False, outputs
  // untouched, for d beyond the end of a path that does not loop (the end
  // itself is still on it). Looping paths wrap d around their length; a
  // looping path of length 0 evaluates at distance 0. True with the outputs
  // untouched when no segment takes d (no segments, or a distance that is
  // not a number).
  bool Evaluate(float d, D3DXVECTOR3* position, D3DXVECTOR3* direction) const;

  const std::vector<CHBezierSegment>& GetSegments() const { return m_Segments; }
  bool IsLooping() const { return m_Looping; }
  float GetTotalLength() const { return m_TotalLength; }
  const std::string& GetName() const { return m_PathName; }

 private:
  void Clear();

  std::vector<CHBezierSegment> m_Segments;  // in file order
  bool m_Looping = false;
  float m_TotalLength = 0.0f;  // sum of the segments' lengths, in file order
  std::string m_PathName;
};
