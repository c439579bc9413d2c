// Object definition files: a text description of one loadable 3-D object
// (a mesh file, an empty object or a set of particle systems), the sprites it
// carries and the material of each of its parts.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/files/HFile.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HSprite.h"
#include "Halvo/scene/HTransform.h"

namespace {

using HKeyMap = std::unordered_map<std::string, std::string>;


// An index past the end gives an empty string, so a short line reads as blank fields instead of
// going out of range.
std::string Field(const std::vector<std::string>& fields, size_t i) { return i < fields.size() ? fields[i] : std::string(); }

float FieldFloat(const std::vector<std::string>& fields, size_t i) {
  return static_cast<float>(ParseFloat(Field(fields, i)));
}

// "x, y, z": missing components read as 0.
D3DXVECTOR3 ParseVector(const std::string& text) {
  const std::vector<std::string> f = SplitFields(text, ",", true);
  return D3DXVECTOR3(FieldFloat(f, 0), FieldFloat(f, 1), FieldFloat(f, 2));
}

// The next line of the reader split at single blanks; no line left gives no
// fields, so every number of it reads as 0.
std::vector<std::string> NextFields(CHLineReader& reader, std::string* whole = nullptr) {
  std::string line;
  // Clearing on failure means a sprite block cut off at the end of the file still builds a sprite,
  // rather than reading leftover text.
  if (!reader.NextLine(line)) line.clear();
  // The autosprite width is parsed from this whole line rather than from its split fields.
  if (whole) *whole = line;
  return SplitFields(line, " ", true);
}

// The keys of one particle section over their defaults, handed to a new
// particle system named after the section.
CHParticleSystem* MakeParticleSystem(const std::string& name, const HKeyMap& keys) {
  // Lookups use lowercase key names, which matches LoadDefinition storing every key after ToLower.
  auto text = [&](const char* key, const char* fallback) {
    const auto it = keys.find(key);
    return it == keys.end() ? std::string(fallback) : it->second;
  };
  auto vec = [&](const char* key) {
    const auto it = keys.find(key);
    return it == keys.end() ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : ParseVector(it->second);
  };
  // Defaults are text and go through the same parser as file values, so an absent key acts exactly
  // as if the default had been written.
  auto flt = [&](const char* key, const char* fallback) { return static_cast<float>(ParseFloat(text(key, fallback))); };
  auto num = [&](const char* key, const char* fallback) { return ParseInt(text(key, fallback)); };

  // The vectors are built into locals because the constructor takes their addresses; an absent key
  // gives the zero vector.
  const D3DXVECTOR3 position = vec("position");
  const D3DXVECTOR3 velocity = vec("velocity");
  const D3DXVECTOR3 emitDirection = vec("emitdir");
  const D3DXVECTOR3 wind = vec("wind");
  const D3DXVECTOR3 gravity = vec("gravity");
  // The arguments are positional and must follow the constructor's parameter order; sparks becomes
  // true for any nonzero value, e.g. sparks=2.
  auto* system = new CHParticleSystem(
      name, &position, &velocity, &emitDirection, &wind, &gravity, flt("scale", "1.0"), num("persecond", "1"),
      flt("timetolive", "1.0"), num("coneangle", "0"), num("frames", "1"), num("types", "1"), num("color", "-1"),
      num("emitcount", "-1"), num("particlestoemit", "50"), num("tail", "0"), flt("scalespeed", "0.0"),
      num("sparks", "0") != 0, flt("radius", "0.0"));
  const float minDistance = flt("mindist", "0.0");
  // Only a positive mindist switches the system to distance mode; 0 or a negative value leaves
  // m_MinDistance as it was.
  if (minDistance > 0.0f) system->m_MinDistance = minDistance;
  // One starting volume at the section's position with zero half extents, which Update later
  // refits.
  system->AddVolume(CHTransform(D3DXVECTOR4(position, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f)));
  return system;
}

}  // namespace

// Reads two lines: width and height, then x y z with an optional rotation flag. The list length is
// appended to the name, so the first sprite adds "0" and the next adds "1". Writing the name into
// line makes the key lines that follow fall into a section named after the sprite.
void CHLoader::LoadSpriteList(CHLineReader& reader, std::vector<CHSceneObject*>& list, std::string& line) {
  const std::vector<std::string> size = NextFields(reader);
  const std::vector<std::string> place = NextFields(reader);
  const D3DXVECTOR3 position(FieldFloat(place, 0), FieldFloat(place, 1), FieldFloat(place, 2));
  // Rotation is random when the flag is absent or is exactly "1"; any other text turns it off.
  const bool randomRotation = place.size() < 4 || place[3] == "1";
  auto* sprite = new CHSprite(FieldFloat(size, 0), FieldFloat(size, 1), &position, randomRotation);
  sprite->m_Name += std::to_string(list.size());
  list.push_back(sprite);
  line = sprite->m_Name;
}

