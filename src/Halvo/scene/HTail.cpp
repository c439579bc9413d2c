/*
 * Keeps an owned, singly linked list of trail points, newest first. SetPosition records the
 * emitter and marks a pending point. Update stores the pending point once a full interval has
 * passed, shrinks or drops the oldest point, recomputes a box over the head and points, and builds
 * the ribbon. BuildRibbon writes two world-space vertices per point facing the eye, plus six
 * indices per segment. The vertex and index arrays only grow, while the counts follow the points.
 * Prefill replays interval-long updates along a straight line.
 */
#include "Halvo/scene/HTail.h"

#include <algorithm>
#include <cmath>

#include "Halvo/render/HGraphics.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/scene/HTextureAnimation.h"

namespace {

// Longest run of points whose vertices 16-bit indices can still address.
constexpr int32_t kMaxDrawnPoints = 32767;
// Upper bound of the updates a prefill runs, so an absurd time or interval
// cannot stall the frame.
constexpr double kMaxPrefillSteps = 100000.0;

D3DXVECTOR3 CameraPosition() {
  // With no graphics, the sides are taken relative to the origin.
  return g_Graphics ? *g_Graphics->GetCameraPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

}  // namespace

CHTail::CHTail(float maximumPoints, float emitInterval, float halfWidth, int warmUpCount)
    : CHSceneObject("tail"),
      m_MaximumPoints(maximumPoints),
      m_EmitInterval(emitInterval),
      m_HalfWidth(halfWidth),
      m_WarmUpCount(warmUpCount) {}

CHTail::~CHTail() { FreePoints(); }

void CHTail::FreePoints() {
  while (m_pPoints) {
    TailPoint* next = m_pPoints->next;
    delete m_pPoints;
    m_pPoints = next;
  }
  m_PointCount = 0;
}

void CHTail::Reset() {
  FreePoints();
  m_EmitTimer = 0.0f;
  m_PendingPoint = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_Pending = 0;
  // A factor of 2 doubles each new divisor, so those segments shrink at half speed until Update
  // sets it back to 1.
  m_ShrinkFactor = 2.0f;
}

void CHTail::SetPosition(const D3DXVECTOR3& position) {
  m_HeadPosition = position;
  m_PendingPoint = position;
  // Only the latest position before an emission is stored.
  m_Pending = 1;
}

void CHTail::AddPoint(const D3DXVECTOR3* point) {
  if (!g_Settings.Tails || !point) return;
  auto* added = new TailPoint;
  added->position = *point;
  // The new point goes to the front. The former newest point now closes its segment toward it.
  added->next = m_pPoints;
  if (TailPoint* former = m_pPoints) {
    D3DXVECTOR3 segment = *point - former->position;
    // Update shrinks at dt × max / divisor, which is remaining / (interval × factor) per second.
    // For example, interval 0.1, 20 points, length 4 and factor 1 give divisor 0.5, so the segment
    // shrinks at 40 units/s and is gone in one interval.
    former->remainingLength = D3DXVec3Length(&segment);
    // A segment of no length has nothing to shrink; it is removed as soon as
    // it is the oldest (see Update).
    former->shrinkDivisor = former->remainingLength > 0.0f
                                ? m_EmitInterval * m_MaximumPoints / former->remainingLength * m_ShrinkFactor
                                : 0.0f;
    // The direction points from the older point to the newer one. The end stays fixed while the
    // older point slides toward it.
    D3DXVec3Normalize(&former->direction, &segment);
    former->end = *point;
  }
  m_pPoints = added;
  ++m_PointCount;
  // Twelve indices are reserved per point. BuildRibbon uses six per segment and resets both
  // counts.
  m_VertexCount = static_cast<uint32_t>(2 * m_PointCount);
  m_IndexCount = static_cast<uint32_t>(12 * m_PointCount);
  const size_t vertices = static_cast<size_t>(2 * m_PointCount);
  // Arrays grow with white, +z-normal blanks and never shrink.
  if (vertices > m_AnimatedVertices.size()) {
    Vertex48 blank{};
    blank.nz = 1.0f;
    blank.diffuse = 0xFFFFFFFFu;
    blank.specular = 0xFF000000u;
    m_AnimatedVertices.resize(vertices, blank);
    m_BaseVertices.resize(vertices, blank);
    m_Indices.resize(static_cast<size_t>(12 * m_PointCount), 0);
  }
}

void CHTail::RemoveOldest() {
  if (!m_pPoints) return;
  TailPoint** link = &m_pPoints;
  while ((*link)->next) link = &(*link)->next;
  delete *link;
  *link = nullptr;
  --m_PointCount;
  m_VertexCount = static_cast<uint32_t>(2 * m_PointCount);
  m_IndexCount = static_cast<uint32_t>(12 * m_PointCount);
}

void CHTail::Update(float dt) {
  // With tails off, even the timer stands still.
  if (!g_Settings.Tails) return;

  m_EmitTimer += dt;
  // Subtracting keeps the remainder. For example, with interval 0.1 and dt 0.07, the timer goes
  // 0.07, then 0.14, emits, and keeps 0.04. Without a pending point the timer keeps growing, so
  // the next pending point is stored at once.
  if (m_EmitTimer >= m_EmitInterval && m_Pending) {
    m_EmitTimer -= m_EmitInterval;
    AddPoint(&m_PendingPoint);
    m_Pending = 0;
  }
  if (static_cast<float>(m_PointCount) > static_cast<float>(m_WarmUpCount)) m_ShrinkFactor = 1.0f;

  // The box starts at the head, so it holds the head even with no points. It is taken before the
  // oldest point shrinks.
  D3DXVECTOR3 low = m_HeadPosition;
  D3DXVECTOR3 high = m_HeadPosition;
  TailPoint* oldest = nullptr;
  for (TailPoint* p = m_pPoints; p; p = p->next) {
    D3DXVec3Minimize(&low, &low, &p->position);
    D3DXVec3Maximize(&high, &high, &p->position);
    oldest = p;
  }

  if (oldest) {
    bool remove = static_cast<float>(m_PointCount) > m_MaximumPoints;
    if (oldest->remainingLength != 0.0f) {
      if (oldest->shrinkDivisor > 0.0f) {
        oldest->remainingLength -= dt * m_MaximumPoints / oldest->shrinkDivisor;
      } else {
        oldest->remainingLength = 0.0f;
      }
      // The older end slides along the segment toward its fixed newer end.
      oldest->position = oldest->end - oldest->remainingLength * oldest->direction;
      // While a point is pending, a fully shrunk segment stays.
      if (oldest->remainingLength <= 0.0f && !m_Pending) remove = true;
    } else if (oldest->next) {
      // A closed segment of no length would never shrink away and would hold
      // off the maximum-points rule: it goes at once.
      remove = true;
    }
    if (remove) RemoveOldest();
  }

  UpdateBounds();
  const D3DXVECTOR3 centre = low + (high - low) * 0.5f;
  const D3DXVECTOR3 half = (high - low) * 0.5f;
  // The box is given as centre and half extents, with w = 1.
  m_Volumes[0] = CHTransform(D3DXVECTOR4(centre, 1.0f), D3DXVECTOR4(half, 1.0f));
  m_Bounds = m_Volumes[0];

  // Fewer than two stored points draw nothing.
  if (m_PointCount < 2) {
    m_VertexCount = 0;
    m_IndexCount = 0;
  } else {
    BuildRibbon();
  }

  // The animation runs after the ribbon, so it sees this frame's geometry.
  if (m_pTextureAnimation) {
    m_pTextureAnimation->Update(dt);
    const size_t count = std::min<size_t>(
        {static_cast<size_t>(m_VertexCount), m_BaseVertices.size(), m_AnimatedVertices.size()});
    m_pTextureAnimation->ApplyVertex48(m_BaseVertices.data(), m_AnimatedVertices.data(), static_cast<int>(count));
  }
  for (CHSceneObject* child : m_Children) child->Update(dt);
}

void CHTail::BuildRibbon() {
  const D3DXVECTOR3 eye = CameraPosition();
  const float w = m_HalfWidth;
  // The cap keeps the highest index, 2 × 32767 − 1, inside 16 bits.
  const int32_t n = std::min(m_PointCount, kMaxDrawnPoints);
  // V uses the full count. For example, with four points the rows get v = 1, 0.75, 0.5 and 0.25.
  const float total = static_cast<float>(m_PointCount);

  // The side direction of a pair; where it has no length (the head on the
  // newest point, or a segment pointing at the camera) the previous pair's
  // side is kept.
  D3DXVECTOR3 side(0.0f, 0.0f, 0.0f);
  // The side is perpendicular to both the line of sight and the segment, so the band lies flat
  // toward the eye.
  auto sideAt = [&](const D3DXVECTOR3& at, const D3DXVECTOR3& toward) {
    D3DXVECTOR3 view = at - eye;
    D3DXVECTOR3 along = toward - at;
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &view, &along);
    if (D3DXVec3LengthSq(&cross) > 0.0f) D3DXVec3Normalize(&side, &cross);
  };
  auto put = [&](int32_t index, const D3DXVECTOR3& p, float u, float v) {
    Vertex48& vertex = m_AnimatedVertices[static_cast<size_t>(index)];
    vertex.x = p.x;
    vertex.y = p.y;
    vertex.z = p.z;
    vertex.u = u;
    vertex.v = v;
  };

