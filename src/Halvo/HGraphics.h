// The renderer: owns the device, its presentation parameters, the texture and
// effect caches, the dynamic interface buffers, the render targets and the
// radial grid, the lights and the loading screen. One global object,
// g_Graphics; other components reach its device and caches directly.
//
// This file holds the device lifecycle: Init (device creation with its format
// and multisampling choice), the default states, the loading screen,
// RestoreDevice on every activation, and Shutdown. The per-frame render queues
// and the post-effect pass are added to Render later; until then Render shows
// the loading picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "HGraphicsDevice.h"
#include "HMath.h"
#include "HResult.h"
#include "HVertex.h"
#include "HWindowSystem.h"

class CHTextureManager;
class CHEffectManager;
struct CHEffectRecord;

// The corners of the clip-space box, near plane (z 0) then far plane (z 1),
// each left-bottom, right-bottom, left-top, right-top. Filled by the renderer's
// constructor; read by the camera set-up.
extern D3DXVECTOR4 g_ClipCorners[8];

class CHGraphics {
 public:
  CHGraphics();
  virtual ~CHGraphics();
  CHGraphics(const CHGraphics&) = delete;
  CHGraphics& operator=(const CHGraphics&) = delete;

  // Creates the device for the window and everything that depends on it;
  // negative on failure (the caller logs "Can't init graphics").
  HRESULT Init(HWND window);
  // The aspect ratio and the default device states.
  void SetDefaultStates();
  // Draws and presents one frame showing the loading picture.
  void DrawLoadingScreen();
  // Releases the device-dependent resources, resets the device and makes them
  // again; runs on every activation of the window.
  void RestoreDevice();
  // Releases everything the renderer owns.
  void Shutdown();
  // Draws one frame. Frames are dropped (S_OK) while the device is lost.
  HRESULT Render();

  // The interface vertex and index buffers (dynamic, default pool).
  HRESULT CreateBuffers();
  void ReleaseBuffers();
  // Kept back-buffer and depth surfaces, the feedback and interface-layer
  // textures and the radial grid's buffers.
  void CreateRenderTargets();
  void ReleaseRenderTargets();

  // Light 0, the sun: keeps direction and colour (and the colour's byte form),
  // sets the light and enables it.
  HRESULT SetSunLight(const D3DXVECTOR3* direction, const D3DXCOLOR* colour);

  // The effect a draw should use: the cached effect of that name, else
  // "simple.fx"; null when neither can be had, and the draw is then skipped.
  CHEffectRecord* GetDrawEffect(const std::string& name);

  // --- Device ---
  IDirect3D9* m_pD3D = nullptr;
  IDirect3DDevice9* m_pDevice = nullptr;
  D3DPRESENT_PARAMETERS m_PresentParameters;
  bool m_Multisampling = false;
  float m_AspectRatio = 0.0f;
  float m_ListenerTimer = 0.0f;

  // --- Caches ---
  CHTextureManager* m_pTextureManager = nullptr;
  CHEffectManager* m_pEffectManager = nullptr;

  // --- Interface buffers ---
  static constexpr uint32_t kInterfaceVertices = 32768;
  static constexpr uint32_t kInterfaceIndices = 131072;
  IDirect3DVertexBuffer9* m_pInterfaceVB = nullptr;
  IDirect3DIndexBuffer9* m_pInterfaceIB = nullptr;

  // --- Render targets ---
  IDirect3DSurface9* m_pBackBufferSurface = nullptr;
  IDirect3DSurface9* m_pDepthSurface = nullptr;
  IDirect3DTexture9* m_pFeedbackTexture = nullptr;
  IDirect3DSurface9* m_pFeedbackSurface = nullptr;
  bool m_FeedbackAvailable = false;
  IDirect3DTexture9* m_pInterfaceTexture = nullptr;
  IDirect3DSurface9* m_pInterfaceSurface = nullptr;
  bool m_PostEffectActive = false;

  // --- Radial grid of the zoom blur (built when the "radial" setting is on) ---
  struct RadialGrid {
    std::vector<Vertex28> baseVertices;
    std::vector<Vertex28> workVertices;
    std::vector<D3DXVECTOR2> directions;
    std::vector<uint16_t> indices;
    int columns = 0;
    int rows = 0;
    int vertexCount = 0;
    float strength = 0.0f;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    // Drawn only when the arrays exist and both buffers could be made and filled.
    bool Ready() const { return vertexCount > 0 && vertexBuffer && indexBuffer; }
  };
  RadialGrid m_RadialGrid;
  void BuildRadialGrid();
  void FreeRadialGrid();

  // --- Frame ---
  float m_ZoomTarget = 200.0f;
  float m_ZoomValue = 200.0f;
  uint8_t m_CompositeColor[3] = {255, 255, 255};

  // --- Lights ---
  D3DXVECTOR3 m_SunDirection{0.0f, 0.0f, 0.0f};
  D3DXCOLOR m_SunColor{0.0f, 0.0f, 0.0f, 0.0f};
  D3DCOLOR m_SunColorBytes = 0;
  D3DXCOLOR m_SceneAmbient{0.0f, 0.0f, 0.0f, 0.0f};
  float m_LightAges[7] = {};

  // --- Interface entries and batches ---
  // The interface pass of a frame: draws the batches built from the interface
  // entries added since the last frame, then clears them.
  void DrawInterface();

 private:
  // The quad of the loading picture: the window "warning" of the whole
  // screen, at (0, 0), with texture offset (0, 0) and extent (W, E).
  void BuildLoadingQuad(Vertex28 quad[4]) const;
  // Sets the loading screen's states and texture and draws its quad; inside a scene.
  void DrawLoadingPicture();
};

extern CHGraphics* g_Graphics;
