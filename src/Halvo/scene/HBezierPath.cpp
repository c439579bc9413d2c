#include "Halvo/scene/HBezierPath.h"

#include <cmath>

#include "Halvo/files/HFile.h"
#include "platform/HLog.h"

namespace {

// Bytes of one segment record: twelve floats.
constexpr uint32_t kSegmentRecordSize = 48;

// The length samples run 0.1, 0.2, ... by adding 0.1 in single precision
// while the sum stays at or below 1; the last of them (0.90000010, two steps
// above the float nearest 0.9) is the one that decides the length.
constexpr float LastLengthSample() {
  float t = 0.1f;
  while (t + 0.1f <= 1.0f) t += 0.1f;
  return t;
}
static_assert(LastLengthSample() == 0.90000010f);

// The cubic Bernstein form, coordinate by coordinate.
D3DXVECTOR3 Bernstein(const CHBezierSegment& s, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float b0 = 1.0f - 3.0f * t + 3.0f * t2 - t3;
  const float b1 = 3.0f * t - 6.0f * t2 + 3.0f * t3;
  const float b2 = 3.0f * t2 - 3.0f * t3;
  const float b3 = t3;
  return D3DXVECTOR3(b0 * s.p0.x + b1 * s.p1.x + b2 * s.p2.x + b3 * s.p3.x,
                     b0 * s.p0.y + b1 * s.p1.y + b2 * s.p2.y + b3 * s.p3.y,
                     b0 * s.p0.z + b1 * s.p1.z + b2 * s.p2.z + b3 * s.p3.z);
}

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

const float CHBezierPath::kLengthSampleT = LastLengthSample();

void CHBezierSegment::PointAt(float t, D3DXVECTOR3* point) const {
  const float u = 1.0f - t;
  const D3DXVECTOR3 middle = p1 * u + p2 * t;
  *point = middle * u * t * 3.0f + p3 * (t * t * t) + p0 * (u * u * u);
}

void CHBezierSegment::Evaluate(float s, D3DXVECTOR3* position, D3DXVECTOR3* direction) const {
  // A segment of no length has only its start to offer.
  const float t = length != 0.0f ? s / length : 0.0f;
  const D3DXVECTOR3 here = Bernstein(*this, t);
  *position = here;
  *direction = Bernstein(*this, t + 0.1f) - here;
}

void CHBezierSegment::ComputeLength() {
  D3DXVECTOR3 sample;
  PointAt(CHBezierPath::kLengthSampleT, &sample);
  const D3DXVECTOR3 span = sample - p0;
  length = D3DXVec3Length(&span);
}

CHBezierPath::CHBezierPath() = default;

CHBezierPath::~CHBezierPath() = default;

void CHBezierPath::Clear() {
  m_Segments.clear();
  m_Looping = false;
  m_TotalLength = 0.0f;
  m_PathName.clear();
}

bool CHBezierPath::Load(CHFile& file) {
  Clear();
  const char* path = file.Path().c_str();

  file.ReadInt();  // not used
  std::string name = file.ReadString();
  if (file.Overrun()) {
    HLog("can't read spline \"%s\": the file ends inside its header\n", path);
    return false;
  }
  const bool looping = file.ReadInt() != 0;
  const int32_t count = file.ReadInt();
  if (file.Overrun()) {
    HLog("can't read spline \"%s\": the file ends inside its header\n", path);
    return false;
  }
  if (count > 0 && static_cast<uint32_t>(count) > file.Remaining() / kSegmentRecordSize) {
    HLog("can't read spline \"%s\": %d segments announced, the file holds %u\n", path, count,
         file.Remaining() / kSegmentRecordSize);
    return false;
  }

  std::vector<CHBezierSegment> segments;
  float total = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    float f[12];
    for (float& value : f) value = file.ReadFloat();
    CHBezierSegment segment;
    segment.p0 = D3DXVECTOR3(f[0], f[1], f[2]);
    segment.p3 = D3DXVECTOR3(f[3], f[4], f[5]);
    segment.p1 = D3DXVECTOR3(f[6], f[7], f[8]);
    segment.p2 = D3DXVECTOR3(f[9], f[10], f[11]);
    segment.ComputeLength();
    total += segment.length;
    // A point that is not a number, or one so far out that the length
    // overflows, would send every body on the path to nowhere.
    if (!Finite(segment.p0) || !Finite(segment.p1) || !Finite(segment.p2) || !Finite(segment.p3) ||
        !std::isfinite(total)) {
      HLog("can't read spline \"%s\": segment %d is not made of finite numbers\n", path, i);
      return false;
    }
    segments.push_back(segment);
  }

  m_Segments = std::move(segments);
  m_Looping = looping;
  m_TotalLength = total;
  m_PathName = std::move(name);
  return true;
}

bool CHBezierPath::Evaluate(float d, D3DXVECTOR3* position, D3DXVECTOR3* direction) const {
  if (!m_Looping && d > m_TotalLength) return false;

  if (d > m_TotalLength) {
    if (!(m_TotalLength > 0.0f)) {
      d = 0.0f;  // nothing to wrap around: stay at the start
    } else {
      // Subtracting one length per lap; a distance far ahead (where a float
      // subtraction may no longer change it) takes the remainder instead.
      for (int step = 0; d > m_TotalLength && step < kMaxWrapSteps; ++step) d -= m_TotalLength;
      if (d > m_TotalLength) d = std::fmod(d, m_TotalLength);
    }
  }

  for (const CHBezierSegment& segment : m_Segments) {
    if (d <= segment.length) {
      segment.Evaluate(d, position, direction);
      return true;
    }
    d -= segment.length;
  }
  return true;
}
