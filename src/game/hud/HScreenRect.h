// A box's rectangle on the screen and the target marker drawn in it: the
// fighters, the destroyers' engines and the bonus carriers mark themselves
// on the heads-up display with the same rectangle.
#pragma once
#include <algorithm>

#include "Halvo/scene/HTransform.h"
#include "platform/HMath.h"

struct CHScreenRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// The extent on the screen of the box's eight corners, each placed by
// `project` (a world point to a point whose x and y are pixels).
template <class Project>
CHScreenRect ProjectedExtent(const CHTransform& box, Project&& project) {
  const D3DXVECTOR4* corners = box.GetCorners();
  CHScreenRect r;
  for (int i = 0; i < 8; ++i) {
    const auto s = project(D3DXVECTOR3(corners[i].x, corners[i].y, corners[i].z));
    if (i == 0) {
      r.left = r.right = s.x;
      r.top = r.bottom = s.y;
    }
    r.left = std::min(r.left, s.x);
    r.right = std::max(r.right, s.x);
    r.top = std::min(r.top, s.y);
    r.bottom = std::max(r.bottom, s.y);
  }
  return r;
}

// A target's marker: half the width and half the height of its extent,
// centred on it.
inline CHScreenRect MarkerRect(const CHScreenRect& extent) {
  const float w = extent.right - extent.left, h = extent.bottom - extent.top;
  const float cx = extent.left + w / 2.0f, cy = extent.top + h / 2.0f;
  return {cx - w / 4.0f, cy - h / 4.0f, cx + w / 4.0f, cy + h / 4.0f};
}
