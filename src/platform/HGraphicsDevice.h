// The graphics device the renderer draws through.
//
// The renderer is written against a fixed-function style device: render,
// sampler and texture-stage states, world/view/projection transforms, eight
// lights and a material, two vertex layouts (the 48-byte lit vertex and the
// 28-byte pretransformed screen vertex), 16-bit indices, triangle lists and
// strips, dynamic and managed buffers, render-target textures with whole
// surface copies, present and reset, plus compiled effects and textures made
// from image bytes. This header names exactly that set; the values of every
// enumeration are this project's own.
//
// Conventions kept on the engine side by every backend:
// - row-vector matrices, left-handed view space, clip depth 0..1;
// - colours are 0xAARRGGBB in memory and in vertices;
// - screen vertices (XYZRHW) are in pixels, with pixel centres at integer
//   coordinates: a quad from (-0.5, -0.5) to (W - 0.5, H - 0.5) covers W x H
//   pixels exactly;
// - front faces are clockwise on the screen; D3DCULL_CCW removes the
//   counter-clockwise ones.
//
// Objects are reference counted: Release() drops one reference and deletes
// the object at zero. Every out pointer of a Create/Get call holds one
// reference for the caller.
//
// The backend is chosen once at start-up: the program entry installs the real
// one with SetGraphicsBackend, tests install the null one. Engine code calls
// Direct3DCreate9 and never knows which one runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/HResult.h"
#include "platform/HWindowSystem.h"

typedef unsigned int UINT;

// The BOOL values the device calls take.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// ---------------------------------------------------------------------------
// Result codes of the device and the effect and texture utilities.
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// ---------------------------------------------------------------------------
// Plain records.

struct D3DMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

struct D3DVECTOR {
  float x, y, z;
};

struct D3DCOLORVALUE {
  float r, g, b, a;
};

typedef uint32_t D3DCOLOR;  // 0xAARRGGBB

constexpr D3DCOLOR D3DCOLOR_ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}

struct RECT {
  long left, top, right, bottom;
};

// ---------------------------------------------------------------------------
// Enumerations.

enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };

enum D3DFORMAT : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8,
  D3DFMT_X8R8G8B8,
  D3DFMT_R5G6B5,
  D3DFMT_X1R5G5B5,
  D3DFMT_A1R5G5B5,
  D3DFMT_DXT5,
  D3DFMT_D16,
  D3DFMT_D24S8,
  D3DFMT_INDEX16,
};

enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

// Usage flags.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

// Lock flags.
constexpr DWORD D3DLOCK_READONLY = 0x10;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;

// Clear flags.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// Flexible vertex format bits; the device accepts exactly the two layouts
// below (other combinations fail with D3DERR_INVALIDCALL at draw time).
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
// The 48-byte lit vertex: position, normal, diffuse, specular, two uv sets.
constexpr DWORD HFVF_VERTEX48 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;  // 0x2D2
// The 28-byte pretransformed screen vertex: x, y, z, rhw, diffuse, one uv set.
constexpr DWORD HFVF_VERTEX28 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144
static_assert(HFVF_VERTEX48 == 0x2D2 && HFVF_VERTEX28 == 0x144);

enum D3DPRIMITIVETYPE : uint32_t { D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5 };

enum D3DTRANSFORMSTATETYPE : uint32_t { D3DTS_VIEW = 0, D3DTS_PROJECTION = 1, D3DTS_WORLD = 2 };
constexpr UINT HTS_COUNT = 3;