  const TailPoint* newest = m_pPoints;
  // The head pair looks toward the older point, while later pairs look toward the newer one. The
  // sides therefore flip sign between them, so the head uses +side for u = 0 and later pairs use
  // −side.
  sideAt(m_HeadPosition, newest->position);
  put(0, m_HeadPosition + w * side, 0.0f, 1.0f);
  put(1, m_HeadPosition - w * side, 1.0f, 1.0f);

  D3DXVECTOR3 previous = m_HeadPosition;
  const TailPoint* point = newest->next;
  for (int32_t i = 1; i < n && point; ++i, point = point->next) {
    sideAt(point->position, previous);
    const float v = 1.0f - static_cast<float>(i) / total;
    put(2 * i, point->position - w * side, 0.0f, v);
    put(2 * i + 1, point->position + w * side, 1.0f, v);
    // These two triangles join pair i−1 to pair i.
    uint16_t* index = &m_Indices[static_cast<size_t>(6 * (i - 1))];
    index[0] = static_cast<uint16_t>(2 * i + 1);
    index[1] = static_cast<uint16_t>(2 * i - 2);
    index[2] = static_cast<uint16_t>(2 * i - 1);
    index[3] = static_cast<uint16_t>(2 * i + 1);
    index[4] = static_cast<uint16_t>(2 * i);
    index[5] = static_cast<uint16_t>(2 * i - 2);
    previous = point->position;
  }
  m_VertexCount = static_cast<uint32_t>(2 * n);
  m_IndexCount = static_cast<uint32_t>(6 * (n - 1));

