// The texture cache on the null device: exact-name caching, the load and
// failure log lines, retry after a failure, the format and detail flags, and
// the release of the whole cache with checked slot handles.
#include <gtest/gtest.h>

#include "Halvo/render/HTextureManager.h"
#include "support/NullGraphicsFixture.h"

namespace {

using nullgfx::CountCalls;
using nullgfx::MakeTga;

class TextureManagerTest : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    m_Device = MakeDevice();
    m_Cache = std::make_unique<CHTextureManager>(m_Device);
    m_TexturesBefore = HNullLiveObjects().textures;
  }
  void TearDown() override {
    m_Cache.reset();
    m_Device->Release();
    EXPECT_EQ(HNullLiveObjects().total(), m_LiveBefore) << "a texture or device was left alive";
    Fixture::TearDown();
  }
  void AddTexture(const std::string& name, int size = 4) {
    testutil::WriteFile("Halvo/Textures/" + name, MakeTga(size, size));
  }
  int Loads() const { return CountCalls(m_Device->m_Calls, "CreateTexture"); }
  int LogCount(const std::string& line) const {
    return static_cast<int>(std::count(m_Log.Lines().begin(), m_Log.Lines().end(), line));
  }

  CHNullDevice* m_Device = nullptr;
  std::unique_ptr<CHTextureManager> m_Cache;
  int m_TexturesBefore = 0;
};

