// A trail ribbon: a flat band that follows a moving emitter (rockets,
// fighters, destroyers) and always turns its face to the camera. At a fixed
// interval the emitter's position is stored as a new point; the ribbon runs
// from the emitter through the stored points, and its oldest segment shrinks
// towards the next point. Nothing is stored or drawn while the "tails"
// setting is off.
#pragma once
#include <cstdint>

#include "platform/HMath.h"
#include "Halvo/scene/HSceneObject.h"

// One stored point of a trail, newest first.
struct TailPoint {
  TailPoint* next = nullptr;  // the next older point
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  float remainingLength = 0.0f;  // of the segment to the next newer point
  D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 end{0.0f, 0.0f, 0.0f};
  float shrinkDivisor = 0.0f;
};

class CHTail : public CHSceneObject {
 public:
  CHTail(float maximumPoints, float emitInterval, float halfWidth, int warmUpCount);
  ~CHTail() override;

  // Frees every point; segments closed from now on shrink at half speed
  // until the count passes the warm-up count.
  void Reset();
  // The emitter's position this frame; it is stored at the next emission.
  void SetPosition(const D3DXVECTOR3& position);
  // Emission, shrinking of the oldest segment, bounds and ribbon geometry.
  void Update(float dt) override;
  // Restarts the trail as if the emitter had flown for `time` seconds at
  // `speed` along the unit vector `direction`, arriving at `position`.
  void Prefill(float time, float speed, const D3DXVECTOR3* position, const D3DXVECTOR3* direction);
  void AddPoint(const D3DXVECTOR3* point);

  int32_t GetPointCount() const { return m_PointCount; }
  const TailPoint* GetNewestPoint() const { return m_pPoints; }
  const D3DXVECTOR3& GetHeadPosition() const { return m_HeadPosition; }
  float GetEmitTimer() const { return m_EmitTimer; }
  bool HasPendingPoint() const { return m_Pending != 0; }
  float GetShrinkFactor() const { return m_ShrinkFactor; }

 private:
  void FreePoints();
  // Unlinks and frees the oldest point.
  void RemoveOldest();
  void BuildRibbon();

  TailPoint* m_pPoints = nullptr;  // owned, newest first
  int32_t m_PointCount = 0;
  float m_MaximumPoints;
  float m_EmitInterval;
  float m_EmitTimer = 0.0f;
  D3DXVECTOR3 m_HeadPosition{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_PendingPoint{0.0f, 0.0f, 0.0f};
  float m_HalfWidth;
  float m_ShrinkFactor = 1.0f;
  int32_t m_WarmUpCount;
  uint8_t m_Pending = 0;
};