enum D3DRENDERSTATETYPE : uint32_t {
  D3DRS_ZENABLE = 0,
  D3DRS_ZWRITEENABLE,
  D3DRS_ZFUNC,
  D3DRS_ALPHABLENDENABLE,
  D3DRS_SRCBLEND,
  D3DRS_DESTBLEND,
  D3DRS_BLENDOP,
  D3DRS_ALPHATESTENABLE,
  D3DRS_ALPHAREF,
  D3DRS_ALPHAFUNC,
  D3DRS_CULLMODE,
  D3DRS_LIGHTING,
  D3DRS_AMBIENT,
  D3DRS_LOCALVIEWER,
  D3DRS_NORMALIZENORMALS,
  D3DRS_SPECULARENABLE,
  D3DRS_DITHERENABLE,
  D3DRS_CLIPPING,
  D3DRS_FOGENABLE,
  D3DRS_MULTISAMPLEANTIALIAS,
  D3DRS_DIFFUSEMATERIALSOURCE,
  D3DRS_SPECULARMATERIALSOURCE,
  D3DRS_AMBIENTMATERIALSOURCE,
  D3DRS_EMISSIVEMATERIALSOURCE,
  D3DRS_COLORWRITEENABLE,
  HRS_COUNT
};

// Values of the render states.
enum D3DBLEND : uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE,
  D3DBLEND_SRCCOLOR,
  D3DBLEND_INVSRCCOLOR,
  D3DBLEND_SRCALPHA,
  D3DBLEND_INVSRCALPHA,
  D3DBLEND_DESTALPHA,
  D3DBLEND_INVDESTALPHA,
  D3DBLEND_DESTCOLOR,
  D3DBLEND_INVDESTCOLOR,
};
enum D3DBLENDOP : uint32_t {
  D3DBLENDOP_ADD = 1,
  D3DBLENDOP_SUBTRACT,
  D3DBLENDOP_REVSUBTRACT,
  D3DBLENDOP_MIN,
  D3DBLENDOP_MAX,
};
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW, D3DCULL_CCW };
enum D3DCMPFUNC : uint32_t {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS,
  D3DCMP_EQUAL,
  D3DCMP_LESSEQUAL,
  D3DCMP_GREATER,
  D3DCMP_NOTEQUAL,
  D3DCMP_GREATEREQUAL,
  D3DCMP_ALWAYS,
};
enum D3DMATERIALCOLORSOURCE : uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1, D3DMCS_COLOR2 };
enum D3DZBUFFERTYPE : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
constexpr DWORD D3DCOLORWRITEENABLE_ALL = 0xF;

enum D3DSAMPLERSTATETYPE : uint32_t {
  D3DSAMP_ADDRESSU = 0,
  D3DSAMP_ADDRESSV,
  D3DSAMP_MAGFILTER,
  D3DSAMP_MINFILTER,
  D3DSAMP_MIPFILTER,
  D3DSAMP_MAXANISOTROPY,
  HSAMP_COUNT
};
enum D3DTEXTUREADDRESS : uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP };
enum D3DTEXTUREFILTERTYPE : uint32_t {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT,
  D3DTEXF_LINEAR,
  D3DTEXF_ANISOTROPIC,
};

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
  D3DTSS_COLOROP = 0,
  D3DTSS_COLORARG1,
  D3DTSS_COLORARG2,
  D3DTSS_ALPHAOP,
  D3DTSS_ALPHAARG1,
  D3DTSS_ALPHAARG2,
  D3DTSS_TEXCOORDINDEX,
  HTSS_COUNT
};
enum D3DTEXTUREOP : uint32_t {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1,
  D3DTOP_SELECTARG2,
  D3DTOP_MODULATE,
};
// Texture-stage arguments.
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;

// Texture stages and samplers the device keeps (the combiners evaluate 0 and 1).
constexpr UINT HMAX_STAGES = 8;

// Releases a device object when there is one and clears the pointer.
template <class T>
void SafeRelease(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// The render, sampler and texture-stage states every device starts with (and
// returns to on a reset); both backends fill their state tables from here.
void HDefaultDeviceStates(DWORD (&renderStates)[HRS_COUNT], DWORD (&samplerStates)[HMAX_STAGES][HSAMP_COUNT],
                          DWORD (&stageStates)[HMAX_STAGES][HTSS_COUNT]);
// Lights the device keeps.
constexpr UINT HMAX_LIGHTS = 8;

enum D3DLIGHTTYPE : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1 };
enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1 };
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr DWORD D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x2;

