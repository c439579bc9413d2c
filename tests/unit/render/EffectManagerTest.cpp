// The effect cache on the null device: one compile per name, the texture
// parameter list, the shared pool across a device reset, failures and the
// release at exit.
#include <gtest/gtest.h>

#include "Halvo/render/HEffectManager.h"
#include "support/NullGraphicsFixture.h"

namespace {

using nullgfx::CountCalls;

// A minimal effect for the null device: one texture parameter tex0 and one technique with a single
// pass.
const char* kPlain = "texture tex0\ntechnique main\n pass p0\n  texture[0] = tex0\n end\nend\n";

std::string WithParameters(const std::string& declarations) {
  // Appends two techniques after the given declarations: "first" with one pass and "second" with
  // two.
  return declarations + "technique first\n pass p0\n end\nend\ntechnique second\n pass p0\n end\n pass p1\n end\nend\n";
}

class EffectManagerTest : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    m_Device = MakeDevice();
    m_Cache = std::make_unique<CHEffectManager>(m_Device);
  }
  void TearDown() override {
    // The cache is destroyed before the device is released so its effects go first. The count of
    // live null objects must then be back to m_LiveBefore.
    m_Cache.reset();
    m_Device->Release();
    EXPECT_EQ(HNullLiveObjects().total(), m_LiveBefore) << "an effect or device was left alive";
    Fixture::TearDown();
  }
  void AddEffect(const std::string& name, const std::string& text) {
    testutil::WriteFile("Halvo/Effects/" + name, text);
  }
  // Counts compilations as CreateEffect entries in the device's call log.
  int Compiles() const { return CountCalls(m_Device->m_Calls, "CreateEffect"); }

  CHNullDevice* m_Device = nullptr;
  std::unique_ptr<CHEffectManager> m_Cache;
};

