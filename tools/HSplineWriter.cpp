/*
 * Serialises a list of cubic Bézier segments into the binary spline format. It first checks the
 * name, the size limits and that every point and the running path length are finite, measuring
 * each segment with CHBezierSegment. It then writes a little-endian header followed by one 48-byte
 * record per segment. On failure it returns false, sets error when one is given and leaves *bytes
 * unchanged.
 */
#include "tools/HSplineWriter.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Halvo/scene/HBezierPath.h"

namespace {

// Writes the least significant byte first.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits;
  // memcpy copies the float's bit pattern, which is then written in the same little-endian order.
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(out, bits);
}

void PutPoint(std::vector<uint8_t>& out, const D3DXVECTOR3& p) {
  PutFloat(out, p.x);
  PutFloat(out, p.y);
  PutFloat(out, p.z);
}

bool Finite(const D3DXVECTOR3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool BuildSplineFile(const std::string& name, bool looping, const std::vector<HSplineSegment>& segments,
                     std::vector<uint8_t>* bytes, std::string* error) {
  if (name.find('\0') != std::string::npos) return Fail(error, "spline name holds a NUL byte");
  // The reader takes a whole file of at most 4 GiB and counts segments in a signed 32-bit field.
  if (segments.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
      16 + static_cast<uint64_t>(name.size()) + 48 * static_cast<uint64_t>(segments.size()) >
          std::numeric_limits<uint32_t>::max())
    return Fail(error, "spline \"" + name + "\" is too large");
  // The reader refuses points that are not finite numbers and paths whose length overflows.
  float total = 0.0f;
  // The total is summed as a float, so points that are each finite but far apart can push it to
  // infinity.
  for (size_t i = 0; i < segments.size(); ++i) {
    const HSplineSegment& s = segments[i];
    CHBezierSegment check;
    check.p0 = s.start;
    check.p1 = s.control1;
    check.p2 = s.control2;
    check.p3 = s.end;
    check.ComputeLength();
    total += check.length;
    // The check comes after adding the length, so it names the segment at which the total first
    // stops being finite.
    if (!Finite(s.start) || !Finite(s.control1) || !Finite(s.control2) || !Finite(s.end) || !std::isfinite(total))
      return Fail(error, "spline \"" + name + "\": segment " + std::to_string(i) +
                             " has a coordinate that is not a finite number or lies too far out");
  }

  std::vector<uint8_t> out;
  // The header is four 32-bit fields (16 bytes) plus the name; each record holds 4 points × 3
  // floats × 4 bytes = 48 bytes.
  out.reserve(16 + name.size() + 48 * segments.size());
  PutU32(out, 0);  // a field the reader skips
  // The name is written with a length prefix and no terminator.
  PutU32(out, static_cast<uint32_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  PutU32(out, looping ? 1u : 0u);
  PutU32(out, static_cast<uint32_t>(segments.size()));
  // Records store the end point before the control points.
  for (const HSplineSegment& s : segments) {
    PutPoint(out, s.start);
    PutPoint(out, s.end);
    PutPoint(out, s.control1);
    PutPoint(out, s.control2);
  }
  *bytes = std::move(out);
  return true;
}
