// The object definitions of the default data set, loaded from a copy of the
// data folder the build made, with the texture and effect caches of a null
// device in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Halvo/render/HEffectManager.h"
#include "Halvo/files/HFile.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/render/HTextureManager.h"
#include "support/NullGraphicsFixture.h"

namespace {

namespace fs = std::filesystem;

// Copies the built data folder into the working directory, then points the global texture and
// effect managers at ones built on a null device. TearDown restores the saved managers before
// releasing that device.
class ShippedDefinitionsTest : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_NE(g_Graphics, nullptr);
    fs::copy(HALVO_BUILD_DIR "/run/Halvo", "Halvo", fs::copy_options::recursive);
    ASSERT_EQ(CHArchive::Init(), S_OK);
    m_Device = MakeDevice();
    ASSERT_NE(m_Device, nullptr);
    m_Textures = std::make_unique<CHTextureManager>(m_Device);
    m_Effects = std::make_unique<CHEffectManager>(m_Device);
    m_SavedTextures = g_Graphics->m_pTextureManager;
    m_SavedEffects = g_Graphics->m_pEffectManager;
    g_Graphics->m_pTextureManager = m_Textures.get();
    g_Graphics->m_pEffectManager = m_Effects.get();
    // Set last, so if an assertion above ends SetUp early, TearDown does not overwrite the global
    // managers with null saved pointers.
    m_Installed = true;
  }
  void TearDown() override {
    if (m_Installed) {
      g_Graphics->m_pTextureManager = m_SavedTextures;
      g_Graphics->m_pEffectManager = m_SavedEffects;
    }
    // Both managers were built with m_Device, so they are destroyed before the device is released.
    m_Effects.reset();
    m_Textures.reset();
    if (m_Device) m_Device->Release();
    CHArchive::Reset();
    Fixture::TearDown();
  }

  // Every ".adf" of the objects folder, packed or loose.
  static std::set<std::string> ShippedDefinitions() {
    // Packed entries are keyed by a lowercase path with backslashes. Only names under this prefix
    // are kept, with the prefix removed.
    const std::string prefix = "halvo\\objects\\";
    std::set<std::string> names;
    auto take = [&](const std::string& name) {
      // A name must be longer than ".adf" itself, and the suffix match is case sensitive.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".adf") == 0) names.insert(name);
    };
    // Names go into one set, so a definition that is both packed and loose is loaded once.
    for (const CHArchiveRecord& record : g_ArchiveRecords)
      for (const auto& entry : record.entries)
        if (entry.first.rfind(prefix, 0) == 0) take(entry.first.substr(prefix.size()));
    // The error_code overloads mean a missing loose folder adds no names instead of throwing.
    std::error_code ec;
    if (fs::is_directory("Halvo/objects", ec))
      for (const auto& file : fs::directory_iterator("Halvo/objects", ec)) take(file.path().filename().string());
    return names;
  }

  // Each part of the object, children after their parent.
  static void ForEachPart(const CHGameObject& object, const std::function<void(CHSceneObject*)>& visit) {
    // Depth-first walk: each part is visited before its children, through a std::function that
    // calls itself by reference.
    std::function<void(CHSceneObject*)> walk = [&](CHSceneObject* part) {
      visit(part);
      for (CHSceneObject* child : part->m_Children) walk(child);
    };
    for (const auto& part : object.GetParts()) walk(part.second);
  }

  CHNullDevice* m_Device = nullptr;
  std::unique_ptr<CHTextureManager> m_Textures;
  std::unique_ptr<CHEffectManager> m_Effects;
  CHTextureManager* m_SavedTextures = nullptr;
  CHEffectManager* m_SavedEffects = nullptr;
  bool m_Installed = false;
};