// Behaviour flags of CreateDevice.
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

// Device capabilities.
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) { return 0xFFFF0000u | (major << 8) | minor; }
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) { return 0xFFFE0000u | (major << 8) | minor; }

// ---------------------------------------------------------------------------
// Records passed to and from the device.

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth = 0;
  UINT BackBufferHeight = 0;
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  UINT BackBufferCount = 0;
  D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
  DWORD MultiSampleQuality = 0;
  D3DSWAPEFFECT SwapEffect = static_cast<D3DSWAPEFFECT>(0);
  HWND hDeviceWindow = nullptr;
  BOOL Windowed = 0;
  BOOL EnableAutoDepthStencil = 0;
  D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  DWORD Flags = 0;
  UINT FullScreen_RefreshRateInHz = 0;
  UINT PresentationInterval = 0;
};

struct D3DCAPS9 {
  DWORD DevCaps = 0;
  DWORD PixelShaderVersion = 0;
  DWORD VertexShaderVersion = 0;
  DWORD MaxAnisotropy = 1;
  DWORD MaxTextureWidth = 0;
  DWORD MaxTextureHeight = 0;
  DWORD MaxActiveLights = 0;
};

struct D3DLIGHT9 {
  D3DLIGHTTYPE Type = D3DLIGHT_DIRECTIONAL;
  D3DCOLORVALUE Diffuse{};
  D3DCOLORVALUE Specular{};
  D3DCOLORVALUE Ambient{};
  D3DVECTOR Position{};
  D3DVECTOR Direction{};
  float Range = 0.0f;
  float Falloff = 0.0f;
  float Attenuation0 = 0.0f;
  float Attenuation1 = 0.0f;
  float Attenuation2 = 0.0f;
  float Theta = 0.0f;
  float Phi = 0.0f;
};

struct D3DMATERIAL9 {
  D3DCOLORVALUE Diffuse{};
  D3DCOLORVALUE Ambient{};
  D3DCOLORVALUE Specular{};
  D3DCOLORVALUE Emissive{};
  float Power = 0.0f;
};

enum D3DRESOURCETYPE : uint32_t { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };

struct D3DSURFACE_DESC {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
  DWORD MultiSampleQuality = 0;
  UINT Width = 0;
  UINT Height = 0;
};

// A locked texture level. Every colour format is held as 32-bit 0xAARRGGBB
// texels in memory whatever format the texture reports (16-bit and DXT5
// textures are kept at full precision), so Pitch is at least Width * 4.
struct D3DLOCKED_RECT {
  int Pitch = 0;
  void* pBits = nullptr;
};

struct D3DVERTEXBUFFER_DESC {
  DWORD Usage = 0;
  DWORD FVF = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  UINT Size = 0;
};

struct D3DINDEXBUFFER_DESC {
  D3DFORMAT Format = D3DFMT_INDEX16;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  UINT Size = 0;
};

// ---------------------------------------------------------------------------
// Device objects.

// Reference counting shared by every device object.
class IHUnknown {
 public:
  IHUnknown(const IHUnknown&) = delete;
  IHUnknown& operator=(const IHUnknown&) = delete;
  DWORD AddRef() { return ++m_RefCount; }
  DWORD Release() {
    DWORD left = --m_RefCount;
    if (left == 0) delete this;
    return left;
  }
  DWORD RefCount() const { return m_RefCount; }

 protected:
  IHUnknown() = default;
  virtual ~IHUnknown() = default;

 private:
  DWORD m_RefCount = 1;
};

class IDirect3DSurface9 : public IHUnknown {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
};

