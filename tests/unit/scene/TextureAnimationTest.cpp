/*
 * Tests the texture animation controllers that CreateTextureAnimation builds from a keyword and
 * its parameter strings: fade, atlas frames ("anim"), moving texture and flicker. Each test calls
 * Update with a frame time, then reads the controller's fields or runs ApplyVertex48 or
 * ApplyVertex28 over test vertices. Make wraps the factory's raw pointer so that a rejected
 * parameter set compares equal to nullptr and every controller is freed. Random starts are pinned
 * with HSetRandomSource, and each test sets the source back to nullptr so the fixed value does not
 * reach later tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/HRandom.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"

namespace {

// Takes ownership of whatever the factory returns. A failed creation becomes an empty unique_ptr,
// so the tests check it with EXPECT_EQ against nullptr.
std::unique_ptr<CHTextureAnimation> Make(const std::string& keyword, std::vector<std::string> params) {
  return std::unique_ptr<CHTextureAnimation>(CreateTextureAnimation(keyword, params));
}

// Sets a non-default diffuse colour and second u coordinate, so a test can tell the fields a
// controller rewrites from those it leaves alone.
Vertex48 UnitVertex(float u, float v) {
  Vertex48 vertex{};
  vertex.u = u;
  vertex.v = v;
  vertex.diffuse = 0x11223344u;
  vertex.u2 = 7.0f;
  return vertex;
}

// Keywords match in any letter case but only as whole words, so "fades" and the empty string give
// null. The controller keeps the keyword and parameter text exactly as passed, and the fade reads
// its rate from the first parameter.
TEST(TextureAnimationTest, FactoryPicksTheKindByKeywordInAnyCaseAndKeepsTheTextAsPassed) {
  const std::vector<std::string> params = {"1", "1", "1"};
  EXPECT_NE(dynamic_cast<CHTextureFade*>(Make("FaDe", params).get()), nullptr);
  EXPECT_NE(dynamic_cast<CHTextureAnim*>(Make("anim", params).get()), nullptr);
  EXPECT_NE(dynamic_cast<CHTextureMove*>(Make("MovingTex", params).get()), nullptr);
  EXPECT_NE(dynamic_cast<CHTextureFlick*>(Make("flick", params).get()), nullptr);
  EXPECT_EQ(Make("fades", params), nullptr);
  EXPECT_EQ(Make("", params), nullptr);

  auto fade = Make("FADE", {"100", "7", "8"});  // extra parameters are ignored but kept
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->GetKeyword(), "FADE");
  EXPECT_EQ(fade->GetParams(), (std::vector<std::string>{"100", "7", "8"}));
  EXPECT_FLOAT_EQ(static_cast<CHTextureFade*>(fade.get())->m_Rate, 100.0f);
}

// Each row is missing a required parameter, gives a zero or negative atlas size or frame rate,
// asks for an oversized grid, or gives a rate outside the float range. Any of these must make the
// factory return null instead of a controller.
TEST(TextureAnimationTest, BadParametersMakeNoController) {
  const struct {
    const char* keyword;
    std::vector<std::string> params;
  } cases[] = {
      {"fade", {}},
      {"anim", {"4", "2"}},
      {"anim", {"0", "2", "10"}},
      {"anim", {"4", "0", "10"}},
      {"anim", {"-4", "2", "10"}},
      {"anim", {"4", "2", "-10"}},
      {"anim", {"4", "2", "1e39"}},
      {"anim", {"100000", "100000", "10"}},
      {"movingtex", {"0.5"}},
      {"flick", {"1", "100"}},
      // Rates beyond the float range.
      {"flick", {"1e39", "0", "255"}},
      {"flick", {"-1e39", "0", "255"}},
      {"fade", {"1e39"}},
      {"fade", {"-1e300"}},
      {"movingtex", {"1e39", "0"}},
      {"movingtex", {"0", "1e39"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Make(c.keyword, c.params), nullptr) << c.keyword << " with " << c.params.size() << " parameters";
  }
  // Text that is no number reads as 0 where 0 is harmless.
  EXPECT_NE(Make("fade", {"abc"}), nullptr);
}

TEST(TextureAnimationTest, AnimStepsThroughTheAtlasRowByRowAndLoops) {
  // Four columns by two rows make eight frames shown at ten a second, so the frame is
  // floor(elapsed × 10) mod 8. After 13 steps, 0.8125 s gives 8 mod 8 = 0, and after 15 steps,
  // 0.9375 s gives 1.
  auto anim = Make("anim", {"4", "2", "10"});
  ASSERT_NE(anim, nullptr);
  auto* a = static_cast<CHTextureAnim*>(anim.get());
  const Vertex48 source[2] = {UnitVertex(0, 0), UnitVertex(1, 1)};
  Vertex48 out[2] = {};
  // Steps of 1/16 s (exact in binary): frame 0 until 0.1 s, frame 4 between
  // 0.4 and 0.5 s, frame 0 again from 0.8 s.
  const struct {
    int steps;
    int frame;
  } expected[] = {{1, 0}, {2, 1}, {7, 4}, {13, 0}, {14, 0}, {15, 1}};
  int done = 0;
  for (const auto& e : expected) {
    for (; done < e.steps; ++done) a->Update(0.0625f);
    EXPECT_EQ(a->m_CurrentFrame, e.frame) << "after " << e.steps << " steps";
  }
  // Frame 4 is column 0 of row 1 in the 4 × 2 grid, so u in 0..1 maps to 0..0.25 and v maps to
  // 0.5..1.0.
  a->m_CurrentFrame = 4;
  a->ApplyVertex48(source, out, 2);
  EXPECT_FLOAT_EQ(out[0].u, 0.0f);
  EXPECT_FLOAT_EQ(out[0].v, 0.5f);
  EXPECT_FLOAT_EQ(out[1].u, 0.25f);
  EXPECT_FLOAT_EQ(out[1].v, 1.0f);
  EXPECT_EQ(out[0].u2, 0.0f) << "the second coordinate set is never written";

  // One cell maps the coordinates unchanged; a huge elapsed time stays in the table.
  auto single = Make("anim", {"1", "1", "1000000"});
  auto* s = static_cast<CHTextureAnim*>(single.get());
  s->m_Elapsed = 1e30f;
  s->Update(1.0f);
  EXPECT_EQ(s->m_CurrentFrame, 0);
  s->ApplyVertex48(source, out, 2);
  EXPECT_FLOAT_EQ(out[1].u, 1.0f);
  EXPECT_FLOAT_EQ(out[1].v, 1.0f);
}

TEST(TextureAnimationTest, AnimRandomStartOffsetsTheSequence) {
  // The fixed source returns 13, and a fourth parameter of exactly 1 starts on frame 13 mod 8 = 5.
  // After 0.15 s at ten frames a second, it is on frame 6.
  HSetRandomSource([] { return 13; });
  auto anim = Make("anim", {"4", "2", "10", "1"});
  HSetRandomSource(nullptr);
  auto* a = static_cast<CHTextureAnim*>(anim.get());
  EXPECT_EQ(a->m_CurrentFrame, 13 % 8);
  a->Update(0.15f);
  EXPECT_EQ(a->m_CurrentFrame, (13 + 1) % 8);
  auto plain = Make("anim", {"4", "2", "10", "2"});  // only exactly 1 switches it on
  EXPECT_EQ(static_cast<CHTextureAnim*>(plain.get())->m_RandomStart, 0);
}

TEST(TextureAnimationTest, AnimPlayedOnceFinishesOnItsLastFrameAndRestarts) {
  auto anim = Make("anim", {"4", "1", "10"});
  auto* a = static_cast<CHTextureAnim*>(anim.get());
  a->m_PlayOnce = 1;
  // At 0.25 s the index is 2 of frames 0..3, so the sequence is not finished yet.
  a->Update(0.25f);
  EXPECT_EQ(a->m_Finished, 0);
  a->Update(0.0625f);  // 0.3125 s: past the start of the last of four frames
  EXPECT_EQ(a->m_Finished, 1);
  EXPECT_EQ(a->m_CurrentFrame, 3);
  a->Update(1.0f);
  EXPECT_EQ(a->m_CurrentFrame, 3) << "a finished sequence holds its last frame";
  a->Restart();
  EXPECT_EQ(a->m_Finished, 0);
  EXPECT_EQ(a->m_CurrentFrame, 0);
  EXPECT_EQ(a->m_Elapsed, 0.0f);

  // With the random-start flag every restart draws its frame anew.
  auto random = Make("anim", {"4", "2", "10", "1"});
  auto* r = static_cast<CHTextureAnim*>(random.get());
  // Sources returning 13 and 6 give frames 5 and 6, because the draw is taken modulo the eight
  // frames.
  HSetRandomSource([] { return 13; });
  r->Restart();
  EXPECT_EQ(r->m_CurrentFrame, 13 % 8);
  HSetRandomSource([] { return 6; });
  r->Restart();
  EXPECT_EQ(r->m_CurrentFrame, 6);
  HSetRandomSource(nullptr);
  // A controller without frames restarts on frame 0 instead of dividing by zero.
  r->m_FrameCount = 0;
  r->Restart();
  EXPECT_EQ(r->m_CurrentFrame, 0);
}

TEST(TextureAnimationTest, FadeCapsTheFrameTimeAndClamps) {
  // The value starts at 255 and drops by rate × frame time, with each frame capped at 0.05 s. An
  // update of 0.1 s lowers it by 100 × 0.05 = 5 to 250, which appears as the alpha byte 0xFA over
  // white.
  auto fade = Make("fade", {"100"});
  auto* f = static_cast<CHTextureFade*>(fade.get());
  f->Update(0.1f);
  EXPECT_FLOAT_EQ(f->m_Value, 250.0f);
  Vertex48 out[1] = {UnitVertex(0.3f, 0.4f)};
  f->ApplyVertex48(out, out, 1);
  EXPECT_EQ(out[0].diffuse, 0xFAFFFFFFu);
  EXPECT_FLOAT_EQ(out[0].u, 0.3f);
  // A hundred capped steps remove 500 in total, but the value stops at 0 instead of going
  // negative.
  for (int i = 0; i < 100; ++i) f->Update(0.05f);
  EXPECT_FLOAT_EQ(f->m_Value, 0.0f);

  // A negative rate raises the value, which is held at 255.
  auto negative = Make("fade", {"-50"});
  negative->Update(0.05f);
  EXPECT_FLOAT_EQ(static_cast<CHTextureFade*>(negative.get())->m_Value, 255.0f);
}

TEST(TextureAnimationTest, MovingTextureWrapsAndItsFadeStopsAtTheEnds) {
  // The u speed is 0.5 per second. Four half-second steps reach exactly 1.0, which is kept, and
  // the fifth gives 1.25, which wraps to 0.25.
  auto move = Make("movingtex", {"0.5", "0"});
  auto* m = static_cast<CHTextureMove*>(move.get());
  for (int i = 0; i < 4; ++i) m->Update(0.5f);
  EXPECT_FLOAT_EQ(m->m_OffsetU, 1.0f) << "exactly 1 stays 1";
  m->Update(0.5f);
  EXPECT_FLOAT_EQ(m->m_OffsetU, 0.25f);

  // A rate of -125 per second takes alpha from 255 to 0 in 255 / 125 = 2.04 s, which is when the
  // loop below should stop.
  m->StartFade(true, -125.0f);
  Vertex28 window[1] = {};
  window[0].diffuse = 0x12345678u;
  Vertex48 mesh[1] = {UnitVertex(0, 0)};
  float t = 0.0f;
  while (m->m_Fading && t < 10.0f) {
    m->Update(0.01f);
    t += 0.01f;
  }
  EXPECT_NEAR(t, 2.04f, 0.02f);
  EXPECT_FLOAT_EQ(m->m_Alpha, 0.0f);
  m->ApplyVertex48(mesh, mesh, 1);
  EXPECT_EQ(mesh[0].diffuse, 0x00FFFFFFu);
  m->ApplyVertex28(window, window, 1);
  EXPECT_EQ(window[0].diffuse, 0x12345678u) << "windows keep their colour once the fade ended";

  // Huge speeds wrap in one step instead of looping.
  auto fast = Make("movingtex", {"1e30", "-1e30"});
  fast->Update(1.0f);
  auto* fm = static_cast<CHTextureMove*>(fast.get());
  EXPECT_GE(fm->m_OffsetU, 0.0f);
  EXPECT_LE(fm->m_OffsetU, 1.0f);
  EXPECT_GE(fm->m_OffsetV, 0.0f);
  EXPECT_LE(fm->m_OffsetV, 1.0f);
}

TEST(TextureAnimationTest, FlickStaysBetweenItsLevelsWithAZeroAlphaByte) {
  // Levels 100 and 200 give a centre of 150 and an amplitude of 50. The level byte of every update
  // is repeated into red, green and blue, and the alpha byte stays 0.
  auto flick = Make("flick", {"3", "100", "200"});
  auto* f = static_cast<CHTextureFlick*>(flick.get());
  EXPECT_EQ(f->m_Centre, 150);
  EXPECT_FLOAT_EQ(f->m_Amplitude, 50.0f);
  Vertex48 v[1] = {UnitVertex(0, 0)};
  f->ApplyVertex48(v, v, 1);
  EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu) << "opaque white before the first update";
  for (int i = 0; i < 200; ++i) {
    f->Update(0.037f);
    f->ApplyVertex48(v, v, 1);
    const uint32_t level = v[0].diffuse & 0xFFu;
    EXPECT_GE(level, 100u);
    EXPECT_LE(level, 200u);
    EXPECT_EQ(v[0].diffuse, level * 0x010101u);
  }
}

}  // namespace

namespace {

// The largest finite rates, zero and long frames, and a game-driven fade that
// is not a number: every colour comes out as a defined byte.
TEST(TextureAnimationTest, ExtremeFiniteRatesGiveDefinedColours) {
  // Rates near the largest finite float, frames of 0, 1 and 1e30 s, and a fade rate that is not a
  // number all run through every controller in turn, each writing into the same vertex.
  auto flick = Make("flick", {"3e38", "0", "255"});
  auto fade = Make("fade", {"3e38"});
  auto move = Make("movingtex", {"0", "0"});
  ASSERT_TRUE(flick && fade && move);
  static_cast<CHTextureMove*>(move.get())->StartFade(true, std::nanf(""));
  Vertex48 v[1] = {UnitVertex(0, 0)};
  for (float dt : {0.0f, 1.0f, 1e30f}) {
    for (CHTextureAnimation* a : {flick.get(), fade.get(), move.get()}) {
      a->Update(dt);
      a->ApplyVertex48(v, v, 1);
    }
  }
  EXPECT_EQ(v[0].diffuse >> 24, 0u);  // an alpha that is not a number reads as 0
}

}  // namespace