// Reads three lines: start point, end point and width, with list-length numbering like
// LoadSpriteList.
void CHLoader::LoadAutoSpriteList(CHLineReader& reader, std::vector<CHSceneObject*>& list, std::string& line) {
  const std::vector<std::string> a = NextFields(reader);
  const std::vector<std::string> b = NextFields(reader);
  std::string widthLine;
  NextFields(reader, &widthLine);
  const D3DXVECTOR3 start(FieldFloat(a, 0), FieldFloat(a, 1), FieldFloat(a, 2));
  const D3DXVECTOR3 end(FieldFloat(b, 0), FieldFloat(b, 1), FieldFloat(b, 2));
  auto* sprite = new CHAutoSprite(&start, &end, static_cast<float>(ParseFloat(widthLine)));
  sprite->m_Name += std::to_string(list.size());
  list.push_back(sprite);
  line = sprite->m_Name;
}

// Splits the definition into sections of key=value pairs, builds the object named by the first
// line, attaches the sprites and gives each top-level part its material. When out is null, the
// object is built and then deleted, so the call only reports whether loading worked.
HRESULT CHLoader::LoadDefinition(const std::string& file, CHGameObject** out, bool /*flag*/) {
  std::string kind;
  HSectionMap sections;
  std::vector<std::string> sectionOrder;  // first appearance in the file
  std::vector<CHSceneObject*> sprites;     // owned until attached

  // A failed load does not return here; kind stays unset and the later branch passes it to
  // LoadMesh.
  CHFile data("Halvo\\Objects\\" + file, false);
  if (SUCCEEDED(data.Load())) {
    CHLineReader reader(reinterpret_cast<const char*>(data.Data()), data.Size());
    std::string line;
    if (reader.NextLine(line)) {
      const std::vector<std::string> head = SplitFields(line, "=", true);
      std::string key = Field(head, 0);
      ToLower(key);
      // The first line must be a value line whose lowercased key is object and whose value is
      // non-empty, e.g. "Object=ship.a3d". No sprite exists yet, so this early return leaves
      // nothing behind.
      if (!reader.IsValueLine() || key != "object" || head.size() < 2 || head[1].empty()) {
        HLog("undefined mesh in file - %s\n", file.c_str());
        return E_FAIL;
      }
      // kind is compared case-sensitively below, so only exactly "particles" and "empty" pick
      // those branches; any other value is taken as a mesh file name.
      kind = head[1];

      // Key lines that come before the first header are stored under this unnamed section.
      std::string section;
      while (reader.NextLine(line)) {
        if (!reader.IsValueLine()) {
          // Headers are matched before lowering, so only lowercase sprite and autosprite2 start
          // sprite blocks.
          if (line == "sprite") {
            LoadSpriteList(reader, sprites, section);
          } else if (line == "autosprite2") {
            LoadAutoSpriteList(reader, sprites, section);
          } else {
            section = line;
          }
          // Also lowers sprite names, so a sprite's section key matches the lowered lookup in
          // LoadMaterial.
          ToLower(section);
          continue;
        }
        const std::vector<std::string> pair = SplitFields(line, "=", true);
        std::string name = Field(pair, 0);
        ToLower(name);
        // A section is created on its first key, so a header with no keys never enters
        // sectionOrder and produces no particle system.
        auto found = sections.find(section);
        if (found == sections.end()) {
          found = sections.emplace(section, HKeyMap()).first;
          sectionOrder.push_back(section);
        }
        // When a key repeats within one section, the last value wins.
        found->second[name] = Field(pair, 1);
      }
    }
  }

  CHGameObject* object = nullptr;
  // Each section that has keys, the unnamed one included, becomes one particle system, in the
  // order of first appearance.
  if (kind == "particles") {
    object = new CHGameObject("particles");
    for (const std::string& name : sectionOrder) {
      // This subscript cannot insert, since every name in sectionOrder was emplaced above.
      CHParticleSystem* system = MakeParticleSystem(name, sections[name]);
      system->m_pOwner = object;
      object->AddSceneObject(system);
    }
  } else if (kind == "empty") {
    object = new CHGameObject("empty");
  } else {
    // LoadMesh returns null for a missing or damaged file, which leads to the E_FAIL below.
    object = LoadMesh(kind);
  }

  if (object && kind != "particles") {
    for (CHSceneObject* sprite : sprites) {
      sprite->m_pOwner = object;
      object->AddSceneObject(sprite);
    }
  } else {
    // Sprite blocks of a particles file only name sections; with no object
    // nothing takes them either.
    for (CHSceneObject* sprite : sprites) delete sprite;
  }
  sprites.clear();

  // out also receives null on failure.
  if (out) *out = object;
  if (!object) {
    HLog("can't load mesh file - %s", kind.c_str());
    return E_FAIL;
  }
  // Materials are applied after the sprites are attached, so sprite parts get their sections too.
  // Particle systems carry their section names, so in a particles file the sections also serve as
  // material blocks.
  for (const auto& part : object->GetParts()) LoadMaterial(file, part.second, sections);
  if (!out) delete object;
  return S_OK;
}
