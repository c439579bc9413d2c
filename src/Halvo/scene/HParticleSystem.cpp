/*
 * Simulates a particle emitter as a singly linked list of particles and turns it, on every update,
 * into camera-facing quads in the vertex and index arrays. The constructor fixes the quad
 * template, the atlas cell size taken from the frame and type counts, and the rotation that
 * carries +z onto the emission direction. Update emits by rate or by distance travelled, moves and
 * ages the particles, unlinks those past their lifetime, refits the single bounding volume and
 * refreshes the owner's bounds; then BuildQuads writes four vertices and six indices per quad.
 * m_LiveCount, m_Tail and kMaxQuads decide, through DrawnParticles and UpdateCounts, how many
 * quads the arrays must hold.
 */
#include "Halvo/scene/HParticleSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneMath.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HRandom.h"
#include "Halvo/core/HUtil.h"

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

// The renderer's camera: its world matrix (the inverse view) and the eye.
// Without a renderer the camera sits at the origin looking along the axes.
D3DXMATRIX CameraWorld() {
  D3DXMATRIX m;
  if (g_Graphics) return g_Graphics->m_InverseView;
  D3DXMatrixIdentity(&m);
  return m;
}

D3DXVECTOR3 CameraEye() { return g_Graphics ? g_Graphics->m_CameraEye : D3DXVECTOR3(0.0f, 0.0f, 0.0f); }

// Red, green and blue of the sun colour's byte form; white without a renderer.
uint32_t SunRgb() { return (g_Graphics ? g_Graphics->m_SunColorBytes : 0xFFFFFFFFu) & 0x00FFFFFFu; }

// The whole part of a count (toward zero), held to the range of int; 0 for
// a value that is not a number.
int WholeCount(float value) {
  // A NaN fails both tests and gives 0. Casts truncate toward zero, e.g. -3.7 gives -3. 2147483520
  // is the largest float below 2^31, so neither cast overflows.
  if (!(value > 0.0f)) return value <= 0.0f ? static_cast<int>(std::max(value, -2147483520.0f)) : 0;
  return value >= 2147483520.0f ? INT_MAX : static_cast<int>(value);
}

uint32_t AlphaColour(float alpha, uint32_t rgb) {
  // Life 1 gives alpha 255 and life 0.5 gives 127; values outside 0 to 1 are clamped, so a
  // negative life gives 0.
  int a = static_cast<int>(alpha * 255.0f);
  a = std::clamp(a, 0, 255);
  return (static_cast<uint32_t>(a) << 24) | rgb;
}


D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) { return HTransformPoint(v, m); }

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &v);
  return n;
}

}  // namespace

