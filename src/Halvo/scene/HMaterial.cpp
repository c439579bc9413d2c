// Material blocks: the section of an object definition that bears a part's
// name gives that part its textures, effect, render kind, type and collision
// flags and an optional texture animation.
#include <string>
#include <vector>

#include "Halvo/render/HEffectManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "Halvo/render/HTextureManager.h"

namespace {

// Preloads a texture into the cache with the options every material uses.
void PreloadTexture(const std::string& name) {
  if (g_Graphics && g_Graphics->m_pTextureManager) g_Graphics->m_pTextureManager->GetTexture(name, false, false);
}

void PreloadEffect(const std::string& name, bool shared) {
  if (g_Graphics && g_Graphics->m_pEffectManager) g_Graphics->m_pEffectManager->GetEffect(name, shared);
}


}  // namespace

void CHLoader::LoadMaterial(const std::string& file, CHSceneObject* part, const HSectionMap& sections) {
  if (!part) return;
  std::string name = part->m_Name;
  ToLower(name);
  const auto section = sections.find(name);
  if (section == sections.end()) return;
  const auto& keys = section->second;

  static const char* const kTextureKeys[3] = {"texturefile1", "texturefile2", "texturefile3"};
  for (size_t k = 0; k < 3; ++k) {
    const auto it = keys.find(kTextureKeys[k]);
    if (it == keys.end()) {
      if (k == 0) HLog("error in %s!!!\n", file.c_str());
      continue;
    }
    const std::string& texture = it->second;
    // The name list and the slot list are kept the same length; a slot that
    // exists is replaced, otherwise the texture is appended.
    if (part->m_TextureNames.size() > k && part->m_TextureSlots.size() > k) {
      part->m_TextureNames[k] = texture;
      part->m_TextureSlots[k] = CHTextureSlot{HTextureHandle{}, texture};
    } else {
      part->m_TextureNames.push_back(texture);
      part->m_TextureSlots.push_back(CHTextureSlot{HTextureHandle{}, texture});
    }
    PreloadTexture(texture);
  }

  const auto effect = keys.find("effectfile");
  if (effect == keys.end()) {
    HLog("error in %s!!!\n", file.c_str());
  } else {
    const std::vector<std::string> fields = SplitFields(effect->second, ",", true);
    const std::string effectName = fields.empty() ? std::string() : fields[0];
    bool shared = false;
    for (size_t i = 1; i < fields.size(); ++i) {
      if (fields[i] == "shared") shared = true;
    }
    part->m_EffectName = effectName;
    PreloadEffect(effectName, shared);
  }

  const auto type = keys.find("type");
  if (type != keys.end()) part->m_Type = ParseInt(type->second) > 0 ? 1 : 0;
  const auto glow = keys.find("glow");
  if (glow != keys.end()) part->SetRenderKind(ParseInt(glow->second));
  const auto collision = keys.find("collision");
  if (collision != keys.end()) part->m_Collision = ParseInt(collision->second) == 1 ? 1 : 0;

  const auto vertexEffect = keys.find("vertexeffect");
  if (vertexEffect != keys.end()) {
    const std::vector<std::string> words = SplitFields(vertexEffect->second, " ", true);
    const std::string keyword = words.empty() ? std::string() : words[0];
    const std::string paramText = words.size() > 1 ? words[1] : std::string();
    const std::vector<std::string> params = SplitFields(paramText, ",", true);
    // Attached even when the factory knows no such keyword: the part then
    // has no controller and is drawn from its own vertices.
    part->SetTextureAnimation(CreateTextureAnimation(keyword, params));
  }

  for (CHSceneObject* child : part->m_Children) LoadMaterial(file, child, sections);
}
