/*
 * Implements the shared effect pieces. A definition cache loads each file once through the loader
 * and hands out fresh copies built by CopyEffectObject. Part lookups log a missing part or
 * animation once. A clock stops a looping frame sequence on its last frame. Point lights 1 to 7
 * are claimed under tickets kept in a file-wide owner table, so a claim only touches a light while
 * that table still holds its ticket. The vector helpers give defined results for zero or
 * non-finite vectors.
 */
#include "game/effects/HEffectParts.h"

#include <cmath>
#include "Halvo/core/HUtil.h"
#include <set>

#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

namespace {

// The owner ticket of each light 1 to 7 (0: taken by no effect).
uint64_t s_LightOwners[8] = {};
// Take raises this by one before using it, so the first ticket is 1 and the 0 in the owner table
// keeps meaning no owner.
uint64_t s_NextTicket = 0;

// The render kind of a node and its subtree, copied onto an equal tree.
void CopyRenderKinds(const CHSceneObject* from, CHSceneObject* to) {
  to->m_RenderKind = from->m_RenderKind;
  // The walk goes child by child in index order and stops at the shorter child list, so children
  // the copy has beyond the source's keep their own render kinds.
  for (size_t i = 0; i < from->m_Children.size() && i < to->m_Children.size(); ++i)
    CopyRenderKinds(from->m_Children[i], to->m_Children[i]);
}

// Builds a fresh emitter from the source's settings rather than through Clone, then copies the
// fields the constructor does not take. The texture animation is made again from its keyword and
// parameters.
CHSceneObject* CopyEmitter(const CHParticleSystem& s) {
  auto* p = new CHParticleSystem(s.m_Name, &s.m_Position, &s.m_Velocity, &s.m_EmitDirection, &s.m_Wind, &s.m_Gravity,
                                 s.m_InitialSize, s.m_EmissionRate, s.m_Lifetime, s.m_ConeAngle, s.m_Frames,
                                 s.m_Types, -1, s.m_EmitCount, 0, s.m_Tail, s.m_ScaleSpeed, s.m_Sparks != 0,
                                 s.m_Radius);
  p->m_Unlimited = s.m_Unlimited;
  p->m_SparkWidth = s.m_SparkWidth;
  p->m_MinDistance = s.m_MinDistance;
  p->m_DragOn = s.m_DragOn;
  p->m_Drag = s.m_Drag;
  p->m_Volumes = s.m_Volumes;
  p->m_Bounds = s.m_Bounds;
  p->m_LocalMatrix = s.m_LocalMatrix;
  p->m_Collision = s.m_Collision;
  p->m_Visible = s.m_Visible;
  p->m_Type = s.m_Type;
  p->m_EffectName = s.m_EffectName;
  p->m_TextureNames = s.m_TextureNames;
  p->m_TextureSlots = s.m_TextureSlots;
  if (const CHTextureAnimation* a = s.GetTextureAnimation())
    p->SetTextureAnimation(CreateTextureAnimation(a->GetKeyword(), a->GetParams()));
  return p;
}

// A null object gives null too; a missing object and a missing part log the same line, once per
// file and part text.
CHSceneObject* Part(const CHGameObject* object, const std::string& part, const std::string& file) {
  CHSceneObject* found = object ? object->GetPart(part) : nullptr;
  if (!found) LogOnce("definition " + file + " has no part " + part + "\n");
  return found;
}

}  // namespace

void LogOnce(const std::string& text) {
  static std::set<std::string> logged;
  // insert reports false for a text already in the set, which skips the log; the set keeps every
  // distinct text for the life of the process.
  if (logged.insert(text).second) HLog("%s", text.c_str());
}

CHDefinitionCache::~CHDefinitionCache() {
  // The cache owns only the prototypes; copies handed out by Make belong to their callers and
  // outlive the cache.
  for (auto& entry : m_Entries) delete entry.second.prototype;
}

HRESULT CHDefinitionCache::MakeFrom(CHDefinitionCache* shared, const std::string& file, CHGameObject** out) {
  if (shared) return shared->Make(file, out);
  // Without a shared cache a temporary one loads the file, hands out one copy and deletes its
  // prototype on return, so each such call reads the file again.
  CHDefinitionCache own;
  return own.Make(file, out);
}

