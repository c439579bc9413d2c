/*
 * Exercises CHLoader's text definition reader on files written into a temporary directory.
 * LoadDefinition turns an "object =" line and bracketed sections into a CHGameObject holding
 * particle systems or sprite parts. LoadMaterial applies a section map to a CHSceneObject and,
 * through matching blocks, to its children. DefinitionLoaderTest writes a file, loads it and holds
 * the result in a unique_ptr, so each reload frees the previous object. Log text is checked
 * through LogCapture. The effect tests swap their own CHEffectManager into the global g_Graphics
 * and put the previous one back afterward.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/render/HEffectManager.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HSprite.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "support/NullGraphicsFixture.h"
#include "support/TestUtil.h"

namespace {

using testutil::LogCapture;
using testutil::TempDir;
using testutil::WriteFile;

class DefinitionLoaderTest : public ::testing::Test {
 protected:
  // Loads "Halvo/Objects/<name>" written with text; the result and the object.
  HRESULT Load(const std::string& name, const std::string& text) {
    // The loader is given only the bare name and looks under Halvo/Objects, so this prefix must
    // match the directory it searches.
    WriteFile("Halvo/Objects/" + name, text);
    CHGameObject* raw = nullptr;
    // A new CHLoader is built for every call, so nothing held in a loader instance carries over
    // between loads.
    const HRESULT hr = CHLoader().LoadDefinition(name, &raw, true);
    // Replacing the pointer frees the object from the previous Load, so several loads in one test
    // don't leak. On failure raw stays null and m_Object becomes empty.
    m_Object.reset(raw);
    return hr;
  }
  std::vector<std::string> PartNames() const {
    std::vector<std::string> names;
    // The expected vectors, such as "smoke" before "fire" or "sprite0" before "autosprite1", show
    // that GetParts yields parts in the order their sections first appeared, not sorted by name.
    for (const auto& part : m_Object->GetParts()) names.push_back(part.first);
    return names;
  }
  CHParticleSystem* System(const std::string& name) const {
    // dynamic_cast gives null when the part is absent or is not a particle system, so callers
    // assert on the result before using it.
    return dynamic_cast<CHParticleSystem*>(m_Object->GetPart(name));
  }

  // Declared before m_Object, so members are destroyed in reverse order and the loaded object is
  // freed before the temporary directory goes away.
  TempDir m_Dir;
  std::unique_ptr<CHGameObject> m_Object;
};

TEST_F(DefinitionLoaderTest, ParticleSectionsTakeTheirOwnKeysOverFreshDefaults) {
  ASSERT_EQ(Load("fx.adf",
                 "OBJECT = particles\n"
                 "[smoke]\n"
                 "position = 1,2\n"
                 "scale = 3.5\n"
                 "persecond = 0x10\n"
                 "frames = 4\n"
                 "frames = 2\n"
                 "mindist = 0.5\n"
                 "[Fire]\n"
                 "emitdir = 0, 0, 5\n"
                 "sparks = 1\n"
                 "[smoke]\n"
                 "types = 3\n"),
            S_OK);
  // The key "OBJECT" is matched regardless of case, and its value becomes the object's name as
  // written.
  EXPECT_EQ(m_Object->m_ObjectName, "particles");
  // Section names are lower-cased: "[Fire]" is stored as "fire". The second "[smoke]" adds no
  // third part.
  EXPECT_EQ(PartNames(), (std::vector<std::string>{"smoke", "fire"}));
  CHParticleSystem* smoke = System("smoke");
  CHParticleSystem* fire = System("fire");
  ASSERT_TRUE(smoke && fire);
  // Only two components are given, so z stays 0.
  EXPECT_EQ(smoke->m_Position, D3DXVECTOR3(1.0f, 2.0f, 0.0f));
  EXPECT_FLOAT_EQ(smoke->m_InitialSize, 3.5f);
  EXPECT_EQ(smoke->m_EmissionRate, 0);  // hexadecimal reads as the decimal 0
  EXPECT_EQ(smoke->m_Frames, 2);        // the later line wins
  EXPECT_EQ(smoke->m_Types, 3);         // a section named twice merges
  EXPECT_FLOAT_EQ(smoke->m_MinDistance, 0.5f);
  // smoke never sets sparks, so it keeps the default 0 while fire sets it to 1.
  EXPECT_EQ(smoke->m_Sparks, 0);
  // None of smoke's keys leak into fire.
  EXPECT_EQ(fire->m_Position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  // These are the defaults every new section starts from: scale 1, emission rate 1, frames 1 and
  // mindist 0.
  EXPECT_FLOAT_EQ(fire->m_InitialSize, 1.0f);
  EXPECT_EQ(fire->m_EmissionRate, 1);
  EXPECT_EQ(fire->m_Frames, 1);
  EXPECT_EQ(fire->m_MinDistance, 0.0f);
  EXPECT_EQ(fire->m_Sparks, 1);
  // emitdir reads three comma-separated components, and spaces after the commas are accepted.
  EXPECT_EQ(fire->m_EmitDirection, D3DXVECTOR3(0.0f, 0.0f, 5.0f));
  // Each system made from a section points back to the loaded object as its owner.
  EXPECT_EQ(fire->m_pOwner, m_Object.get());
}

TEST_F(DefinitionLoaderTest, ParticleFileEdgeCases) {
  // No sections: an empty particles object.
  ASSERT_EQ(Load("a.adf", "object = particles\n"), S_OK);
  // With only the object line, the particles object still loads with S_OK and has no parts.
  EXPECT_TRUE(m_Object->GetParts().empty());
  // A section line with no value line leaves no section; keys before the
  // first section make a system with an empty name.
  ASSERT_EQ(Load("b.adf", "object = particles\nscale = 2\n[smoke]\n[fire]\nscale = 4\n"), S_OK);
  EXPECT_EQ(PartNames(), (std::vector<std::string>{"", "fire"}));
  // A sprite block only names a section here: the sprite is not attached.
  ASSERT_EQ(Load("c.adf", "object = particles\n[sprite]\n1 1\n0 0 0\nscale = 2\n"), S_OK);
  // The block's numeric lines are not read as sprite data. The section takes the name sprite0, and
  // the following "scale = 2" configures that system.
  EXPECT_EQ(PartNames(), (std::vector<std::string>{"sprite0"}));
  // The part named sprite0 is a particle system, not a sprite.
  ASSERT_NE(System("sprite0"), nullptr);
  // "[]" ends the file; what came before it stands.
  ASSERT_EQ(Load("d.adf", "object = particles\n[smoke]\nscale = 2\n[]\n[fire]\nscale = 3\n"), S_OK);
  // Only smoke survives: after "[]" neither the fire section nor its scale line is read, and the
  // load still returns S_OK.
  EXPECT_EQ(PartNames(), (std::vector<std::string>{"smoke"}));
}

// Sprite and autosprite blocks share one counter, so each suffix is the block's position among all
// such blocks: sprite0, autosprite1, sprite2.
TEST_F(DefinitionLoaderTest, SpriteBlocksAreNumberedInOneList) {
  ASSERT_EQ(Load("s.adf",
                 "object = empty\n"
                 "[sprite]\n"
                 "2 3\n"
                 "1 2 3\n"
                 "texturefile1 = glow.tga\n"
                 "effectfile = glow.fx\n"
                 "[autosprite2]\n"
                 "0 0 0\n"
                 "0 0 10\n"
                 "1.5\n"
                 "[sprite]\n"
                 "1  2\n"
                 "4 5 6 0\n"
                 "[Sprite]\n"
                 "texturefile1 = x.tga\n"),
            S_OK);
  EXPECT_EQ(m_Object->m_ObjectName, "empty");
  EXPECT_EQ(PartNames(), (std::vector<std::string>{"sprite0", "autosprite1", "sprite2"}));
  auto* first = dynamic_cast<CHSprite*>(m_Object->GetPart("sprite0"));
  auto* band = dynamic_cast<CHAutoSprite*>(m_Object->GetPart("autosprite1"));
  auto* last = dynamic_cast<CHSprite*>(m_Object->GetPart("sprite2"));
  ASSERT_TRUE(first && band && last);
  // The first block's "2 3" line gives half width and half height. Its "1 2 3" line has no fourth
  // number, and random rotation is on.
  EXPECT_FLOAT_EQ(first->m_HalfWidth, 2.0f);
  EXPECT_FLOAT_EQ(first->m_HalfHeight, 3.0f);
  EXPECT_TRUE(first->m_RandomRotation);
  // The texturefile1 and effectfile keys after a sprite's numeric lines set that sprite's texture
  // list and effect.
  ASSERT_EQ(first->m_TextureNames.size(), 1u);
  EXPECT_EQ(first->m_TextureNames[0], "glow.tga");
  EXPECT_EQ(first->m_EffectName, "glow.fx");
  // An autosprite reads three numeric lines: start point, end point, then half width.
  EXPECT_EQ(band->m_End, D3DXVECTOR3(0.0f, 0.0f, 10.0f));
  EXPECT_FLOAT_EQ(band->m_HalfWidth, 1.5f);
  // Two blanks: an empty field reads as 0 and the next number moves on.
  EXPECT_FLOAT_EQ(last->m_HalfWidth, 1.0f);
  EXPECT_FLOAT_EQ(last->m_HalfHeight, 0.0f);
  // The explicit fourth value 0 on "4 5 6 0" turns random rotation off.
  EXPECT_FALSE(last->m_RandomRotation);
  // "[Sprite]" is the ordinary section "sprite", no part bears that name.
  EXPECT_EQ(m_Object->GetPart("sprite"), nullptr);
}

TEST_F(DefinitionLoaderTest, TruncatedSpriteBlockReadsZeros) {
  // The block stops after its first line, yet the autosprite is still made.
  ASSERT_EQ(Load("t.adf", "object = empty\n[autosprite2]\n1 2 3\n"), S_OK);
  auto* band = dynamic_cast<CHAutoSprite*>(m_Object->GetPart("autosprite0"));
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->m_Start, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(band->m_End, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  // The end point and half width that were never read stay at zero.
  EXPECT_EQ(band->m_HalfWidth, 0.0f);
}

// Each case checks three things: E_FAIL, whether out was left alone or set to null, and which log
// text appeared.
TEST_F(DefinitionLoaderTest, BadObjectLinesAndMissingFiles) {
  struct Case {
    const char* text;
    const char* log;
    bool outUntouched;
  };
  // An unusable object line leaves out untouched and logs "undefined mesh". That covers a line
  // inside a section, a different key, an empty value or no "=". The remaining cases, including an
  // empty file, a comment-only file and "Particles" with a capital P, go on to the mesh-file path,
  // fail there and set out to null.
  const Case cases[] = {
      {"[object]\nobject = empty\n", "undefined mesh in file - bad.adf\n", true},
      {"mesh = empty\n", "undefined mesh in file - bad.adf\n", true},
      {"object =\n", "undefined mesh in file - bad.adf\n", true},
      {"object\n", "undefined mesh in file - bad.adf\n", true},
      {"", "can't load mesh file - ", false},
      {"// only a comment\n", "can't load mesh file - ", false},
      {"object = Particles\n", "can't load mesh file - Particles", false},
      {"object = missing.a3d\n[sprite]\n1 1\n0 0 0\n", "can't load mesh file - missing.a3d", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile("Halvo/Objects/bad.adf", c.text);
    // Created inside the loop, so each case is checked against a capture started for it.
    LogCapture log;
    // A stack sentinel lets the test tell "left untouched" apart from "set to null".
    CHGameObject sentinel("sentinel");
    CHGameObject* out = &sentinel;
    EXPECT_EQ(CHLoader().LoadDefinition("bad.adf", &out, false), E_FAIL);
    EXPECT_EQ(out, c.outUntouched ? &sentinel : nullptr);
    EXPECT_TRUE(log.Contains(c.log));
  }
  LogCapture log;
  CHGameObject* out = nullptr;
  // A file that does not exist fails the same way, with out null and the mesh-file message.
  EXPECT_EQ(CHLoader().LoadDefinition("absent.adf", &out, false), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(log.Contains("can't load mesh file - "));
}

// --- Material blocks ---

class MaterialTest : public ::testing::Test {
 protected:
  // The texture cache (when a renderer exists) reports missing files too.
  static int ErrorLines(const LogCapture& log) {
    // Only lines exactly equal to this message are counted, so other log output does not change
    // the count.
    return static_cast<int>(std::count(log.Lines().begin(), log.Lines().end(), "error in ship.adf!!!\n"));
  }
  // Every Apply uses "ship.adf", the name that appears in the error text, and the same m_Part, so
  // one Apply's results carry into the next.
  void Apply(const HSectionMap& sections) { CHLoader().LoadMaterial("ship.adf", &m_Part, sections); }
  // The part's name "Hull" is matched against the lower-case section key "hull".
  CHSceneObject m_Part{"Hull"};
};

TEST_F(MaterialTest, TexturesReplaceOrAppendAndMissingKeysAreLogged) {
  m_Part.m_TextureNames = {"old.tga"};
  m_Part.m_TextureSlots = {CHTextureSlot{HTextureHandle{}, "old.tga"}};
  LogCapture log;
  // texturefile1 replaces the existing first name, and texturefile3 lands at the next free
  // position. The list therefore becomes two entries, not three with a gap.
  Apply({{"hull", {{"texturefile1", "new.tga"}, {"texturefile3", "third.tga"}}}});
  EXPECT_EQ(m_Part.m_TextureNames, (std::vector<std::string>{"new.tga", "third.tga"}));
  ASSERT_EQ(m_Part.m_TextureSlots.size(), 2u);
  // The slot list is kept in step with the names.
  EXPECT_EQ(m_Part.m_TextureSlots[1].name, "third.tga");
  // No "effectfile": one log line; the textures are set all the same.
  EXPECT_EQ(ErrorLines(log), 1);

  CHSceneObject fresh("part");
  LogCapture log2;
  // On a fresh part, texturefile2 without texturefile1 still yields a one-entry list.
  CHLoader().LoadMaterial("ship.adf", &fresh, {{"part", {{"texturefile2", "two.tga"}, {"effectfile", "a.fx"}}}});
  EXPECT_EQ(fresh.m_TextureNames, (std::vector<std::string>{"two.tga"}));
  // effectfile is present here, yet one error line is still logged, so a missing effectfile is not
  // the only thing that logs.
  EXPECT_EQ(ErrorLines(log2), 1);
}

TEST_F(MaterialTest, FlagsAndEffectName) {
  struct Case {
    const char* type;
    const char* collision;
    uint8_t expectType;
    uint8_t expectCollision;
  };
  // Type becomes 1 for "1" and "7" and 0 for "-1" and "x", so any positive number sets it.
  // Collision becomes 1 for "1" and "01" but 0 for "2" and "0", so it is parsed as a number and
  // compared with one.
  const Case cases[] = {{"1", "1", 1, 1}, {"-1", "2", 0, 0}, {"7", "0", 1, 0}, {"x", "01", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CHSceneObject part("p");
    // Starting m_Type at the opposite of the expected value proves each case actually writes it.
    part.m_Type = 1 - c.expectType;
    CHLoader().LoadMaterial("f", &part,
                            {{"p",
                              {{"texturefile1", "t.tga"},
                               {"effectfile", "simple.fx,Shared"},
                               {"type", c.type},
                               {"collision", c.collision},
                               {"glow", "2"}}}});
    EXPECT_EQ(part.m_Type, c.expectType);
    EXPECT_EQ(part.m_Collision, c.expectCollision);
    // The "glow" value 2 sets m_RenderKind.
    EXPECT_EQ(part.m_RenderKind, 2);
    // Only the text before the first comma becomes the effect name.
    EXPECT_EQ(part.m_EffectName, "simple.fx");
  }
}

TEST_F(MaterialTest, ChildrenFollowOnlyThroughABlockAndVertexEffectsAttach) {
  CHSceneObject child("Gun");
  m_Part.m_Children.push_back(&child);
  // No "hull" block exists, so the child's "gun" block is never applied.
  Apply({{"gun", {{"effectfile", "gun.fx"}}}});
  EXPECT_EQ(child.m_EffectName, "");  // the parent has no block

  // A mesh key is set so that its clearing can be seen: attaching a vertex effect drops the key.
  m_Part.m_MeshKey = "ship_hull";
  Apply({{"hull", {{"texturefile1", "a.tga"}, {"effectfile", "a.fx"}, {"vertexeffect", "FADE 10"}}},
         {"gun", {{"texturefile1", "g.tga"}, {"effectfile", "gun.fx"}, {"vertexeffect", "nosuch 1,2"}}}});
  EXPECT_EQ(child.m_EffectName, "gun.fx");
  ASSERT_NE(m_Part.GetTextureAnimation(), nullptr);
  // "FADE" is matched regardless of case, and the text after the space becomes the parameter list
  // {"10"}.
  EXPECT_EQ(m_Part.GetTextureAnimation()->GetParams(), (std::vector<std::string>{"10"}));
  EXPECT_EQ(m_Part.m_MeshKey, "");
  // An unknown effect name attaches nothing, and the rest of the child's block is still applied.
  EXPECT_EQ(child.GetTextureAnimation(), nullptr);
  // Cleared before child goes out of scope, so m_Part keeps no pointer to it afterward.
  m_Part.m_Children.clear();
}

}  // namespace

namespace {

// --- The "shared" word of "effectfile" ---

class MaterialEffectTest : public nullgfx::Fixture {
 protected:
  // Installs a private effect cache in the global renderer so the test can look up the records
  // LoadMaterial created. The previous manager is kept for TearDown.
  void SetUp() override {
    Fixture::SetUp();
    // With no global renderer object the test is skipped, and TearDown then leaves g_Graphics
    // alone.
    if (!g_Graphics) GTEST_SKIP() << "no renderer object";
    m_Device = MakeDevice();
    m_Cache = std::make_unique<CHEffectManager>(m_Device);
    m_Saved = g_Graphics->m_pEffectManager;
    g_Graphics->m_pEffectManager = m_Cache.get();
  }
  void TearDown() override {
    // Restored only when SetUp got far enough to create the device, which is when the manager was
    // replaced.
    if (g_Graphics && m_Device) g_Graphics->m_pEffectManager = m_Saved;
    // The cache was built with the device, so it is destroyed before the device is released.
    m_Cache.reset();
    if (m_Device) m_Device->Release();
    Fixture::TearDown();
  }
  CHNullDevice* m_Device = nullptr;
  std::unique_ptr<CHEffectManager> m_Cache;
  CHEffectManager* m_Saved = nullptr;
};

TEST_F(MaterialEffectTest, OnlyTheExactWordSharedUsesThePool) {
  const std::string pooled = "shared float glow = 1\ntechnique main\n pass p0\n end\nend\n";
  for (const char* name : {"a.fx", "b.fx", "c.fx"}) testutil::WriteFile(std::string("Halvo/Effects/") + name, pooled);
  CHSceneObject a("a"), b("b"), c("c");
  // b quotes its file name and puts "shared" third after another word. c spells it with a capital
  // S.
  const HSectionMap sections = {{"a", {{"effectfile", "a.fx,shared"}}},
                                {"b", {{"effectfile", "\"b.fx\",x,shared"}}},
                                {"c", {{"effectfile", "c.fx,Shared"}}}};
  for (CHSceneObject* part : {&a, &b, &c}) CHLoader().LoadMaterial("fx.adf", part, sections);
  // Quotes around the file name are stripped from the effect name.
  EXPECT_EQ(b.m_EffectName, "b.fx");
  CHEffectRecord* ra = m_Cache->GetEffect("a.fx", false);
  CHEffectRecord* rb = m_Cache->GetEffect("b.fx", false);
  CHEffectRecord* rc = m_Cache->GetEffect("c.fx", false);
  ASSERT_TRUE(ra && rb && rc);
  // Setting the value through a's effect and reading it through b's shows both came from one pool.
  // c still reads its own 1, so "Shared" did not count.
  ra->effect->SetFloat("glow", 7.0f);
  float value = 0.0f;
  rb->effect->GetFloat("glow", &value);
  EXPECT_EQ(value, 7.0f);
  rc->effect->GetFloat("glow", &value);
  EXPECT_EQ(value, 1.0f);
}

}  // namespace
