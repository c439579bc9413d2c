// Particle systems, sprites and bands drawn on the OpenGL device as the
// renderer draws them: their own world-space vertices with an identity world
// matrix, textured from the generated effect textures, added onto a black
// screen. Each picture is compared with stored measures of it (lit area and
// its centre) with a tolerance. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/scene/HAutoSprite.h"
#include "tools/HEffectTextures.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HImage.h"
#include "Halvo/scene/HParticleSystem.h"
#include "platform/HRandom.h"
#include "Halvo/scene/HSprite.h"
#include "support/WorldSpaceRenderFixture.h"

namespace {

using worldspace::kFrame;
using worldspace::Measure;

class ParticleRenderTest : public worldspace::WorldSpaceRenderTest {};

std::unique_ptr<CHParticleSystem> Fountain(bool sparks, int tail) {
  const D3DXVECTOR3 at(0.0f, 0.0f, -4.0f), zero(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 6.0f), gravity(0.0f, 0.0f, -3.0f);
  return std::make_unique<CHParticleSystem>("fountain", &at, &zero, &up, &zero, &gravity, sparks ? 0.6f : 1.0f, 60,
                                            1.5f, 40, 4, 4, -1, -1, 50, tail, 0.0f, sparks, 0.5f);
}

TEST_F(ParticleRenderTest, ParticleSystemsNormalSparksAndTails) {
  IDirect3DTexture9* atlas = Texture(MakeParticleAtlas());
  struct Case {
    const char* name;
    bool sparks;
    int tail;
    Measure expected;
  };
  // The fountain rises from z -4 (row 95) toward the middle of the picture.
  const Case cases[] = {
      {"normal", false, 0, {557, 64.5f, 71.9f}},
      {"sparks", true, 0, {260, 64.4f, 71.7f}},
      {"tails", false, 2, {649, 64.5f, 70.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HSrand(11);
    auto system = Fountain(c.sparks, c.tail);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    system->SetParentMatrix(&identity);
    for (int i = 0; i < 30; ++i) system->Update(kFrame);
    ASSERT_GT(system->m_LiveCount, 20);
    const Measure m = Draw(*system, atlas);
    ExpectNear(m, c.expected.lit, c.expected.cx, c.expected.cy);
  }
}

TEST_F(ParticleRenderTest, SpinningSpriteFacesTheCamera) {
  IDirect3DTexture9* glow = Texture(MakeGlowSprite());
  const D3DXVECTOR3 at(0.0f, 3.0f, 2.0f);
  HSrand(5);
  CHSprite sprite(2.0f, 2.0f, &at, true);
  sprite.Update(kFrame);
  const Measure m = Draw(sprite, glow);
  // Centred where (0, 3, 2) projects: right of the middle (+y is the
  // camera's right) and above it, about 7.7 pixels per unit at 20 units.
  ExpectNear(m, 475, 87.2f, 48.5f);
}

TEST_F(ParticleRenderTest, BandBetweenTwoPointsFacesTheCamera) {
  IDirect3DTexture9* beam = Texture(MakeBeamBand());
  const D3DXVECTOR3 start(0.0f, -6.0f, -3.0f), end(5.0f, 6.0f, 3.0f);
  CHAutoSprite band(&start, &end, 0.8f);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  band.SetParentMatrix(&identity);
  band.Update(kFrame);
  const Measure m = Draw(band, beam);
  ExpectNear(m, 808, 57.8f, 67.1f);
}

}  // namespace
