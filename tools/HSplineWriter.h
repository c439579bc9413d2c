// Writes spline files: the flight paths of enemy waves, one file per path in
// "Halvo\\Splines\\" (layout in HBezierPath.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/HMath.h"

// One cubic segment in curve order.
struct HSplineSegment {
  D3DXVECTOR3 start;
  D3DXVECTOR3 control1;
  D3DXVECTOR3 control2;
  D3DXVECTOR3 end;
};

// The bytes of a spline file with the given name, looping flag and segments.
// False with *error set when the file could not be read back as written: a
// name holding a NUL byte, a coordinate that is not a finite number, points
// so far out that the path's length overflows, or a file too large to read.
bool BuildSplineFile(const std::string& name, bool looping, const std::vector<HSplineSegment>& segments,
                     std::vector<uint8_t>* bytes, std::string* error);