// In gap.fx the handles come out as tex0, tex1 in index order, whatever the declaration order, and
// stop where tex2 is missing, so tex3 is skipped. In empty.fx there is no tex0, so the list is
// empty even though tex1 is declared.
TEST_F(EffectManagerTest, TextureHandlesStopAtTheFirstGap) {
  struct Case {
    const char* name;
    const char* declarations;
    std::vector<std::string> handles;
  } cases[] = {
      {"gap.fx", "texture tex1\ntexture tex0\nfloat k = 1\ntexture tex3\n", {"tex0", "tex1"}},
      {"empty.fx", "texture tex1\ntexture diffuse\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddEffect(c.name, WithParameters(c.declarations));
    CHEffectRecord* record = m_Cache->GetEffect(c.name, false);
    ASSERT_NE(record, nullptr);
    std::vector<std::string> names(record->textureHandles.begin(), record->textureHandles.end());
    EXPECT_EQ(names, c.handles);
    // The first technique is selected.
    EXPECT_STREQ(record->effect->GetCurrentTechnique(), "first");
  }
}

TEST_F(EffectManagerTest, CompilesOncePerExactName) {
  AddEffect("simple.fx", kPlain);
  CHEffectRecord* record = m_Cache->GetEffect("simple.fx", false);
  ASSERT_NE(record, nullptr);
  // The shared flag alternates between true and false, yet the same record comes back and nothing
  // is compiled again.
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(m_Cache->GetEffect("simple.fx", frame % 2 == 0), record);
  EXPECT_EQ(Compiles(), 1);
  // Another letter case is another record of the same file.
  EXPECT_NE(m_Cache->GetEffect("Simple.fx", false), record);
  // Lookups are case-sensitive, so the cache now holds two records.
  EXPECT_EQ(m_Cache->Count(), 2u);
}

TEST_F(EffectManagerTest, SharedFlagOfTheFirstRequestDecides) {
  const std::string pooled = WithParameters("shared float glow = 1\n");
  AddEffect("a.fx", pooled);
  AddEffect("b.fx", pooled);
  AddEffect("c.fx", pooled);
  // a.fx compiled unshared; a later shared request returns it unchanged.
  CHEffectRecord* a = m_Cache->GetEffect("a.fx", false);
  ASSERT_EQ(m_Cache->GetEffect("a.fx", true), a);
  CHEffectRecord* b = m_Cache->GetEffect("b.fx", true);
  CHEffectRecord* c = m_Cache->GetEffect("c.fx", true);
  ASSERT_TRUE(a && b && c);

  // b and c, both compiled shared, read one pool value; a keeps its own default of 1.
  b->effect->SetFloat("glow", 7.0f);
  float value = 0;
  c->effect->GetFloat("glow", &value);
  EXPECT_EQ(value, 7.0f) << "effects compiled shared see one value";
  a->effect->GetFloat("glow", &value);
  EXPECT_EQ(value, 1.0f) << "the unshared effect keeps its own";
}

TEST_F(EffectManagerTest, DeviceLossStepsRunOnEveryEffectAndRenewThePool) {
  const std::string pooled = WithParameters("shared float glow = 1\n");
  AddEffect("a.fx", pooled);
  AddEffect("b.fx", pooled);
  CHEffectRecord* a = m_Cache->GetEffect("a.fx", true);
  ASSERT_NE(a, nullptr);
  ID3DXEffectPool* before = m_Cache->Pool();

  // Clearing the call log leaves only the calls made by the two steps below.
  m_Device->m_Calls.clear();
  m_Cache->OnLostDevice();
  EXPECT_EQ(m_Cache->Pool(), nullptr);
  m_Cache->OnResetDevice();
  ASSERT_NE(m_Cache->Pool(), nullptr);
  // There is one cached effect, so exactly one call of each step is made, in this order, with no
  // other device calls between them.
  EXPECT_EQ(m_Device->m_Calls, (std::vector<std::string>{"Effect.OnLostDevice", "Effect.OnResetDevice"}));
  (void)before;

  // The old effect still works, and a new shared effect lives in the new pool.
  CHEffectRecord* b = m_Cache->GetEffect("b.fx", true);
  ASSERT_NE(b, nullptr);
  // A write through the old effect does not reach b, which shows that b lives in the pool made on
  // reset.
  a->effect->SetFloat("glow", 3.0f);
  float value = 0;
  b->effect->GetFloat("glow", &value);
  EXPECT_EQ(value, 1.0f) << "effects compiled after the reset share a new pool";
  UINT passes = 0;
  // Begin uses the selected technique "first", which has one pass.
  EXPECT_EQ(a->effect->Begin(&passes, 0), S_OK);
  EXPECT_EQ(passes, 1u);
  EXPECT_EQ(a->effect->End(), S_OK);
}

TEST_F(EffectManagerTest, FailuresAreLoggedAndNotCached) {
  AddEffect("broken.fx", "technique\n");
  struct Case {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"missing.fx", {"can't open \"Halvo\\Effects\\missing.fx\" effect\n"}},
      {"broken.fx", {"can't create \"Halvo\\Effects\\broken.fx\" effect\n", "DXError if HEffectManager"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each name is requested twice, and the second attempt must log again, which shows that
    // failures are not cached.
    for (int attempt = 0; attempt < 2; ++attempt) {
      size_t before = m_Log.Lines().size();
      EXPECT_EQ(m_Cache->GetEffect(c.name, false), nullptr);
      ASSERT_GE(m_Log.Lines().size(), before + c.lines.size());
      for (size_t i = 0; i < c.lines.size(); ++i)
        EXPECT_EQ(m_Log.Lines()[before + i].rfind(c.lines[i], 0), 0u) << m_Log.Lines()[before + i];
    }
  }
  // A device that refuses the code is reported the same way.
  AddEffect("refused.fx", kPlain);
  // The fixture's failure table makes CreateEffect return E_FAIL, even though the text is valid.
  m_Config->failures["CreateEffect"] = E_FAIL;
  EXPECT_EQ(m_Cache->GetEffect("refused.fx", false), nullptr);
  EXPECT_TRUE(m_Log.Contains("can't create \"Halvo\\Effects\\refused.fx\" effect\n"));
  // None of the three failed names left a record.
  EXPECT_EQ(m_Cache->Count(), 0u);
}

TEST_F(EffectManagerTest, DestructorReleasesEveryEffect) {
  // Destroying a cache that compiled nothing must log nothing.
  m_Cache.reset();
  EXPECT_TRUE(m_Log.Lines().empty()) << "nothing compiled, nothing logged";

  m_Cache = std::make_unique<CHEffectManager>(m_Device);
  // The count is taken relative to the effects already alive, so only the three compiled here are
  // checked.
  const int effectsBefore = HNullLiveObjects().effects;
  for (const char* name : {"a.fx", "b.fx", "c.fx"}) {
    AddEffect(name, kPlain);
    ASSERT_NE(m_Cache->GetEffect(name, false), nullptr);
  }
  EXPECT_EQ(HNullLiveObjects().effects, effectsBefore + 3);
  m_Cache.reset();
  // With effects cached, the destructor logs their count and then the unload line, and releases
  // all three.
  ASSERT_EQ(m_Log.Lines().size(), 2u);
  EXPECT_EQ(m_Log.Lines()[0], "3 effects found in memory\n");
  EXPECT_EQ(m_Log.Lines()[1], "effects unloaded from memory successfully\n");
  EXPECT_EQ(HNullLiveObjects().effects, effectsBefore);
}

}  // namespace