HRESULT CHDefinitionCache::Make(const std::string& file, CHGameObject** out) {
  if (out) *out = nullptr;
  auto found = m_Entries.find(file);
  // Only the first Make for a file loads it; the outcome is stored, success or not, and every
  // later call reuses that entry without loading again.
  if (found == m_Entries.end()) {
    Entry entry;
    CHLoader loader;
    entry.result = loader.LoadDefinition(file, &entry.prototype, false);
    if (FAILED(entry.result) || !entry.prototype) {
      delete entry.prototype;
      entry.prototype = nullptr;
      // A success code with no object is stored as E_FAIL, so an entry never pairs S_OK with a
      // null prototype.
      if (SUCCEEDED(entry.result)) entry.result = E_FAIL;
      LogOnce("effect definition " + file + " could not be loaded\n");
    }
    found = m_Entries.emplace(file, entry).first;
  }
  // A failed entry returns its stored code and leaves *out null from the top of the call.
  if (!found->second.prototype) return found->second.result;
  if (out) *out = CopyEffectObject(*found->second.prototype);
  return S_OK;
}

CHGameObject* CopyEffectObject(const CHGameObject& source) {
  auto* copy = new CHGameObject(source.m_ObjectName);
  for (const auto& entry : source.GetParts()) {
    const CHSceneObject* part = entry.second;
    const auto* emitter = dynamic_cast<const CHParticleSystem*>(part);
    // Emitters go through CopyEmitter and every other part through its own Clone; render kinds are
    // then copied over the clone's whole subtree, and the clone takes the part's map key as its
    // name.
    CHSceneObject* clone = emitter ? CopyEmitter(*emitter) : part->Clone();
    CopyRenderKinds(part, clone);
    clone->m_Name = entry.first;
    copy->AddSceneObject(clone);
    // The owner draws glowing parts without the frustum test.
    if (part->m_RenderKind == 2) copy->SetAlwaysDraw(true);
  }
  copy->m_Visible = source.m_Visible;
  return copy;
}

CHTextureAnim* FindFrameAnimation(const CHGameObject* object, const std::string& part, const std::string& file) {
  CHSceneObject* p = Part(object, part, file);
  if (!p) return nullptr;
  // The cast gives null when the part has no animation or one of another kind; the same holds for
  // the scrolling-texture and emitter lookups below.
  auto* anim = dynamic_cast<CHTextureAnim*>(p->GetTextureAnimation());
  if (!anim) LogOnce("part " + part + " of " + file + " has no frame sequence (anim)\n");
  return anim;
}

CHTextureMove* FindMovingTexture(const CHGameObject* object, const std::string& part, const std::string& file) {
  CHSceneObject* p = Part(object, part, file);
  if (!p) return nullptr;
  auto* move = dynamic_cast<CHTextureMove*>(p->GetTextureAnimation());
  if (!move) LogOnce("part " + part + " of " + file + " has no fading texture (movingtex)\n");
  return move;
}

CHParticleSystem* FindEmitter(const CHGameObject* object, const std::string& part, const std::string& file) {
  CHSceneObject* p = Part(object, part, file);
  if (!p) return nullptr;
  auto* emitter = dynamic_cast<CHParticleSystem*>(p);
  if (!emitter) LogOnce("part " + part + " of " + file + " is no particle emitter\n");
  return emitter;
}

void RestartEmitter(CHParticleSystem* emitter, const D3DXVECTOR3& direction, int limit) {
  if (!emitter) return;
  emitter->Reset();
  emitter->SetEmitDirection(&direction);
  emitter->SetEmitLimit(limit);
  // The particles of an update are spread along the way the emitter came;
  // after emptying it that way starts here.
  const D3DXMATRIX& m = emitter->m_EmitterMatrix;
  // The translation row (_41, _42, _43) of the emitter matrix is where the emitter stands now.
  emitter->m_LastEmitPosition = D3DXVECTOR3(m._41, m._42, m._43);
}

// ---------------------------------------------------------------------------
// Flash clock

void CHFlashClock::Attach(CHTextureAnim* anim) {
  m_Anim = anim;
  // The sequence's own speed is kept here, because Advance sets the animation's speed to 0 to hold
  // the last frame and Restart must put it back.
  m_FramesPerSecond = anim ? anim->m_FramesPerSecond : 0.0f;
  m_Finished = false;
}

void CHFlashClock::Restart() {
  // Cleared even without a sequence; Finished still reports true then.
  m_Finished = false;
  if (!m_Anim) return;
  m_Anim->m_FramesPerSecond = m_FramesPerSecond;
  m_Anim->m_Elapsed = 0.0f;
  // A sequence without frames has no frame to pick (and ends at once).
  const int32_t count = m_Anim->m_FrameCount;
  // Example: a random-start sequence of 8 frames begins at HRand() % 8, one of frames 0 to 7.
  m_Anim->m_StartFrame = (m_Anim->m_RandomStart && count > 0) ? HRand() % count : 0;
  m_Anim->m_CurrentFrame = m_Anim->m_StartFrame;
}