TEST_F(ShippedDefinitionsTest, EveryDefinitionLoadsWithItsTexturesAndEffects) {
  const std::set<std::string> names = ShippedDefinitions();
  for (const char* expected : {"testship.adf", "engine_flame.adf"}) EXPECT_EQ(names.count(expected), 1u) << expected;

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Only log lines added by this load are scanned for errors.
    const size_t logBefore = m_Log.Lines().size();
    CHGameObject* raw = nullptr;
    EXPECT_EQ(CHLoader().LoadDefinition(name, &raw, false), S_OK);
    // Ownership is taken before the null check, so a failed load that still set raw does not leak.
    std::unique_ptr<CHGameObject> object(raw);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->GetParts().empty());
    std::vector<std::string> errors;
    for (size_t i = logBefore; i < m_Log.Lines().size(); ++i)
      if (m_Log.Lines()[i].find("error in") != std::string::npos) errors.push_back(m_Log.Lines()[i]);
    // Comparing with an empty vector makes a failure print every error line.
    EXPECT_EQ(errors, std::vector<std::string>{});
    // Every texture and effect a part names is in the data set and decodes.
    ForEachPart(*object, [&](CHSceneObject* part) {
      SCOPED_TRACE(part->m_Name);
      for (const std::string& texture : part->m_TextureNames)
        EXPECT_NE(m_Textures->GetTexture(texture, false, false), nullptr) << texture;
      if (!part->m_EffectName.empty()) {
        const CHEffectRecord* effect = m_Effects->GetEffect(part->m_EffectName, false);
        // Both the record and the effect it holds must exist.
        EXPECT_TRUE(effect && effect->effect) << part->m_EffectName;
      }
    });
  }
}

TEST_F(ShippedDefinitionsTest, TestShipHasAMaterialOnEveryPartAndAGlowingExhaust) {
  CHGameObject* raw = nullptr;
  ASSERT_EQ(CHLoader().LoadDefinition("testship.adf", &raw, false), S_OK);
  std::unique_ptr<CHGameObject> ship(raw);
  std::vector<std::string> top;
  // The expected order is the order in which GetParts yields the top-level parts.
  for (const auto& part : ship->GetParts()) top.push_back(part.first);
  EXPECT_EQ(top,
            (std::vector<std::string>{"hull", "wing_left", "wing_right", "engine_left", "engine_right", "turret"}));

  int exhausts = 0, parts = 0;
  ForEachPart(*ship, [&](CHSceneObject* part) {
    SCOPED_TRACE(part->m_Name);
    ++parts;
    // A failed ASSERT here returns only from the lambda for this part. The walk continues, and
    // parts has already been counted.
    ASSERT_FALSE(part->m_TextureNames.empty());
    EXPECT_FALSE(part->m_EffectName.empty());
    if (part->m_Name == "exhaust") {
      ++exhausts;
      EXPECT_EQ(part->m_RenderKind, 2);
      EXPECT_EQ(part->m_Type, 1);
      EXPECT_EQ(part->m_Collision, 0);
    } else {
      EXPECT_EQ(part->m_RenderKind, 0);
      EXPECT_EQ(part->m_Type, 0);
      EXPECT_EQ(part->m_Collision, 1);
    }
  });
  EXPECT_EQ(parts, 10);  // six top-level parts, cockpit, two exhausts, barrel
  EXPECT_EQ(exhausts, 2);
}

TEST_F(ShippedDefinitionsTest, EngineFlameIsAJetOverAGlow) {
  CHGameObject* raw = nullptr;
  ASSERT_EQ(CHLoader().LoadDefinition("engine_flame.adf", &raw, false), S_OK);
  std::unique_ptr<CHGameObject> flame(raw);
  EXPECT_EQ(flame->m_ObjectName, "particles");
  std::vector<std::string> names;
  for (const auto& part : flame->GetParts()) names.push_back(part.first);
  // "burn" is the part ships take from a flame file.
  EXPECT_EQ(names, (std::vector<std::string>{"burn", "glow"}));

  auto* burn = dynamic_cast<CHParticleSystem*>(flame->GetPart("burn"));
  auto* glow = dynamic_cast<CHParticleSystem*>(flame->GetPart("glow"));
  // dynamic_cast gives null for a part that is not a particle system, so this stops the test
  // before either pointer is used.
  ASSERT_TRUE(burn && glow);
  EXPECT_EQ(burn->m_TextureNames, (std::vector<std::string>{"particle_atlas.tga"}));
  // The atlas is four columns by four rows.
  EXPECT_EQ(burn->m_Frames, 4);
  EXPECT_EQ(burn->m_Types, 4);
  EXPECT_LT(burn->m_EmitDirection.z, 0.0f);
  EXPECT_EQ(glow->m_TextureNames, (std::vector<std::string>{"sprite_glow.tga"}));
  EXPECT_EQ(glow->m_Frames, 1);
  EXPECT_EQ(glow->m_Types, 1);
  for (CHParticleSystem* system : {burn, glow}) {
    SCOPED_TRACE(system->m_Name);
    EXPECT_EQ(system->m_Type, 1);
    EXPECT_EQ(system->m_Collision, 0);
    // A moderate number of live particles.
    EXPECT_LE(static_cast<float>(system->m_EmissionRate) * system->m_Lifetime, 64.0f);
  }
}

}  // namespace