// All five vector pointers are dereferenced, so none of them may be null.
CHParticleSystem::CHParticleSystem(const std::string& name, const D3DXVECTOR3* position, const D3DXVECTOR3* velocity,
                                   const D3DXVECTOR3* emitDirection, const D3DXVECTOR3* wind,
                                   const D3DXVECTOR3* gravity, float scale, int emissionRate, float lifetime,
                                   int coneAngle, int frames, int types, int /*colour*/, int emitCount,
                                   int /*particlesToEmit*/, int tail, float scaleSpeed, bool sparks, float radius)
    : CHSceneObject(name),
      m_Position(*position),
      m_Velocity(*velocity),
      m_Wind(*wind),
      m_Gravity(*gravity),
      m_EmitDirection(*emitDirection),
      m_EmissionRate(emissionRate),
      m_Lifetime(lifetime),
      m_ConeAngle(std::max(coneAngle, 2)),
      // An atlas of fewer than one column or row has no cell to show; one is
      // the loader's default.
      m_Frames(std::max(frames, 1)),
      m_Types(std::max(types, 1)),
      m_EmitCount(emitCount),
      m_Unlimited(emitCount == -1 ? 1 : 0),
      m_InitialSize(scale),
      // Beyond kMaxQuads not even one particle's quads fit, so longer tails
      // draw nothing either way.
      m_Tail(std::clamp(tail, 0, static_cast<int>(kMaxQuads))),
      m_ScaleSpeed(scaleSpeed),
      m_Sparks(sparks ? 1 : 0),
      m_SparkWidth(scale),
      m_LastEmitPosition(*position),
      m_Radius(radius) {
  D3DXMatrixIdentity(&m_EmitterMatrix);
  // Each atlas cell is 1/frames wide and 1/types tall, e.g. 4 frames and 2 types give 0.25 by 0.5.
  const float f = 1.0f / static_cast<float>(m_Frames);
  const float t = 1.0f / static_cast<float>(m_Types);
  static const float kCorner[4][2] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
  // Both layouts span one cell that starts at (0,0); the per-particle frame and type offsets are
  // added in BuildQuads.
  const float normalUv[4][2] = {{0.0f, t}, {f, t}, {f, 0.0f}, {0.0f, 0.0f}};
  const float sparkUv[4][2] = {{0.0f, 0.0f}, {f, 0.0f}, {f, t}, {0.0f, t}};
  for (int i = 0; i < 4; ++i) {
    Vertex48& v = m_Template[i];
    v = Vertex48{};
    v.x = kCorner[i][0];
    v.y = kCorner[i][1];
    v.z = 0.0f;
    v.nx = v.ny = v.nz = 1.0f;
    v.diffuse = 0xFFFFFFFFu;
    v.u = m_Sparks ? sparkUv[i][0] : normalUv[i][0];
    v.v = m_Sparks ? sparkUv[i][1] : normalUv[i][1];
  }
  // The two index orders wind their triangles in opposite directions over the same template
  // corners.
  static const uint16_t kNormalIndices[6] = {0, 2, 1, 0, 3, 2};
  static const uint16_t kSparkIndices[6] = {0, 1, 2, 0, 2, 3};
  std::copy(m_Sparks ? kSparkIndices : kNormalIndices, (m_Sparks ? kSparkIndices : kNormalIndices) + 6,
            m_TemplateIndices);
  // Must follow the copy of m_EmitDirection, because the rotation is derived from it.
  ComputeEmitterRotation();
}

CHParticleSystem::~CHParticleSystem() {
  DeleteParticles();
  m_BaseVertices.clear();
  m_AnimatedVertices.clear();
  m_Indices.clear();
}

void CHParticleSystem::DeleteParticles() {
  while (m_pParticles) {
    Particle* next = m_pParticles->next;
    delete m_pParticles;
    m_pParticles = next;
  }
}

void CHParticleSystem::ComputeEmitterRotation() {
  // Turns +z onto the emission direction. With n along ±z (or zero) the axis
  // is zero and the rotation is cos(angle) times the identity.
  const D3DXVECTOR3 n = Normalised(m_EmitDirection);
  // axis is z × n, so a turn of acos(n.z) about it carries +z onto n; e.g. n (1,0,0) gives axis
  // (0,1,0) and a quarter turn.
  const D3DXVECTOR3 axis(-n.y, n.x, 0.0f);
  D3DXMatrixRotationAxis(&m_EmitterRotation, &axis, ClampedAcos(n.z));
}

void CHParticleSystem::SetEmitDirection(const D3DXVECTOR3* direction) {
  m_EmitDirection = *direction;
  ComputeEmitterRotation();
}

void CHParticleSystem::SetEmitLimit(int count) {
  m_EmitCount = count;
  // Only exactly -1 means unlimited; any other negative or zero count stops rate emission, since
  // emission requires a positive count.
  m_Unlimited = count == -1 ? 1 : 0;
}

