// The post-effect pass over the finished scene: a bloom in two effect passes
// (a bright, blurred copy of the scene at 256 × 192, added back onto the
// screen) and, while an explosion burns, a radial blur centred on it, laid
// over the screen by the same whole-screen pass. Owns its
// render-target textures (default pool: released before a device reset and
// made again after it); the three effects stay in the effect cache.
#pragma once
#include <vector>

#include "platform/HGraphicsDevice.h"
#include "platform/HMath.h"
#include "platform/HResult.h"
#include "Halvo/render/HVertex.h"

class CHEffectManager;
struct CHEffectRecord;

// The explosion blur: centre x and y as fractions of the screen (x from the
// left, y from the top) and the strength 0..1. (0.5, 0.5, 0) at start-up and
// when the player's ship loads; burning fighter explosions write it every frame.
extern D3DXVECTOR3 g_ExplosionBlur;

class CHPostEffects {
 public:
  static constexpr UINT kSmallWidth = 256;
  static constexpr UINT kSmallHeight = 192;
  static constexpr UINT kBlurWidth = 256;
  static constexpr UINT kBlurHeight = 192;

  CHPostEffects() = default;
  ~CHPostEffects() { ReleaseBloom(); }
  CHPostEffects(const CHPostEffects&) = delete;
  CHPostEffects& operator=(const CHPostEffects&) = delete;

  // Makes the textures of both effects for the device's current back buffer
  // and looks up "bloom2.fx", "bloom3.fx" and "blur.fx" in the effect cache.
  // E_FAIL without a device. An effect that is missing, or has fewer texture
  // parameters than its pass binds, disables that pass with a log line.
  HRESULT CreateBloom(IDirect3DDevice9* device, CHEffectManager* effects);
  // Releases every texture and surface; the effect records stay cached. 0.
  HRESULT ReleaseBloom();
  // Render target 0 is the back buffer holding the finished scene: the
  // explosion blur (when "usemotionblur" is on and the strength is above 0),
  // then the bloom. Leaves render target 0 on the back buffer. S_OK.
  HRESULT RenderBloom();

  // Whether each pass has everything it needs.
  bool BloomReady() const;
  bool BlurReady() const;

  IDirect3DDevice9* m_pDevice = nullptr;
  IDirect3DTexture9* m_pSmallTexture = nullptr;
  IDirect3DTexture9* m_pBlurTargetTexture = nullptr;
  IDirect3DTexture9* m_pTinyTexture = nullptr;
  // The bright pass reads the small texture; it renders into this second
  // texture of the same size, never into the texture it samples.
  IDirect3DTexture9* m_pSmallWorkTexture = nullptr;
  IDirect3DSurface9* m_pSmallSurface = nullptr;
  IDirect3DSurface9* m_pBlurTargetSurface = nullptr;
  IDirect3DSurface9* m_pTinySurface = nullptr;
  IDirect3DSurface9* m_pSmallWorkSurface = nullptr;
  IDirect3DSurface9* m_pBackBufferSurface = nullptr;
  IDirect3DSurface9* m_pDepthSurface = nullptr;
  CHEffectRecord* m_pBloom2 = nullptr;
  CHEffectRecord* m_pBloom3 = nullptr;
  CHEffectRecord* m_pBlur = nullptr;
  // The texture-typed parameters of each effect, in declaration order.
  std::vector<D3DXHANDLE> m_Bloom2Textures;
  std::vector<D3DXHANDLE> m_Bloom3Textures;
  std::vector<D3DXHANDLE> m_BlurTextures;
  // Triangle strips over the back buffer, the small textures and the blur textures.
  Vertex28 m_ScreenQuad[4]{};
  Vertex28 m_SmallQuad[4]{};
  Vertex28 m_BlurQuad[4]{};

 private:
  // Draws each pass of an effect over a quad; false when it cannot begin.
  void DrawEffectQuad(CHEffectRecord* record, const Vertex28* quad);
  // The bright pass over the small scene; returns the texture holding the glow.
  IDirect3DTexture9* DrawBrightPass();
};

// Four screen vertices covering X × Y pixels as a strip: (X − 0.5, −0.5),
// (X − 0.5, Y − 0.5), (−0.5, −0.5), (−0.5, Y − 0.5) with texture coordinates
// (1, 0), (1, 1), (0, 0), (0, 1), z 1, rhw 1, opaque white.
void HMakeScreenQuad(Vertex28 quad[4], float width, float height);
