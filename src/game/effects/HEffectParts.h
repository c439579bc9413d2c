// Pieces shared by the pooled explosions and visual effects: a cache that
// reads each object definition once and hands out copies of it, the clock of
// a flash that plays its frame sequence once, the claim on one of the
// renderer's point lights, and a few vector helpers with defined results for
// zero vectors.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/HMath.h"
#include "platform/HResult.h"

class CHGameObject;
class CHSceneObject;
class CHTextureAnim;
class CHTextureMove;
class CHParticleSystem;

// Definitions by file name, each read once through the loader; every Make
// returns a new object copied from the first load (meshes and textures are
// shared through the engine's caches). A file that cannot be loaded is
// reported once and fails every later Make at once.
class CHDefinitionCache {
 public:
  CHDefinitionCache() = default;
  ~CHDefinitionCache();
  CHDefinitionCache(const CHDefinitionCache&) = delete;
  CHDefinitionCache& operator=(const CHDefinitionCache&) = delete;

  // *out receives a new object owned by the caller, or null with a failure code.
  HRESULT Make(const std::string& file, CHGameObject** out);
  // Make from `shared` when given (a pool's cache), else from a cache of
  // its own for this one object.
  static HRESULT MakeFrom(CHDefinitionCache* shared, const std::string& file, CHGameObject** out);
  size_t LoadedFiles() const { return m_Entries.size(); }

 private:
  struct Entry {
    CHGameObject* prototype = nullptr;
    HRESULT result = E_FAIL;
  };
  std::unordered_map<std::string, Entry> m_Entries;
};

// A copy of a loaded object whose particle systems are real emitters again
// (the engine's own copy of an emitter is a still picture).
CHGameObject* CopyEffectObject(const CHGameObject& source);

// Logs a text once per process; later equal texts are dropped.
void LogOnce(const std::string& text);

// The part's texture animation as a frame sequence or a scrolling texture,
// or null (with one log line naming file and part) when the part or that
// kind of animation is missing.
CHTextureAnim* FindFrameAnimation(const CHGameObject* object, const std::string& part, const std::string& file);
CHTextureMove* FindMovingTexture(const CHGameObject* object, const std::string& part, const std::string& file);
CHParticleSystem* FindEmitter(const CHGameObject* object, const std::string& part, const std::string& file);

// A frame sequence that plays once and then holds its last frame. The
// sequence itself is the engine's looping animation; this clock stops it on
// the last frame and remembers that it has finished.
class CHFlashClock {
 public:
  void Attach(CHTextureAnim* anim);
  bool Attached() const { return m_Anim != nullptr; }
  // Back to the first frame (a random one when the sequence asks for a random start).
  void Restart();
  // Call before the owner's update by dt: when the sequence reaches its last
  // frame in that update it is held there and counts as finished.
  void Advance(float dt);
  // Without a sequence the flash counts as finished.
  bool Finished() const { return m_Anim == nullptr || m_Finished; }
  CHTextureAnim* Anim() const { return m_Anim; }

 private:
  CHTextureAnim* m_Anim = nullptr;
  float m_FramesPerSecond = 0.0f;
  bool m_Finished = false;
};

// A claim on one of the renderer's point lights 1 to 7 (light 0 is the sun).
// A light is switched off or set again only while this claim still owns it:
// when another effect took the light after the renderer let it go, the
// claim is dropped without touching the light.
class CHEffectLight {
 public:
  // Gives back a light still held, then takes the first of lights 1 to 7
  // that is off and sets it; false (holding none) when all seven are on.
  bool Take(const D3DXVECTOR3& position, const D3DXCOLOR& colour, float range);
  // Sets the held light again; drops the claim when it is no longer ours.
  void Set(const D3DXVECTOR3& position, const D3DXCOLOR& colour, float range);
  // Switches the held light off; holds none afterwards.
  void Release();
  bool Held() const;
  // 1 to 7, or -1 when none is held.
  int Index() const { return Held() ? m_Index : -1; }

 private:
  int m_Index = -1;
  uint64_t m_Ticket = 0;
};

// Deletes every object of a pool and empties it.
template <class Object>
void DeleteAll(std::vector<Object*>& pool) {
  for (Object* object : pool) delete object;
  pool.clear();
}

// Empties an emitter and sends `limit` particles along `direction` from where
// it stands now (not from where it stood before it was emptied).
void RestartEmitter(CHParticleSystem* emitter, const D3DXVECTOR3& direction, int limit);

// v / |v|, or `fallback` when v has no direction.
D3DXVECTOR3 SafeNormalize(const D3DXVECTOR3& v, const D3DXVECTOR3& fallback = D3DXVECTOR3(0.0f, 0.0f, 1.0f));
// The rotation that turns +z onto the direction d (made unit length first):
// about the axis (-d.y, d.x, 0) by the arc cosine of d.z; the identity for
// +z and a half turn about x for -z.
D3DXMATRIX RotationOntoDirection(const D3DXVECTOR3& d);
// A random fraction in [-1, 1] and a coarse one in [-1.0, 0.9].
float RandomUnit();
float RandomCoarse();
