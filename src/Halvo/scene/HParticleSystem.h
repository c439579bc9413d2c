// A scene object that emits particles, moves and ages them, and turns every
// live particle into camera-facing quads in world space once per frame. Made
// by the definition loader from the "particles" kind of object definitions;
// game code restarts systems for explosions and hits (Reset,
// SetEmitDirection, SetEmitLimit) and reads the live and emit counts to see
// whether an effect is still running.
//
// Two drawing modes: normal mode, where every particle is a spinning square
// that steps through the columns of a texture atlas as it ages, and spark
// mode, where every particle is a streak along its velocity. Either mode can
// add tail quads behind each particle.
//
// Random draws go through HRand() in a fixed order per emitted particle:
// polar angle, azimuth, start offset, then atlas row, spin offset, spin sign.
#pragma once
#include <cstdint>
#include <string>

#include "platform/HMath.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/render/HVertex.h"

class CHParticleSystem : public CHSceneObject {
 public:
  // One live particle; the system owns the list (newest first).
  struct Particle {
    D3DXVECTOR3 position;  // world space
    D3DXVECTOR3 velocity;  // world units per second
    float age;             // seconds since emission
    float life;            // remaining fraction of the lifetime, 1 at birth
    int32_t type;          // atlas row
    Particle* next;        // the next older particle
    float size;            // half-size of the particle's quads
    float spinOffset;      // radians, 0 to 1
    float spinSign;        // +1 or -1
  };

  // Quads drawn at most per system: 4 vertices each, so every vertex of the
  // drawn geometry stays reachable through a 16-bit index. Particles beyond
  // what fits (with their tails) live on but are not drawn.
  static constexpr uint32_t kMaxQuads = 65536u / 4u;
  // Live particles at most per system, whatever rate or travel a definition
  // asks for: emission stops while this many live, so a hostile rate costs
  // bounded memory and time per update.
  static constexpr int32_t kMaxLive = 65536;

  // `colour` and `particlesToEmit` are carried by the definition format and
  // have no effect. A cone angle below 2 is raised to 2; frames and types
  // below 1 and a negative tail are raised to 1, 1 and 0 (a tail is held to
  // kMaxQuads). An emit count of -1
  // makes the system unlimited.
  CHParticleSystem(const std::string& name, const D3DXVECTOR3* position, const D3DXVECTOR3* velocity,
                   const D3DXVECTOR3* emitDirection, const D3DXVECTOR3* wind, const D3DXVECTOR3* gravity, float scale,
                   int emissionRate, float lifetime, int coneAngle, int frames, int types, int colour, int emitCount,
                   int particlesToEmit, int tail, float scaleSpeed, bool sparks, float radius);
  // Deletes every particle.
  ~CHParticleSystem() override;

  // The direction (unchanged, its length is the speed of new particles) and
  // the emitter rotation made from it.
  void SetEmitDirection(const D3DXVECTOR3* direction);
  // Particles still to emit; -1 makes the system unlimited.
  void SetEmitLimit(int count);
  // Deletes every particle and stops the emitter at the origin with no
  // direction, no wind and nothing left to emit; the other settings stay.
  void Reset();

  // Only the emitter follows the parent: emitter matrix := local × parent.
  // The particles are in world space already.
  void SetParentMatrix(const D3DXMATRIX* parent) override;
  // Emits, moves and ages the particles, makes the bounds enclose them and
  // rebuilds the quads facing the renderer's camera.
  void Update(float dt) override;
  // A plain scene object holding the quads of this moment (the arrays of the
  // system only grow, so the copy takes the drawn part of them only).
  CHSceneObject* Clone() const override;
  // Never more than the arrays hold.
  uint32_t GetIndexCount() const override;
  uint32_t GetVertexCount() const override;

  // A new particle at `start`, moving with `velocity` plus the emitter's velocity.
  void AddParticle(const D3DXVECTOR3* velocity, const D3DXVECTOR3* start);
  // Writes the quads of the live particles (at most kMaxQuads) facing the
  // camera whose world matrix is `cameraWorld` (rows right, up, forward, eye).
  void BuildQuads(const D3DXMATRIX* cameraWorld, float dt);

  // How many particles are drawn: the live ones, as far as their quads fit.
  int32_t DrawnParticles() const;

  // --- Fields ---
  Particle* m_pParticles = nullptr;
  D3DXVECTOR3 m_Position;
  D3DXVECTOR3 m_Velocity;
  D3DXVECTOR3 m_Wind;
  D3DXVECTOR3 m_Gravity;
  D3DXVECTOR3 m_EmitDirection;
  int32_t m_EmissionRate;
  float m_EmitAccumulator = 0.0f;
  float m_Lifetime;
  int32_t m_ConeAngle;
  Vertex48 m_Template[4];
  uint16_t m_TemplateIndices[6];
  int32_t m_LiveCount = 0;
  int32_t m_Frames;
  int32_t m_Types;
  int32_t m_EmitCount;
  uint8_t m_Unlimited;
  float m_InitialSize;
  D3DXMATRIX m_EmitterRotation;
  D3DXMATRIX m_EmitterMatrix;
  int32_t m_Tail;
  float m_ScaleSpeed;
  uint8_t m_Sparks;
  float m_SparkWidth;
  D3DXVECTOR3 m_LastEmitPosition;
  float m_Radius;
  uint8_t m_DragOn = 0;
  float m_Drag = 0.0f;
  float m_MinDistance = 0.0f;  // > 0: emission by distance travelled instead of by rate
  D3DXVECTOR3 m_LastDistancePoint{0.0f, 0.0f, 0.0f};

 private:
  void ComputeEmitterRotation();
  void UpdateCounts();
  // A velocity inside the emission cone and its unit direction.
  void ConeVelocity(D3DXVECTOR3* velocity, D3DXVECTOR3* direction) const;
  void EmitOne(const D3DXVECTOR3& base);
  void DeleteParticles();
  // Writes one quad from the template at vertex base b and index base i.
  void WriteQuad(uint32_t b, uint32_t i, const D3DXMATRIX& placement, float size, float uOffset, float vOffset,
                 uint32_t colour);
};