void CHParticleSystem::Reset() {
  DeleteParticles();
  // m_EmitterRotation is not recomputed and m_Unlimited is left as it was, so an unlimited system
  // keeps emitting with its old cone after Reset.
  m_Position = m_LastEmitPosition = m_Velocity = m_EmitDirection = m_Wind = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_EmitAccumulator = 0.0f;
  m_EmitCount = 0;
  m_LiveCount = 0;
  m_VertexCount = 0;
  m_IndexCount = 0;
  m_BaseVertices.clear();
  m_AnimatedVertices.clear();
  m_Indices.clear();
  m_LastDistancePoint = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void CHParticleSystem::SetParentMatrix(const D3DXMATRIX* parent) {
  // The emitter follows the parent through its own local matrix; particles are already in world
  // space and are not moved by this call.
  D3DXMatrixMultiply(&m_EmitterMatrix, &m_LocalMatrix, parent);
}

int32_t CHParticleSystem::DrawnParticles() const {
  // Tail squares share the quad budget: m_Tail is clamped to 0 to kMaxQuads, so the divisor is at
  // least 1, and a tail of 3 allows kMaxQuads/4 particles.
  const int32_t fit = static_cast<int32_t>(kMaxQuads / static_cast<uint32_t>(m_Tail + 1));
  return std::min(m_LiveCount, fit);
}

void CHParticleSystem::UpdateCounts() {
  // 10 drawn particles with a tail of 2 give 30 quads, 120 vertices and 180 indices.
  const uint32_t quads = static_cast<uint32_t>(m_Tail + 1) * static_cast<uint32_t>(DrawnParticles());
  m_VertexCount = quads * 4u;
  m_IndexCount = quads * 6u;
}

uint32_t CHParticleSystem::GetIndexCount() const {
  // Never reports more than the arrays hold; after AddParticle the counts run ahead until
  // BuildQuads grows the arrays.
  return std::min<uint32_t>(m_IndexCount, static_cast<uint32_t>(m_Indices.size()));
}

uint32_t CHParticleSystem::GetVertexCount() const {
  return std::min<uint32_t>(m_VertexCount, static_cast<uint32_t>(m_BaseVertices.size()));
}

CHSceneObject* CHParticleSystem::Clone() const {
  // The copy's arrays and counts are sized to what is drawable at this moment.
  CHSceneObject* copy = CHSceneObject::Clone();
  const uint32_t vertices = GetVertexCount(), indices = GetIndexCount();
  copy->m_BaseVertices.resize(vertices);
  copy->m_AnimatedVertices.resize(vertices);
  copy->m_Indices.resize(indices);
  copy->m_VertexCount = vertices;
  copy->m_IndexCount = indices;
  return copy;
}

void CHParticleSystem::ConeVelocity(D3DXVECTOR3* velocity, D3DXVECTOR3* direction) const {
  // m_ConeAngle is at least 2, so the modulus is at least 1; coneangle 30 takes the polar angle
  // modulo 15 degrees, and the azimuth is in tenths of a degree.
  const int polar = HRand() % (m_ConeAngle / 2);
  const int azimuth = HRand() % 3600;
  const float p = static_cast<float>(polar) * kDegrees;
  const float a = static_cast<float>(azimuth) * 0.1f * kDegrees;
  // The length of m_EmitDirection sets the speed at which particles leave.
  const float length = D3DXVec3Length(&m_EmitDirection);
  const D3DXVECTOR3 local(length * std::sin(p) * std::cos(a), length * std::sin(p) * std::sin(a),
                          length * std::cos(p));
  *velocity = Transform(local, m_EmitterRotation);
  *direction = Normalised(*velocity);
}

void CHParticleSystem::EmitOne(const D3DXVECTOR3& base) {
  D3DXVECTOR3 v, u;
  ConeVelocity(&v, &u);
  // The start is pushed out along the particle's own direction by radius times HRand()/32767.
  const float f = static_cast<float>(HRand()) / 32767.0f;
  const D3DXVECTOR3 start = base + u * f * m_Radius;
  AddParticle(&v, &start);
}

void CHParticleSystem::AddParticle(const D3DXVECTOR3* velocity, const D3DXVECTOR3* start) {
  auto* particle = new Particle;
  particle->position = *start;
  // The emitter's velocity is added to the cone velocity, so particles inherit the emitter's
  // motion.
  particle->velocity = *velocity + m_Velocity;
  particle->age = 0.0f;
  particle->life = 1.0f;
  // m_Types is at least 1, so this modulus never divides by zero.
  particle->type = HRand() % m_Types;
  particle->size = m_InitialSize;
  particle->spinOffset = static_cast<float>(HRand()) / 32767.0f;
  particle->spinSign = (HRand() & 1) ? 1.0f : -1.0f;
  // New particles go to the head, so the drawn subset in BuildQuads holds the newest ones.
  particle->next = m_pParticles;
  m_pParticles = particle;
  ++m_LiveCount;
  UpdateCounts();
}

void CHParticleSystem::Update(float dt) {
  // Rate: whole particles due; a fraction left over is dropped.
  const int n = WholeCount(static_cast<float>(m_EmissionRate) * (m_EmitAccumulator + dt));
  if (n >= 1) {
    m_EmitAccumulator = 0.0f;
  } else {
    m_EmitAccumulator += dt;
  }

  m_Position += m_Velocity * dt;
  // p is the emitter in world space: its local position carried by m_EmitterMatrix.
  const D3DXVECTOR3 p = Transform(m_Position, m_EmitterMatrix);

  if (m_MinDistance <= 0.0f) {
    if (n >= 1) {
      // Particles of one update are spread along the way the emitter came.
      const D3DXVECTOR3 d = p - m_LastEmitPosition;
      // Moving 3 units with n 3 gives steps of 1 unit along d, starting at p.
      const D3DXVECTOR3 step = Normalised(d) * (D3DXVec3Length(&d) / static_cast<float>(n));
      const int emit = std::min(n, std::max(0, kMaxLive - m_LiveCount));
      for (int i = 0; i < emit; ++i) {
        // Skipped iterations still use up the emit budget, so a finite count runs out partway
        // through a batch.
        if (!m_Unlimited && m_EmitCount <= 0) continue;
        EmitOne(p + step * static_cast<float>(i));
        // An unlimited count keeps falling, so it never reads as finished.
        if (m_EmitCount > INT32_MIN) --m_EmitCount;
      }
    }
  } else if (m_Unlimited) {
    // Distance mode: one particle per minimum distance travelled.
    if (m_LastDistancePoint == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {
      // A last point exactly at the origin counts as none, so emission restarts from here with a
      // single particle.
      if (m_LiveCount < kMaxLive) EmitOne(p);
      m_LastDistancePoint = p;
    } else {
      const D3DXVECTOR3 d = p - m_LastDistancePoint;
      // A minimum distance of 2 and 7 units travelled give 3 particles, at 0, 2 and 4 units from
      // the last point; the last point then jumps to p, so the remaining unit is not carried over.
      const int k = std::min(WholeCount(D3DXVec3Length(&d) / m_MinDistance), std::max(0, kMaxLive - m_LiveCount));
      // When less than one step has been travelled, the last point stays, so distance builds up
      // across updates.
      if (k > 0) {
        const D3DXVECTOR3 dir = Normalised(d);
        for (int i = 0; i < k; ++i) EmitOne(m_LastDistancePoint + dir * (static_cast<float>(i) * m_MinDistance));
        m_LastDistancePoint = p;
      }
    }
  }

  // Motion and ageing; the box takes in every particle moved here, also
  // those that die in this update.
  const D3DXVECTOR3 g = m_Gravity * dt;
  D3DXVECTOR3 boxMin = p, boxMax = p;
  // link points at the pointer that holds the current particle, so unlinking needs no
  // previous-node variable.
  Particle** link = &m_pParticles;
  while (Particle* particle = *link) {
    // Half of this update's gravity change enters the move; wind shifts position but never enters
    // the velocity.
    particle->position += (particle->velocity + m_Wind + g * 0.5f) * dt;
    D3DXVECTOR3 w(0.0f, 0.0f, 0.0f);
    if (m_DragOn) {
      // Drag opposes the current velocity with magnitude m_Drag times dt.
      w = Normalised(-particle->velocity) * (m_Drag * dt);
      particle->position += w * 0.5f * dt;
    }
    HMinimize(&boxMin, particle->position);
    HMaximize(&boxMax, particle->position);
    particle->velocity += g;
    if (m_DragOn) particle->velocity += w;
    const float a0 = particle->age;
    particle->age = a0 + dt;
    // Death is decided by the age before this step: with lifetime 1, age 0.99 and dt 0.02 the
    // particle survives with life 0.01 and dies on the next update.
    if (a0 >= m_Lifetime) {
      *link = particle->next;
      delete particle;
      --m_LiveCount;
      UpdateCounts();
      continue;
    }
    particle->life = 1.0f - a0 / m_Lifetime;
    link = &particle->next;
  }

  // Bounds in world coordinates around the emitter and the particles.
  const D3DXVECTOR3 half = (boxMax - boxMin) * 0.5f;
  const D3DXVECTOR3 centre = boxMin + half;
  // Volume 0 is created when missing and rewritten on every update; m_Bounds copies it.
  if (m_Volumes.empty()) m_Volumes.emplace_back();
  m_Volumes[0].Set(D3DXVECTOR4(centre.x, centre.y, centre.z, 1.0f), D3DXVECTOR4(half.x, half.y, half.z, 1.0f));
  m_Bounds = m_Volumes[0];
  // The owner's bounds merge this box, so they are refitted after it changes.
  if (m_pOwner) m_pOwner->UpdateBounds();

  const D3DXMATRIX camera = CameraWorld();
  BuildQuads(&camera, dt);
  // Recorded after emission, so the next update's rate emission measures the motion since this
  // one.
  m_LastEmitPosition = p;
}

// b is the quad's first vertex and i its first index; the indices are the template's offset by b
// and are narrowed to 16 bits.
void CHParticleSystem::WriteQuad(uint32_t b, uint32_t i, const D3DXMATRIX& placement, float size, float uOffset,
                                 float vOffset, uint32_t colour) {
  for (uint32_t c = 0; c < 4; ++c) {
    const Vertex48& t = m_Template[c];
    Vertex48& v = m_AnimatedVertices[b + c];
    v = t;
    // Template corners lie at ±1, so a quad spans 2 × size across.
    const D3DXVECTOR3 corner = Transform(D3DXVECTOR3(t.x * size, t.y * size, t.z * size), placement);
    v.x = corner.x;
    v.y = corner.y;
    v.z = corner.z;
    v.u = t.u + uOffset;
    v.v = t.v + vOffset;
    v.diffuse = colour;
  }
  for (uint32_t k = 0; k < 6; ++k) m_Indices[i + k] = static_cast<uint16_t>(b + m_TemplateIndices[k]);
}

void CHParticleSystem::BuildQuads(const D3DXMATRIX* cameraWorld, float dt) {
  // With no live particles, UpdateCounts has already set both counts to 0, so nothing is drawn.
  if (m_LiveCount == 0) return;
  UpdateCounts();
  // The arrays only grow, and are rebuilt in place.
  if (m_VertexCount > m_AnimatedVertices.size()) {
    m_AnimatedVertices.resize(m_VertexCount);
    m_BaseVertices.resize(m_VertexCount);
  }
  if (m_IndexCount > m_Indices.size()) m_Indices.resize(m_IndexCount);

  const uint32_t rgb = SunRgb();
  const D3DXVECTOR3 eye = CameraEye();
  const D3DXVECTOR3 ownerPosition = m_pOwner ? m_pOwner->m_Position : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  // Steps of life per atlas column: 10 steps over 4 frames gives 2.5, so step 7 picks column 2.
  const float frameStep = 10.0f / static_cast<float>(m_Frames);
  const int32_t drawn = DrawnParticles();

  uint32_t b = 0, i = 0;
  int32_t count = 0;
  for (Particle* particle = m_pParticles; particle && count < drawn; particle = particle->next, ++count) {
    float growth;
    if (m_Sparks) {
      growth = m_EmitCount == 0 ? 0.0f : particle->age * m_ScaleSpeed;
    } else {
      // Age 0.5, speed 2 and dt 0.02 add 0.6 to the size; an emitter whose count has reached 0
      // stops growth.
      growth = (m_EmitCount == 0 || dt == 0.0f) ? 0.0f : particle->age * m_ScaleSpeed * dt * 30.0f;
    }
    particle->size += growth;
    if (particle->size < 0.0f) particle->size = 0.0f;

    const uint32_t colour = AlphaColour(particle->life, rgb);
    // Ten equal steps of life over the atlas columns; the row is the type.
    const int step = static_cast<int>((1.0f - particle->life) * 10.0f);
    const int frame = static_cast<int>(static_cast<float>(step) / frameStep);
    const float uOffset = static_cast<float>(frame) / static_cast<float>(m_Frames);
    const float vOffset = static_cast<float>(particle->type) / static_cast<float>(m_Types);

    // Takes the camera's rotation with the particle's position, so the quad faces the camera.
    D3DXMATRIX facing = *cameraWorld;
    facing._41 = particle->position.x;
    facing._42 = particle->position.y;
    facing._43 = particle->position.z;

    if (m_Sparks) {
      // A streak from the particle forward along its velocity, turned to the eye.
      const float s = m_SparkWidth;
      // The streak runs from the particle along its velocity for a quarter of velocity times
      // width.
      const D3DXVECTOR3 tip = particle->position + particle->velocity * s * 0.25f;
      D3DXVECTOR3 across;
      const D3DXVECTOR3 toTip = tip - eye;
      const D3DXVECTOR3 back = particle->position - tip;
      // across is perpendicular to both the view ray and the streak, so the streak shows its width
      // to the eye.
      D3DXVec3Cross(&across, &toTip, &back);
      across = Normalised(across);
      const D3DXVECTOR3 corners[4] = {tip - across * s, tip + across * s, particle->position + across * s,
                                      particle->position - across * s};
      for (uint32_t c = 0; c < 4; ++c) {
        Vertex48& v = m_AnimatedVertices[b + c];
        v = m_Template[c];
        v.x = corners[c].x;
        v.y = corners[c].y;
        v.z = corners[c].z;
        v.u = m_Template[c].u + uOffset;
        v.v = m_Template[c].v + vOffset;
        v.diffuse = colour;
      }
      for (uint32_t k = 0; k < 6; ++k) m_Indices[i + k] = static_cast<uint16_t>(b + m_TemplateIndices[k]);
    } else {
      D3DXMATRIX spin, placed;
      // The spin grows with age; spinOffset and spinSign make neighbouring particles turn
      // differently.
      D3DXMatrixRotationZ(&spin, (particle->age + particle->spinOffset) * particle->spinSign);
      HMultiply(&placed, spin, facing);
      WriteQuad(b, i, placed, particle->size, uOffset, vOffset, colour);
    }
    b += 4;
    i += 6;

    if (m_Tail > 0) {
      // Squares behind the particle, away from the owner, fading out.
      const D3DXVECTOR3 spacing = Normalised(particle->position - ownerPosition) * (growth + m_InitialSize);
      for (int t = 1; t <= m_Tail; ++t) {
        const D3DXVECTOR3 at = particle->position - spacing * static_cast<float>(t);
        facing._41 = at.x;
        facing._42 = at.y;
        facing._43 = at.z;
        // A tail of 3 at life 1 gives alphas 0.75, 0.5 and 0.25 for its three squares.
        const float fade =
            particle->life * (1.0f - static_cast<float>(t) / static_cast<float>(m_Tail + 1));
        WriteQuad(b, i, facing, particle->size, uOffset, vOffset, AlphaColour(fade, rgb));
        b += 4;
        i += 6;
      }
    }
  }

  // b equals m_VertexCount here, because the list holds at least as many particles as are drawn.
  std::copy(m_AnimatedVertices.begin(), m_AnimatedVertices.begin() + b, m_BaseVertices.begin());
  // Identity, because the vertices are already written in world coordinates.
  D3DXMatrixIdentity(&m_WorldMatrix);
}