class IDirect3DBaseTexture9 : public IHUnknown {
 public:
  // The most detailed level the device samples (0 = full detail); returns the
  // previous value.
  virtual DWORD SetLOD(DWORD lod) = 0;
  virtual DWORD GetLOD() = 0;
  virtual DWORD GetLevelCount() = 0;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // The surface of one level (a new reference); render targets draw into it
  // and StretchRect copies from and to it.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
  // Maps a level's texels (0xAARRGGBB, see D3DLOCKED_RECT); rect null = all.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DVertexBuffer9 : public IHUnknown {
 public:
  // offset and size in bytes; size 0 with offset 0 locks the whole buffer.
  // A range past the end fails with D3DERR_INVALIDCALL.
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IDirect3DIndexBuffer9 : public IHUnknown {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

// ---------------------------------------------------------------------------
// Effects (see HEffectFormat.h for the file format and the shared part of the
// implementation).

// A parameter, technique or pass handle. Every call that takes one also takes
// the name as a plain string.
typedef const char* D3DXHANDLE;

enum D3DXPARAMETER_TYPE : uint32_t { D3DXPT_VOID = 0, D3DXPT_FLOAT = 3, D3DXPT_TEXTURE = 5 };
enum D3DXPARAMETER_CLASS : uint32_t { D3DXPC_SCALAR = 0, D3DXPC_VECTOR = 1, D3DXPC_OBJECT = 5 };

struct D3DXPARAMETER_DESC {
  const char* Name = nullptr;
  D3DXPARAMETER_CLASS Class = D3DXPC_SCALAR;
  D3DXPARAMETER_TYPE Type = D3DXPT_VOID;
  UINT Elements = 0;  // components of a float parameter (1..4)
  DWORD Flags = 0;    // D3DX_PARAMETER_SHARED
};
constexpr DWORD D3DX_PARAMETER_SHARED = 0x1;

struct D3DXEFFECT_DESC {
  UINT Parameters = 0;
  UINT Techniques = 0;
};

// The shared-parameter store: parameters declared "shared" in effects created
// with the same pool see one value.
class ID3DXEffectPool : public IHUnknown {};

class ID3DXEffect : public IHUnknown {
 public:
  virtual HRESULT GetDesc(D3DXEFFECT_DESC* desc) = 0;
  // Top-level parameters by declaration index or by name; null when missing.
  virtual D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) = 0;
  virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
  virtual HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) = 0;
  virtual D3DXHANDLE GetTechnique(UINT index) = 0;
  virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
  virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
  virtual D3DXHANDLE GetCurrentTechnique() = 0;

  virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
  virtual HRESULT GetFloat(D3DXHANDLE parameter, float* value) = 0;
  // Up to four floats (x, y, z, w).
  virtual HRESULT SetVector(D3DXHANDLE parameter, const float* xyzw) = 0;

  // Begin saves the device state the technique's passes change and End
  // restores it (flags 0). Begin gives the number of passes.
  virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
  virtual HRESULT BeginPass(UINT pass) = 0;
  // Applies parameter changes made inside a pass.
  virtual HRESULT CommitChanges() = 0;
  virtual HRESULT EndPass() = 0;
  virtual HRESULT End() = 0;

  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};

struct CHEffectSource;  // the parsed effect file (HEffectFormat.h)

// ---------------------------------------------------------------------------
// The device.

class IDirect3DDevice9 : public IHUnknown {
 public:
  // Lifecycle.
  // S_OK while the device can draw; D3DERR_DEVICELOST / D3DERR_DEVICENOTRESET
  // otherwise (the GL device is never lost).
  virtual HRESULT TestCooperativeLevel() = 0;
  // Resets the swap chain with new parameters; default-pool resources must have
  // been released by the caller. Vertical sync and frame pacing are kept
  // whatever PresentationInterval says.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;