void CHFlashClock::Advance(float dt) {
  if (!m_Anim || m_Finished) return;
  const int32_t count = m_Anim->m_FrameCount;
  // Frames this update would reach. Example: 10 frames at 20 per second with 0.4 s elapsed and dt
  // 0.05 give (0.45) x 20 = 9, which reaches the last index 9, so the flash finishes.
  const float reached = (m_Anim->m_Elapsed + dt) * m_FramesPerSecond;
  // A sequence of no frames or no speed would never end: it ends at once.
  if (count <= 1 || !(m_FramesPerSecond > 0.0f) || reached >= static_cast<float>(count - 1)) {
    m_Finished = true;
    // Hold the last frame: the engine's sequence shows its start frame while
    // it has no speed.
    m_Anim->m_StartFrame = count > 0 ? (m_Anim->m_StartFrame + count - 1) % count : 0;
    m_Anim->m_FramesPerSecond = 0.0f;
    m_Anim->m_Elapsed = 0.0f;
  }
}

// ---------------------------------------------------------------------------
// Lights

bool CHEffectLight::Held() const { return m_Index >= 1 && m_Index <= 7 && s_LightOwners[m_Index] == m_Ticket; }

bool CHEffectLight::Take(const D3DXVECTOR3& position, const D3DXCOLOR& colour, float range) {
  // Releasing first keeps one claim from ever holding two lights.
  Release();
  if (!g_Graphics) return false;
  for (int i = 1; i <= 7; ++i) {
    // A light switched on by anything, another claim included, is skipped; the scan runs upward
    // from light 1.
    if (g_Graphics->IsLightEnabled(static_cast<DWORD>(i))) continue;
    m_Index = i;
    m_Ticket = ++s_NextTicket;
    s_LightOwners[i] = m_Ticket;
    g_Graphics->SetPointLight(static_cast<DWORD>(i), &position, &colour, range, 1.0f);
    return true;
  }
  return false;
}

void CHEffectLight::Set(const D3DXVECTOR3& position, const D3DXCOLOR& colour, float range) {
  // A ticket that no longer matches means the light was released or taken by another claim; the
  // claim is dropped and the light is left alone.
  if (!Held()) {
    m_Index = -1;
    return;
  }
  if (g_Graphics) g_Graphics->SetPointLight(static_cast<DWORD>(m_Index), &position, &colour, range, 1.0f);
}

void CHEffectLight::Release() {
  if (Held()) {
    // The light is switched off only while the renderer still has it on; the owner entry is
    // cleared either way so the slot reads free.
    if (g_Graphics && g_Graphics->IsLightEnabled(static_cast<DWORD>(m_Index)))
      g_Graphics->DisableLight(static_cast<DWORD>(m_Index));
    s_LightOwners[m_Index] = 0;
  }
  m_Index = -1;
}

// ---------------------------------------------------------------------------
// Vectors and random numbers

D3DXVECTOR3 SafeNormalize(const D3DXVECTOR3& v, const D3DXVECTOR3& fallback) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The negated test also turns away NaN lengths, and infinite ones fall back too. Example: (0, 0,
  // 0) has length 0 and yields the fallback, (0, 0, 1) by default.
  if (!(length > 1e-12f) || !std::isfinite(length)) return fallback;
  return v / length;
}

D3DXMATRIX RotationOntoDirection(const D3DXVECTOR3& direction) {
  const D3DXVECTOR3 d = SafeNormalize(direction);
  D3DXMATRIX r;
  // The axis is +z crossed with d, so turning +z about it by the arc cosine of d.z lands on d.
  const D3DXVECTOR3 axis(-d.y, d.x, 0.0f);
  // When d lies on the z axis the cross product vanishes and gives no axis.
  if (axis.x * axis.x + axis.y * axis.y < 1e-12f) {
    if (d.z >= 0.0f)
      D3DXMatrixIdentity(&r);
    else
      D3DXMatrixRotationX(&r, 3.14159265f);
    return r;
  }
  D3DXMatrixRotationAxis(&r, &axis, ClampedAcos(d.z));
  return r;
}

float RandomUnit() { return static_cast<float>(HRand()) * (1.0f / 32767.0f) * 2.0f - 1.0f; }

// HRand() % 20 runs from 0 to 19, giving -1.0 to 0.9 in steps of 0.1; for example 15 gives 0.5.
float RandomCoarse() { return static_cast<float>(HRand() % 20) * 0.1f - 1.0f; }
