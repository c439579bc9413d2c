// The null graphics backend: a device that draws nothing but keeps every
// state it is given and records every call, so tests can check what the
// renderer asked for and in which order. Capability questions are answered
// "yes" unless a test configures otherwise; any call can be made to fail.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/HEffectFormat.h"
#include "platform/HGraphicsDevice.h"

// What the null adapter answers. Shared by the factory and the devices it
// makes, so a test can keep it and change it between calls.
struct HNullAdapterConfig {
  // Full-screen display formats the adapter accepts (CheckDeviceType);
  // windowed checks always succeed.
  std::set<D3DFORMAT> displayFormats = {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8,
                                        D3DFMT_X8R8G8B8};
  // Non-maskable multisampling and its number of quality levels.
  bool multisample = true;
  DWORD multisampleQualityLevels = 4;
  D3DCAPS9 caps = [] {
    D3DCAPS9 c;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    c.PixelShaderVersion = D3DPS_VERSION(2, 0);
    c.VertexShaderVersion = D3DVS_VERSION(2, 0);
    c.MaxAnisotropy = 16;
    c.MaxTextureWidth = 4096;
    c.MaxTextureHeight = 4096;
    c.MaxActiveLights = 8;
    return c;
  }();
  // Calls that fail, by name ("CreateDevice", "Reset", "Clear", "BeginScene",
  // "CreateVertexBuffer", "CreateTexture", "Lock", ...), with the code returned.
  std::map<std::string, HRESULT> failures;
  // What TestCooperativeLevel answers.
  HRESULT cooperativeLevel = S_OK;
};

// One draw call as the device saw it.
struct HNullDraw {
  std::string call;  // "DrawIndexedPrimitiveUP", "DrawPrimitive", ...
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  DWORD fvf = 0;
  UINT numVertices = 0;
  UINT primitiveCount = 0;
  UINT stride = 0;
  std::vector<uint8_t> vertices;   // copied for the UP calls
  std::vector<uint16_t> indices;   // copied for the indexed UP call
  const void* texture0 = nullptr;  // identity of the texture bound to stage 0 (never dereferenced)
  bool inScene = false;            // between BeginScene and EndScene
};

// Objects of the null backend alive in the process, by kind; tests check that
// nothing is left over after a release.
struct HNullLiveCounts {
  int textures = 0;
  int surfaces = 0;
  int vertexBuffers = 0;
  int indexBuffers = 0;
  int effects = 0;
  int devices = 0;
  int total() const { return textures + surfaces + vertexBuffers + indexBuffers + effects + devices; }
};
const HNullLiveCounts& HNullLiveObjects();

class CHNullDevice;

// The factory of the null backend.
class CHNullDirect3D : public IDirect3D9 {
 public:
  explicit CHNullDirect3D(std::shared_ptr<HNullAdapterConfig> config);

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

  // Every question asked, in order ("CheckDeviceType <format> <format> <windowed>", ...).
  std::vector<std::string> m_Calls;

 private:
  std::shared_ptr<HNullAdapterConfig> m_Config;
};

// Installs the null backend; every Direct3DCreate9 afterwards makes a factory
// answering from `config` (a default one when null). Returns the config.
std::shared_ptr<HNullAdapterConfig> InstallNullGraphicsBackend(std::shared_ptr<HNullAdapterConfig> config = nullptr);

class CHNullDevice : public IDirect3DDevice9 {
 public:
  CHNullDevice(std::shared_ptr<HNullAdapterConfig> config, HWND window, DWORD behaviorFlags,
               const D3DPRESENT_PARAMETERS& parameters);
  ~CHNullDevice() override;

  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion) override;

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;

  using IDirect3DDevice9::SetTransform;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT GetMaterial(D3DMATERIAL9* material) override;

  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             void* sharedHandle) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                            void* sharedHandle) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int baseVertex, UINT minIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                 UINT stride) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, void* sharedHandle) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT CreateEffect(const CHEffectSource& source, ID3DXEffectPool* pool, ID3DXEffect** effect,
                       std::string* messages) override;
  HRESULT GetRenderTargetPixels(IDirect3DSurface9* surface, std::vector<uint32_t>* pixels, UINT* width,
                                UINT* height) override;

  // --- What tests look at ---
  // Every call in order: "SetRenderState D3DRS_LIGHTING 0x1", "Clear 0x3 0xFF000000 1 0", "BeginScene", ...
  std::vector<std::string> m_Calls;
  std::vector<HNullDraw> m_Draws;
  D3DPRESENT_PARAMETERS m_Parameters;  // as created, then as last reset
  HWND m_Window = nullptr;
  DWORD m_BehaviorFlags = 0;
  int m_SceneDepth = 0;  // 1 between BeginScene and EndScene
  int m_Presents = 0;
  int m_Resets = 0;
  // Index of the first recorded call equal to `call` at or after `from`; -1 when none.
  int FindCall(const std::string& call, size_t from = 0) const;
  // Off: calls and draws are only counted (m_CallCount, m_DrawCount), not
  // kept; benchmarks measure the engine, not the recording.
  bool m_Recording = true;
  size_t m_CallCount = 0;
  size_t m_DrawCount = 0;
  // Called by the device's own objects and effects.
  void Record(const std::string& call) {
    ++m_CallCount;
    if (m_Recording) m_Calls.push_back(call);
  }
  void RecordFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
  HRESULT Failure(const char* call) const;
  // Default-pool resources of this device still alive (Reset fails while any is).
  std::shared_ptr<int> m_DefaultPoolAlive = std::make_shared<int>(0);
  std::shared_ptr<HNullAdapterConfig> m_Config;

 private:
  void ResetStates();
  // Counts a call while recording is off and says so; its text is then not formatted.
  bool CountOnly();
  // Counts a draw while recording is off and says so; the draw itself is then not built.
  bool CountDrawOnly();
  void RecordDraw(HNullDraw draw);
  bool DrawableLayout(UINT stride) const;

  DWORD m_RenderStates[HRS_COUNT] = {};
  DWORD m_SamplerStates[HMAX_STAGES][HSAMP_COUNT] = {};
  DWORD m_StageStates[HMAX_STAGES][HTSS_COUNT] = {};
  IDirect3DBaseTexture9* m_Textures[HMAX_STAGES] = {};
  D3DMATRIX m_Transforms[HTS_COUNT] = {};
  D3DLIGHT9 m_Lights[HMAX_LIGHTS] = {};
  BOOL m_LightEnabled[HMAX_LIGHTS] = {};
  D3DMATERIAL9 m_Material;
  DWORD m_FVF = 0;
  IDirect3DVertexBuffer9* m_Stream = nullptr;
  IDirect3DIndexBuffer9* m_Indices = nullptr;
  IDirect3DSurface9* m_BackBuffer = nullptr;
  IDirect3DSurface9* m_DepthSurface = nullptr;
  IDirect3DSurface9* m_RenderTarget = nullptr;
  IDirect3DSurface9* m_CurrentDepth = nullptr;
};