  // Frame.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // rects must be null (count 0): the whole render target is cleared.
  virtual HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
  // Shows the back buffer (all arguments null: the whole back buffer to the
  // device window), paced to 60 frames per second.
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion) = 0;

  // States.
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  // The device keeps its own reference to a bound texture.
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
  // A new reference (null when nothing is bound).
  virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) = 0;

  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  // Any 4x4 float matrix record with the same layout (the engine's math type).
  template <class M>
    requires(!std::is_same_v<M, D3DMATRIX> && sizeof(M) == sizeof(D3DMATRIX))
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const M* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX m;
    std::memcpy(&m, matrix, sizeof m);
    return SetTransform(state, &m);
  }

  virtual HRESULT SetLight(DWORD index, const D3DLIGHT9* light) = 0;
  virtual HRESULT GetLight(DWORD index, D3DLIGHT9* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL9* material) = 0;

  // Geometry.
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT GetFVF(DWORD* fvf) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, void* sharedHandle) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, void* sharedHandle) = 0;
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int baseVertex, UINT minIndex, UINT numVertices,
                                       UINT startIndex, UINT primitiveCount) = 0;
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                  UINT stride) = 0;
  // Index format D3DFMT_INDEX16 only.
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                         const void* vertices, UINT stride) = 0;

  // Textures and render targets.
  // Levels 0 = the full mip chain. Usage D3DUSAGE_RENDERTARGET needs pool
  // D3DPOOL_DEFAULT and one level.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, void* sharedHandle) = 0;
  // Index 0 only. The back buffer is the render target the device starts with.
  virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
  virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
  // Copies (and scales) a whole surface, or a rectangle of it, into another
  // render-target surface. Filter D3DTEXF_POINT or D3DTEXF_LINEAR.
  virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                              const RECT* destRect, D3DTEXTUREFILTERTYPE filter) = 0;

  // Effects: the parsed file is turned into an effect of this device. pool may
  // be null.
  virtual HRESULT CreateEffect(const CHEffectSource& source, ID3DXEffectPool* pool, ID3DXEffect** effect,
                               std::string* messages) = 0;

  // Reads a render-target surface back (tests and screenshots): width × height
  // 0xAARRGGBB pixels, top row first.
  virtual HRESULT GetRenderTargetPixels(IDirect3DSurface9* surface, std::vector<uint32_t>* pixels, UINT* width,
                                        UINT* height) = 0;
};

// The device factory of a backend.
class IDirect3D9 : public IHUnknown {
 public:
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
  // S_OK when the adapter can show backBufferFormat with that display format.
  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  // S_OK when the multisample type is available; qualityLevels receives the
  // number of quality levels (may be null).
  virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                             BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType,
                                             DWORD* qualityLevels) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;
};

// ---------------------------------------------------------------------------
// Backend selection.

// Installs the factory Direct3DCreate9 calls; an empty function (the default)
// makes Direct3DCreate9 return null.
void SetGraphicsBackend(std::function<IDirect3D9*()> factory);
// A new factory object of the installed backend (one reference), or null.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

// ---------------------------------------------------------------------------
// Utilities shared by every backend (HEffectFormat.cpp, HTextureLoader.cpp).

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

// Compiles an effect file's bytes for the device (see HEffectFormat.h).
// Fails with D3DXERR_INVALIDDATA for a file that does not parse and with the
// device's result when its code does not compile; messages (may be null)
// receives the reasons. defines and include must be null, flags 0.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT size, const void* defines,
                         const void* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         std::string* messages);
HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool);

// Makes a texture from image file bytes (PNG, JPEG, TGA, BMP; recognised by
// content). width, height: D3DX_DEFAULT (the image's size, rounded up to powers
// of two) or explicit; mipLevels: D3DX_DEFAULT or 0 for a full chain, else the
// count; format: D3DFMT_UNKNOWN keeps the image's own (A8R8G8B8 with alpha,
// X8R8G8B8 without), or the format asked for. filter and mipFilter:
// D3DX_DEFAULT (box filter). colorKey: 0 (none) or an 0xAARRGGBB colour made
// transparent. info and palette must be null.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            void* info, void* palette, IDirect3DTexture9** texture);
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
