// A box's rectangle on the screen and the target marker drawn in it: the
// fighters, the destroyers' engines and the bonus carriers mark themselves
// on the heads-up display with the same rectangle, placed by the same
// projection and posted in the same whole pixels.
#pragma once
#include <algorithm>

#include "Halvo/scene/HTransform.h"
#include "platform/HMath.h"
#include "platform/HNumeric.h"

struct CHScreenRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// A world point in screen pixels through the renderer's view-projection,
// (0, 0) top left. A point on the camera's own plane has w = 0: a w nearer 0
// than 1e-6 is taken as 1e-6, so the point lands far off the screen instead
// of at an infinity (or at no number at all), and a box that reaches that
// plane still has a finite extent.
D3DXVECTOR2 ScreenPoint(const D3DXVECTOR3& p);

// A pixel (or any number shown with one) as a whole number toward zero, held
// to +-1e6 so any reader can take it; no number at all (NaN) is 0.
inline int Pixel(float v) { return HSaturate<int>(std::clamp(v, -1.0e6f, 1.0e6f)); }

// The extent on the screen of the box's eight corners, each placed by
// ScreenPoint.
CHScreenRect ProjectedExtent(const CHTransform& box);

// A target's marker: half the width and half the height of its extent,
// centred on it.
inline CHScreenRect MarkerRect(const CHScreenRect& extent) {
  const float w = extent.right - extent.left, h = extent.bottom - extent.top;
  const float cx = extent.left + w / 2.0f, cy = extent.top + h / 2.0f;
  return {cx - w / 4.0f, cy - h / 4.0f, cx + w / 4.0f, cy + h / 4.0f};
}
