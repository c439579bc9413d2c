// The renderer: owns the device, its presentation parameters, the texture and
// effect caches, the dynamic interface buffers, the render targets and the
// radial grid, the lights and the loading screen. One global object,
// g_Graphics; other components reach its device and caches directly.
//
// This file holds the device lifecycle: Init (device creation with its format
// and multisampling choice), the default states, the loading screen,
// RestoreDevice on every activation, and Shutdown. The frame itself (the
// render queues and Render) is in HGraphicsRender.cpp, the camera in
// HGraphicsCamera.cpp and the point lights in HGraphicsLights.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/HGraphicsDevice.h"
#include "platform/HMath.h"
#include "Halvo/render/HMeshRecord.h"
#include "Halvo/render/HPostEffects.h"
#include "platform/HResult.h"
#include "Halvo/render/HVertex.h"
#include "Halvo/render/HTextRecord.h"
#include "platform/HWindowSystem.h"

class CHCamera;
class CHGameObject;
class CHSceneObject;
class CHTextureManager;
class CHWindow;
class CHEffectManager;
class CHFont;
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

  // --- Mesh records ---
  // The shared record of a mesh key (compared lower-cased): the first
  // geometry registered under a key is the one every later caller gets, and
  // the arguments of later calls are ignored. An empty handle, and no record,
  // when either count is 0, the arrays are missing, an index reaches past the
  // vertices, or a buffer cannot be made or filled.
  HMeshHandle AddMesh(const std::string& name, const Vertex48* vertices, const uint16_t* indices,
                      uint32_t vertexCount, uint32_t indexCount);
  // The record of a handle; null for an empty handle or one issued before
  // the last ReleaseMeshes.
  const CHMeshRecord* ResolveMesh(HMeshHandle handle) const;
  // Releases every record's buffers and empties the cache (level change, shutdown).
  void ReleaseMeshes();
  size_t MeshCount() const { return m_MeshRecords.size(); }
  std::vector<CHMeshRecord> m_MeshRecords;
  std::unordered_map<std::string, uint32_t> m_MeshIndex;
  uint32_t m_MeshGeneration = 1;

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

  // --- Render targets and post effects ---
  // The bloom and explosion-blur resources (made while the post-effect pass is active).
  CHPostEffects m_PostEffects;
  // The screen feedback over the scene, before the glow objects: the radial
  // zoom blur (zoom target above 200, with the grid "radial" built at start-up)
  // and the colour composite ("motionblur" above 0), both drawn from a copy of
  // the back buffer in the feedback texture. Leaves the vertex format on Vertex48.
  void ApplyScreenFeedback();
  // The bloom and explosion-blur pass before the interface; nothing unless
  // the post-effect pass is active. Leaves render target 0 on the back buffer.
  void ApplyPostEffects();
  bool RadialBlurRuns() const;
  bool CompositeRuns() const;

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
  // Light 1 to 7: a point light at a position, switched off by the frame's
  // ageing 2 s of game time after it was last set. Index 0 (the sun) is refused.
  HRESULT SetPointLight(DWORD index, const D3DXVECTOR3* position, const D3DXCOLOR* colour, float range,
                        float attenuation1);
  HRESULT DisableLight(DWORD index);
  BOOL IsLightEnabled(DWORD index);
  // Once per presented frame: ages lights 1 to 7 by game speed × frame time and
  // switches off the enabled ones that reached 2 s.
  void AgeLights(float frameTime);

  // --- Camera, frustum and projection ---
  // Makes the camera current: view, inverse view, both projections, the
  // view-projection and the frustum planes; moves the sound listener at most
  // twice a second when asked to.
  HRESULT SetCamera(const CHCamera* camera, bool moveListener);
  const D3DXVECTOR3* GetCameraPosition() const { return &m_CameraEye; }
  const D3DXVECTOR3* GetCameraTarget() const { return &m_CameraLookAt; }
  const D3DXVECTOR3* GetViewDirection() const { return &m_ViewDirection; }
  const D3DXVECTOR3* GetCameraUp() const { return &m_CameraUp; }
  const D3DXMATRIX* GetInverseView() const { return &m_InverseView; }
  const D3DXMATRIX* GetViewProjection() const { return &m_ViewProjection; }
  // The point in screen pixels, (0, 0) top left; z is the clip depth before
  // the division by w (negative in front of the near plane or behind the eye).
  D3DXVECTOR3* ProjectToScreen(D3DXVECTOR3* out, const D3DXVECTOR3* point) const;
  // False when the axis-aligned box lies wholly outside one frustum plane.
  bool IsBoxInFrustum(const D3DXVECTOR3* max, const D3DXVECTOR3* min) const;
  D3DXVECTOR3 m_CameraEye{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_CameraLookAt{1.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_CameraUp{0.0f, 0.0f, 1.0f};
  D3DXVECTOR3 m_ViewDirection{1.0f, 0.0f, 0.0f};
  D3DXMATRIX m_View{};
  D3DXMATRIX m_InverseView{};
  D3DXMATRIX m_SceneProjection{};
  D3DXMATRIX m_BackgroundProjection{};
  D3DXMATRIX m_ViewProjection{};
  // Near, far, left, right, top, bottom; normals point inwards, not normalised.
  D3DXPLANE m_Frustum[6]{};

  // --- Render queues ---
  // Registers the parts of a visible game object that is in view (or always drawn).
  void AddGameObject(CHGameObject* object);
  // Registers a visible scene object with indices, and its children whatever
  // its own flag says.
  void AddObject(CHSceneObject* object);
  // Sorts one registered object into the queue of its render kind and blend flag.
  void QueueObject(CHSceneObject* object);
  void SetCompositeColor(uint8_t red, uint8_t green, uint8_t blue);
  // The colour of the composite quad: alpha "motionblur" × 0.5 × 255, held
  // to 0..255, over the composite colour.
  D3DCOLOR GetCompositeQuadColor() const;
  // Empties the frame list, the six queues and the interface lists.
  void ClearFrameLists();
  // Texture group of a queue: the address of an object's first texture slot,
  // or null for objects without slots.
  using TextureGroupList = std::vector<std::pair<const void*, std::vector<CHSceneObject*>>>;
  using EffectGroupList = std::vector<std::pair<std::string, TextureGroupList>>;
  // Frame list: objects by mesh key + "1", keys in first-registration order.
  std::vector<std::pair<std::string, std::vector<CHSceneObject*>>> m_FrameList;
  std::unordered_map<std::string, size_t> m_FrameIndex;
  // Queue [render kind][blend flag]: effect groups in first-queueing order.
  EffectGroupList m_Queues[3][2];
  // Buffers of the mesh record bound last; reset when no record is bound.
  const void* m_BoundMeshVB = nullptr;
  const void* m_BoundMeshIB = nullptr;

  // --- Interface entries and batches ---
  // One queued window quad or text, in queueing order.
  struct InterfaceEntry {
    std::string effectName;
    std::string textureName;  // empty for a text
    CHWindow* window = nullptr;  // null for a text
    bool isText = false;
    CHTextRecord text;
  };
  // A run of quads with one effect and texture, or one text, in drawing order.
  struct InterfaceBatch {
    std::string effectName;
    std::string textureName;
    uint32_t firstVertex = 0;
    uint32_t firstIndex = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    bool isText = false;
    CHTextRecord text;
  };
  std::vector<InterfaceEntry> m_InterfaceEntries;
  std::vector<InterfaceBatch> m_InterfaceBatches;
  // Queues a visible window's quad (isText false) or a text (isText true).
  void AddInterfaceEntry(CHWindow* window, bool isText, const CHTextRecord& text);
  // Copies the queued quads into the interface buffers and groups them into
  // batches; fails when a buffer cannot be locked or unlocked.
  HRESULT BuildInterfaceBatches();
  // The interface pass: draws the batches in order; fails at the first draw
  // that fails.
  HRESULT DrawInterface();
  // Empties the entries and batches (end of a frame, or a dropped frame).
  void ClearInterfaceEntries();

  // Fonts
  // The font table: fonts by the name the font list gives them, filled once
  // by LoadFontTable and never holding a null entry.
  std::unordered_map<std::string, CHFont*> m_Fonts;
  // Reads the font list "fonts.txt" into the font table.
  void LoadFontTable();
  // The font of that name, or null when the table has none (the table is not changed).
  CHFont* FindFont(const std::string& name) const;
  // Enters a font under a name, replacing (and deleting) an earlier one.
  void AddFont(const std::string& name, CHFont* font);
  // The lost-device and reset-device steps of every font.
  void FontsLost();
  void FontsReset();
  // Deletes every font (before the device goes).
  void FreeFonts();

 private:
  // The quad of the loading picture: the window "warning" of the whole
  // screen, at (0, 0), with texture offset (0, 0) and extent (W, E).
  void BuildLoadingQuad(Vertex28 quad[4]) const;
  // Sets the loading screen's states and texture and draws its quad; inside a scene.
  void DrawLoadingPicture();

  // Render queues: one queue's effect groups drawn with their texture groups.
  HRESULT DrawQueue(int kind, int blend);
  HRESULT DrawQueueObject(CHSceneObject* object);
  void SetOpaquePassStates();
  void SetAdditivePassStates();
  // Four screen vertices over the whole screen as a strip, in one colour.
  void DrawFullScreenQuad(D3DCOLOR colour);
};

extern CHGraphics* g_Graphics;
// Game speed: 1 while playing, 0 while paused (kept by the game); the point
// lights age by it.
extern float g_GameSpeed;
// The view range the guns choose; a "change_camera" command zooms to it.
extern float g_TargetRange;
