/*
 * Tests a trail of points left behind a moving emitter: how prefill spaces and shrinks points, the
 * cap on stored points, retracting once positions stop changing, and staying empty with a zero
 * interval or with trails switched off in the settings. Each test builds a CHTail, calls Reset,
 * then feeds it through Prefill or through SetPosition followed by Update. SetUp and TearDown both
 * switch g_Settings.Tails on, so a test that turns it off cannot leak that into the next test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Halvo/core/HSettings.h"
#include "Halvo/scene/HTail.h"

namespace {

class TailTest : public ::testing::Test {
 protected:
  void SetUp() override { g_Settings.Tails = true; }
  void TearDown() override { g_Settings.Tails = true; }

  static std::vector<D3DXVECTOR3> Points(const CHTail& tail) {
    std::vector<D3DXVECTOR3> points;
    // Walks from the newest point along the next links, so the vector runs from newest to oldest.
    for (const TailPoint* p = tail.GetNewestPoint(); p; p = p->next) points.push_back(p->position);
    return points;
  }
};

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(TailTest, PrefillStoresAndShrinksAsAfterAFlight) {
  CHTail tail(100.0f, 0.25f, 0.5f, 100);
  tail.Reset();
  const D3DXVECTOR3 p(10.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 d(1.0f, 0.0f, 0.0f);
  tail.Prefill(1.0f, 30.0f, &p, &d);
  const std::vector<D3DXVECTOR3> points = Points(tail);
  ASSERT_EQ(points.size(), 3u);
  // The gaps along -d are 7.5, 7.5 and then 3.75, so each point sits closer to the one before it
  // than the last gap did.
  ExpectNear(points[0], p - 7.5f * d);
  ExpectNear(points[1], p - 15.0f * d);
  ExpectNear(points[2], p - 18.75f * d);
  ExpectNear(tail.GetHeadPosition(), p - 7.5f * d);
  // Three points: pairs at the head and at the two older points.
  EXPECT_EQ(tail.GetVertexCount(), 6u);
  EXPECT_EQ(tail.GetIndexCount(), 12u);
}

TEST_F(TailTest, OnePointPerUpdateAndNeverMoreThanTheMaximum) {
  CHTail tail(5.0f, 0.1f, 1.0f, 0);
  tail.Reset();
  for (int i = 0; i < 40; ++i) {
    tail.SetPosition(D3DXVECTOR3(static_cast<float>(i), 0.0f, 0.0f));
    tail.Update(0.35f);
    EXPECT_LE(tail.GetPointCount(), 5);
  }
  // The surplus time stays in the timer: 0.25 gained every update.
  EXPECT_GT(tail.GetEmitTimer(), 5.0f);
  EXPECT_EQ(tail.GetShrinkFactor(), 1.0f);
  // Indices stay within the vertices drawn.
  const uint16_t* indices = tail.GetIndices();
  // Every index must name a vertex that is drawn, or the draw would read past the filled vertices.
  for (uint32_t i = 0; i < tail.GetIndexCount(); ++i) EXPECT_LT(indices[i], tail.GetVertexCount());
}

TEST_F(TailTest, AStillEmitterCannotGrowTheTrail) {
  // Zero-length segments never shrink: they are removed as the oldest.
  CHTail tail(4.0f, 0.1f, 1.0f, 0);
  tail.Reset();
  for (int i = 0; i < 100; ++i) {
    tail.SetPosition(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    tail.Update(0.1f);
    ASSERT_LE(tail.GetPointCount(), 4);
  }
}

TEST_F(TailTest, RetractsToOnePointWhenTheOwnerStopsReporting) {
  // Frames of 1/60 s while the emitter flies at 10 units per second.
  CHTail tail(100.0f, 0.1f, 1.0f, 100);
  tail.Reset();
  for (int i = 0; i < 60; ++i) {
    tail.SetPosition(D3DXVECTOR3(static_cast<float>(i) / 6.0f, 0.0f, 0.0f));
    tail.Update(1.0f / 60.0f);
  }
  ASSERT_GE(tail.GetPointCount(), 2);
  ASSERT_GT(tail.GetIndexCount(), 0u);
  // No SetPosition in these updates, so the emitter stands still while the trail retracts.
  for (int i = 0; i < 200; ++i) tail.Update(0.1f);
  EXPECT_EQ(tail.GetPointCount(), 1);
  EXPECT_EQ(tail.GetIndexCount(), 0u);  // one point draws nothing
}

TEST_F(TailTest, SwitchedOffOrZeroIntervalStaysEmpty) {
  const D3DXVECTOR3 p(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 d(1.0f, 0.0f, 0.0f);
  {
    CHTail zero(10.0f, 0.0f, 1.0f, 0);
    zero.Reset();
    zero.Prefill(1.0f, 30.0f, &p, &d);  // ends at once
    EXPECT_EQ(zero.GetPointCount(), 0);
  }
  // With the setting off, neither Prefill nor Update stores any point.
  g_Settings.Tails = false;
  CHTail tail(10.0f, 0.1f, 1.0f, 0);
  tail.Reset();
  tail.Prefill(1.0f, 30.0f, &p, &d);
  tail.SetPosition(D3DXVECTOR3(5.0f, 0.0f, 0.0f));
  tail.Update(1.0f);
  EXPECT_EQ(tail.GetPointCount(), 0);
  EXPECT_EQ(tail.GetIndexCount(), 0u);
}

}  // namespace