TEST_F(TextureManagerTest, LoadsOnceAndCachesByExactName) {
  AddTexture("ship.tga");
  IDirect3DTexture9* first = m_Cache->GetTexture("ship.tga", false, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(m_Cache->GetTexture("ship.tga", true, true), first);
  EXPECT_EQ(Loads(), 1);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(first->GetLevelDesc(0, &desc), S_OK);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_GT(first->GetLevelCount(), 1u) << "a full mip chain is made";

  // Another letter case is another entry, found on disk all the same.
  IDirect3DTexture9* other = m_Cache->GetTexture("Ship.tga", false, false);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(m_Cache->Count(), 2u);
  EXPECT_EQ(Loads(), 2);
}

TEST_F(TextureManagerTest, FailedLoadsAreLoggedNotCachedAndRetried) {
  testutil::WriteFile("Halvo/Textures/bad.tga", "this is not an image");
  struct Case {
    const char* name;
    const char* line;
  } cases[] = {
      {"missing.tga", "texture Halvo\\Textures\\missing.tga not found\n"},
      {"bad.tga", "can't load \"Halvo\\Textures\\bad.tga\" texture\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m_Cache->GetTexture(c.name, false, false), nullptr);
    EXPECT_EQ(m_Cache->GetTexture(c.name, false, false), nullptr);
    EXPECT_EQ(LogCount(c.line), 2) << "every request tries again and logs again";
  }
  EXPECT_EQ(m_Cache->Count(), 0u);

  // Once the file appears, the next request loads it.
  AddTexture("missing.tga");
  EXPECT_NE(m_Cache->GetTexture("missing.tga", false, false), nullptr);
}

TEST_F(TextureManagerTest, FirstRequestDecidesFormatAndDetail) {
  AddTexture("a.tga", 8);
  AddTexture("b.tga", 8);
  AddTexture("c.tga", 8);
  g_Settings.DXT5 = true;
  g_Settings.LowTex = true;

  D3DSURFACE_DESC desc;
  // Compressed when the format is free; a later request asking to keep the
  // format gets the same compressed texture.
  IDirect3DTexture9* a = m_Cache->GetTexture("a.tga", false, false);
  ASSERT_NE(a, nullptr);
  a->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_DXT5);
  EXPECT_EQ(a->GetLOD(), 1u) << "low detail skips the most detailed level";
  EXPECT_EQ(m_Cache->GetTexture("a.tga", true, true), a);

  // An interface texture keeps its own format and full detail.
  IDirect3DTexture9* b = m_Cache->GetTexture("b.tga", true, true);
  ASSERT_NE(b, nullptr);
  b->GetLevelDesc(0, &desc);
  EXPECT_NE(desc.Format, D3DFMT_DXT5);
  EXPECT_EQ(b->GetLOD(), 0u);

  // Without the settings nothing changes.
  g_Settings.DXT5 = false;
  g_Settings.LowTex = false;
  IDirect3DTexture9* c = m_Cache->GetTexture("c.tga", false, false);
  ASSERT_NE(c, nullptr);
  c->GetLevelDesc(0, &desc);
  EXPECT_NE(desc.Format, D3DFMT_DXT5);
  EXPECT_EQ(c->GetLOD(), 0u);
}

TEST_F(TextureManagerTest, ReleaseAllLogsFreesAndReloadsOnDemand) {
  m_Cache->ReleaseAll();
  EXPECT_TRUE(m_Log.Lines().empty()) << "an empty cache releases silently";

  for (const char* name : {"a.tga", "b.tga", "c.tga"}) {
    AddTexture(name);
    ASSERT_NE(m_Cache->GetTexture(name, false, false), nullptr);
  }
  EXPECT_EQ(HNullLiveObjects().textures, m_TexturesBefore + 3);
  m_Cache->ReleaseAll();
  ASSERT_EQ(m_Log.Lines().size(), 2u);
  EXPECT_EQ(m_Log.Lines()[0], "3 textures found in memory\n");
  EXPECT_EQ(m_Log.Lines()[1], "textures unloaded from memory successfully\n");
  EXPECT_EQ(HNullLiveObjects().textures, m_TexturesBefore) << "the cache held the only references";
  EXPECT_EQ(m_Cache->Count(), 0u);

  EXPECT_NE(m_Cache->GetTexture("a.tga", false, false), nullptr);
  EXPECT_EQ(Loads(), 4) << "a released name is read again";
}

TEST_F(TextureManagerTest, SlotHandlesAreCheckedAcrossRelease) {
  EXPECT_EQ(m_Cache->GetSlotTexture(nullptr, false, false), nullptr);

  // A missing file leaves the slot empty, and the next use tries again.
  CHTextureSlot slot;
  slot.name = "hull.tga";
  EXPECT_EQ(m_Cache->GetSlotTexture(&slot, false, false), nullptr);
  EXPECT_FALSE(slot.texture.IsSet());
  EXPECT_EQ(m_Cache->GetSlotTexture(&slot, false, false), nullptr);
  EXPECT_EQ(LogCount("texture Halvo\\Textures\\hull.tga not found\n"), 2);

  AddTexture("hull.tga");
  IDirect3DTexture9* bound = m_Cache->GetSlotTexture(&slot, false, false);
  ASSERT_NE(bound, nullptr);
  EXPECT_TRUE(slot.texture.IsSet());
  EXPECT_EQ(m_Cache->GetSlotTexture(&slot, false, false), bound);
  EXPECT_EQ(Loads(), 1) << "a bound slot does not go through the cache again";

  // After the cache is emptied the old handle resolves to nothing; the slot
  // binds the reloaded texture instead of the freed one.
  m_Cache->ReleaseAll();
  EXPECT_EQ(m_Cache->Resolve(slot.texture), nullptr);
  IDirect3DTexture9* again = m_Cache->GetSlotTexture(&slot, false, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again, m_Cache->GetTexture("hull.tga", false, false));
  D3DSURFACE_DESC desc;
  EXPECT_EQ(again->GetLevelDesc(0, &desc), S_OK);
  EXPECT_EQ(Loads(), 2);

  // A handle never resolves in another cache.
  CHTextureManager other(m_Device);
  EXPECT_EQ(other.Resolve(slot.texture), nullptr);
}

TEST_F(TextureManagerTest, DestructorReleasesLikeReleaseAll) {
  AddTexture("a.tga");
  ASSERT_NE(m_Cache->GetTexture("a.tga", false, false), nullptr);
  m_Cache.reset();
  EXPECT_TRUE(m_Log.Contains("1 textures found in memory\n"));
  EXPECT_TRUE(m_Log.Contains("textures unloaded from memory successfully\n"));
  EXPECT_EQ(HNullLiveObjects().textures, m_TexturesBefore);
}

}  // namespace