  // The texture animation reads this frame's ribbon coordinates as its source.
  std::copy(m_AnimatedVertices.begin(), m_AnimatedVertices.end(), m_BaseVertices.begin());
  D3DXMatrixIdentity(&m_WorldMatrix);
}

void CHTail::Prefill(float time, float speed, const D3DXVECTOR3* position, const D3DXVECTOR3* direction) {
  Reset();
  if (!position || !direction) return;
  // The trail is started back along the path, where the emitter was `time` seconds earlier.
  D3DXVECTOR3 start = *position - time * speed * *direction;
  // An interval of 0 (or a time that is no number) would never end.
  if (!(m_EmitInterval > 0.0f)) return;
  const double ratio = static_cast<double>(time / m_EmitInterval);
  if (!(ratio >= 1.0)) return;
  // The step count is the whole number of intervals, capped. For example, time 0.5 with interval
  // 0.25 gives 2 steps.
  const int64_t steps = static_cast<int64_t>(std::min(ratio, kMaxPrefillSteps));
  const D3DXVECTOR3 step = m_EmitInterval * speed * *direction;
  for (int64_t i = 0; i < steps; ++i) {
    m_HeadPosition = start;
    m_PendingPoint = start;
    m_Pending = 1;
    // After Reset the timer starts at 0, so each full-interval update stores that step's pending
    // point while tails are on. For example, with speed 4 along +x, the points land at position −
    // 2x and then position − x.
    Update(m_EmitInterval);
    start += step;
  }
}
