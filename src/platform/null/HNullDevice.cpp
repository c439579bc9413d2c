/*
 * Implements a Direct3D 9 factory and device that draw nothing: calls are checked roughly as the
 * interface expects, logged as text lines and answered from a shared HNullAdapterConfig, whose
 * caps, formats, cooperative level and per-call failures a test can set. Textures, buffers,
 * surfaces and effects are small objects around byte or texel vectors. Each one bumps a file-wide
 * live count when made and drops it when destroyed. Default-pool objects also bump a counter
 * shared with the device, which Reset inspects. Clears and StretchRect really move texel colours,
 * so GetRenderTargetPixels reads back what was drawn. When recording is off, calls are only
 * counted and draws build no HNullDraw.
 */
#include "platform/null/HNullDevice.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Live objects of each kind across every device; HNullLiveObjects returns it, so a count above
// zero after teardown means some object was never released.
HNullLiveCounts g_Live;

// printf-style formatting into a std::string; the attribute lets the compiler check the arguments
// against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Output longer than 511 characters is cut off, since vsnprintf stops at the buffer size.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Only the formats this device deals with get a name; any other value logs as D3DFMT_?.
const char* FormatName(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_UNKNOWN: return "D3DFMT_UNKNOWN";
    case D3DFMT_A8R8G8B8: return "D3DFMT_A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "D3DFMT_X8R8G8B8";
    case D3DFMT_R5G6B5: return "D3DFMT_R5G6B5";
    case D3DFMT_X1R5G5B5: return "D3DFMT_X1R5G5B5";
    case D3DFMT_A1R5G5B5: return "D3DFMT_A1R5G5B5";
    case D3DFMT_DXT5: return "D3DFMT_DXT5";
    case D3DFMT_D16: return "D3DFMT_D16";
    case D3DFMT_D24S8: return "D3DFMT_D24S8";
    case D3DFMT_INDEX16: return "D3DFMT_INDEX16";
  }
  return "D3DFMT_?";
}

// The texels of one surface. A whole-surface fill is only noted and written
// out when someone reads or writes single texels: a frame clears its targets
// several times and hardly ever reads them back.
class CHNullPixels {
 public:
  // Every texel starts at zero, with no fill pending.
  explicit CHNullPixels(size_t count) : m_Texels(count, 0u) {}
  size_t Size() const { return m_Texels.size(); }
  // Every texel becomes `colour`.
  void Fill(uint32_t colour) {
    // Only the colour is kept; the vector holds its old texels until Data writes the fill out, so
    // a clear costs the same at any size.
    m_Pending = true;
    m_Fill = colour;
  }
  // The colour of every texel, when the last write was a fill.
  bool Uniform(uint32_t* colour) const {
    // colour is left untouched when texels have been handed out through Data or Overwrite since
    // the last fill.
    if (m_Pending) *colour = m_Fill;
    return m_Pending;
  }
  // The texels as they are, for reading or changing single ones.
  uint32_t* Data() {
    // Writes a pending fill into every texel before handing out the pointer, so callers always see
    // the fill.
    if (m_Pending) std::fill(m_Texels.begin(), m_Texels.end(), m_Fill);
    m_Pending = false;
    return m_Texels.data();
  }
  // The texels for a caller that writes every one of them.
  uint32_t* Overwrite() {
    // Drops a pending fill without writing it, which is only right when the caller then writes all
    // Size() texels, as StretchRect's copy does.
    m_Pending = false;
    return m_Texels.data();
  }

 private:
  std::vector<uint32_t> m_Texels;
  bool m_Pending = false;
  uint32_t m_Fill = 0;
};

// A surface: one level of a texture, the back buffer or the depth buffer.
// Texel storage is shared with the texture level it belongs to.
class CHNullSurface : public IDirect3DSurface9 {
 public:
  // pixels may be null (the depth surface has none); parent, when given, holds one reference for
  // the surface's lifetime.
  CHNullSurface(const D3DSURFACE_DESC& desc, std::shared_ptr<CHNullPixels> pixels,
                IDirect3DTexture9* parent)
      : m_Desc(desc), m_Pixels(std::move(pixels)), m_Parent(parent) {
    if (m_Parent) m_Parent->AddRef();
    ++g_Live.surfaces;
  }
  ~CHNullSurface() override {
    if (m_Parent) m_Parent->Release();
    --g_Live.surfaces;
  }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return S_OK;
  }
  // Public so the device can reach the size and texels through a cast in Clear, StretchRect and
  // GetRenderTargetPixels.
  D3DSURFACE_DESC m_Desc;
  std::shared_ptr<CHNullPixels> m_Pixels;

 private:
  IDirect3DTexture9* m_Parent;  // one reference while the surface lives
};

class CHNullTexture : public IDirect3DTexture9 {
 public:
  // Builds the whole level chain here; only default-pool textures take the shared counter that the
  // device's Reset checks.
  CHNullTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                std::shared_ptr<int> defaultPoolAlive)
      : m_DefaultPoolAlive(pool == D3DPOOL_DEFAULT ? std::move(defaultPoolAlive) : nullptr) {
    UINT full = 1;
    // Counts levels down to 1 by 1: for 256 by 64, w needs eight halvings to reach 1, so full is
    // 9. A levels of 0, or more than that, means the full chain.
    for (UINT w = width, h = height; w > 1 || h > 1; w >>= 1, h >>= 1) ++full;
    if (levels == 0 || levels > full) levels = full;
    for (UINT i = 0; i < levels; ++i) {
      Level level;
      level.desc.Format = format;
      level.desc.Type = D3DRTYPE_TEXTURE;
      level.desc.Usage = usage;
      level.desc.Pool = pool;
      // Sizes stop at 1, so level 7 of 256 by 64 is 2 by 1.
      level.desc.Width = std::max(1u, width >> i);
      level.desc.Height = std::max(1u, height >> i);
      // One 32-bit value per texel whatever the format, with separate storage for each level.
      level.pixels = std::make_shared<CHNullPixels>(size_t(level.desc.Width) * level.desc.Height);
      m_Levels.push_back(level);
    }
    ++g_Live.textures;
    if (m_DefaultPoolAlive) ++*m_DefaultPoolAlive;
  }
  ~CHNullTexture() override {
    --g_Live.textures;
    if (m_DefaultPoolAlive) --*m_DefaultPoolAlive;
  }
  DWORD SetLOD(DWORD lod) override {
    DWORD previous = m_LOD;
    // Only managed textures take a LOD, clamped to the last level (9 levels, lod 20 gives 8); the
    // previous value is returned either way.
    if (m_Levels[0].desc.Pool == D3DPOOL_MANAGED) m_LOD = std::min<DWORD>(lod, GetLevelCount() - 1);
    return previous;
  }
  DWORD GetLOD() override { return m_LOD; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(m_Levels.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    if (level >= m_Levels.size() || !desc) return D3DERR_INVALIDCALL;
    *desc = m_Levels[level].desc;
    return S_OK;
  }
  // Makes a new surface on each call, with the level's description retyped as a surface and the
  // level's shared texels, so writes through it show in the texture.
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= m_Levels.size()) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc = m_Levels[level].desc;
    desc.Type = D3DRTYPE_SURFACE;
    *surface = new CHNullSurface(desc, m_Levels[level].pixels, this);
    return S_OK;
  }
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    // A level can be locked once at a time; a second lock before UnlockRect fails.
    if (level >= m_Levels.size() || !locked || m_Levels[level].locked) return D3DERR_INVALIDCALL;
    Level& l = m_Levels[level];
    size_t offset = 0;
    if (rect) {
      // The rectangle must be non-empty and inside the level; right and bottom are exclusive.
      if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
          rect->right > static_cast<long>(l.desc.Width) || rect->bottom > static_cast<long>(l.desc.Height))
        return D3DERR_INVALIDCALL;
      // Offset in texels: rect (2, 3) on a 16-wide level starts 3 × 16 + 2 = 50 texels in.
      offset = size_t(rect->top) * l.desc.Width + size_t(rect->left);
    }
    // Pitch is in bytes, four per texel, matching the 32-bit texel storage.
    locked->Pitch = static_cast<int>(l.desc.Width * 4);
    // Data writes out any pending fill, so a locked region reads the last clear.
    locked->pBits = l.pixels->Data() + offset;
    l.locked = true;
    return S_OK;
  }
  HRESULT UnlockRect(UINT level) override {
    if (level >= m_Levels.size() || !m_Levels[level].locked) return D3DERR_INVALIDCALL;
    m_Levels[level].locked = false;
    return S_OK;
  }

 private:
  struct Level {
    D3DSURFACE_DESC desc;
    std::shared_ptr<CHNullPixels> pixels;
    bool locked = false;
  };
  std::vector<Level> m_Levels;
  DWORD m_LOD = 0;
  std::shared_ptr<int> m_DefaultPoolAlive;
};

// Storage and locking shared by both buffer kinds.
class CHNullBufferStore {
 public:
  // The Lock failure is read from the configuration once, at creation, so later changes to the
  // failures leave existing buffers as they were.
  CHNullBufferStore(UINT length, D3DPOOL pool, std::shared_ptr<int> defaultPoolAlive, CHNullDevice* device)
      : m_Bytes(length), m_DefaultPoolAlive(pool == D3DPOOL_DEFAULT ? std::move(defaultPoolAlive) : nullptr),
        m_FailLock(device->Failure("Lock")) {
    if (m_DefaultPoolAlive) ++*m_DefaultPoolAlive;
  }
  ~CHNullBufferStore() {
    if (m_DefaultPoolAlive) --*m_DefaultPoolAlive;
  }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (FAILED(m_FailLock)) return m_FailLock;
    if (m_Locked) return D3DERR_INVALIDCALL;
    // An offset and size of both zero lock the whole buffer.
    if (offset == 0 && size == 0) size = static_cast<UINT>(m_Bytes.size());
    // Summed in 64 bits so a huge offset cannot wrap round and pass: offset 0xFFFFFFF0 with size
    // 0x20 is refused.
    if (uint64_t(offset) + size > m_Bytes.size()) return D3DERR_INVALIDCALL;
    *data = m_Bytes.data() + offset;
    m_Locked = true;
    // Counts only successful locks.
    ++m_LockCount;
    return S_OK;
  }
  HRESULT Unlock() {
    if (!m_Locked) return D3DERR_INVALIDCALL;
    m_Locked = false;
    return S_OK;
  }
  std::vector<uint8_t> m_Bytes;
  bool m_Locked = false;
  int m_LockCount = 0;

 private:
  std::shared_ptr<int> m_DefaultPoolAlive;
  HRESULT m_FailLock;
};

class CHNullVertexBuffer : public IDirect3DVertexBuffer9 {
 public:
  CHNullVertexBuffer(const D3DVERTEXBUFFER_DESC& desc, std::shared_ptr<int> alive, CHNullDevice* device)
      : m_Desc(desc), m_Store(desc.Size, desc.Pool, std::move(alive), device) {
    ++g_Live.vertexBuffers;
  }
  ~CHNullVertexBuffer() override { --g_Live.vertexBuffers; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    return m_Store.Lock(offset, size, data, flags);
  }
  HRESULT Unlock() override { return m_Store.Unlock(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return S_OK;
  }

 private:
  D3DVERTEXBUFFER_DESC m_Desc;
  CHNullBufferStore m_Store;
};

class CHNullIndexBuffer : public IDirect3DIndexBuffer9 {
 public:
  CHNullIndexBuffer(const D3DINDEXBUFFER_DESC& desc, std::shared_ptr<int> alive, CHNullDevice* device)
      : m_Desc(desc), m_Store(desc.Size, desc.Pool, std::move(alive), device) {
    ++g_Live.indexBuffers;
  }
  ~CHNullIndexBuffer() override { --g_Live.indexBuffers; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    return m_Store.Lock(offset, size, data, flags);
  }
  HRESULT Unlock() override { return m_Store.Unlock(); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return S_OK;
  }

 private:
  D3DINDEXBUFFER_DESC m_Desc;
  CHNullBufferStore m_Store;
};

// Effects keep the shared behaviour (parameters, techniques, state save and
// restore) and record their device-loss steps.
class CHNullEffect : public CHEffectBase {
 public:
  CHNullEffect(CHNullDevice* device, const CHEffectSource& source, ID3DXEffectPool* pool)
      : CHEffectBase(device, source, pool), m_Null(device) {
    ++g_Live.effects;
  }
  ~CHNullEffect() override { --g_Live.effects; }
  HRESULT OnLostDevice() override {
    // Device-loss steps only go to the call log; the effect holds no device resources to drop or
    // rebuild.
    m_Null->Record("Effect.OnLostDevice");
    return S_OK;
  }
  HRESULT OnResetDevice() override {
    m_Null->Record("Effect.OnResetDevice");
    return S_OK;
  }

 private:
  CHNullDevice* m_Null;  // the device outlives its effects
};

}  // namespace

const HNullLiveCounts& HNullLiveObjects() { return g_Live; }

// ---------------------------------------------------------------------------
// Factory

CHNullDirect3D::CHNullDirect3D(std::shared_ptr<HNullAdapterConfig> config) : m_Config(std::move(config)) {
  // A null config gets default settings, so the factory always has one.
  if (!m_Config) m_Config = std::make_shared<HNullAdapterConfig>();
}

HRESULT CHNullDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS9* caps) {
  // Each factory call is logged to the factory's own list before any check.
  m_Calls.push_back("GetDeviceCaps");
  if (!caps || adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
  *caps = m_Config->caps;
  return S_OK;
}

HRESULT CHNullDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                        BOOL windowed) {
  m_Calls.push_back(Format("CheckDeviceType %s %s %d", FormatName(displayFormat), FormatName(backBufferFormat),
                           windowed));
  if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
  // Windowed mode accepts any format pair; full screen needs the display format to be in
  // displayFormats.
  if (windowed) return S_OK;
  return m_Config->displayFormats.count(displayFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CHNullDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT surfaceFormat, BOOL windowed,
                                                   D3DMULTISAMPLE_TYPE type, DWORD* qualityLevels) {
  m_Calls.push_back(Format("CheckDeviceMultiSampleType %s %d %u", FormatName(surfaceFormat), windowed, type));
  // Zeroed first, so a refused check reports no quality levels.
  if (qualityLevels) *qualityLevels = 0;
  if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
  // Having no multisampling always succeeds, with one quality level.
  if (type == D3DMULTISAMPLE_NONE) {
    if (qualityLevels) *qualityLevels = 1;
    return S_OK;
  }
  if (!m_Config->multisample) return D3DERR_NOTAVAILABLE;
  if (qualityLevels) *qualityLevels = m_Config->multisampleQualityLevels;
  return S_OK;
}

HRESULT CHNullDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE, HWND window, DWORD behaviorFlags,
                                     D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
  m_Calls.push_back("CreateDevice");
  if (device) *device = nullptr;
  if (!device || !parameters || adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
  // A configured CreateDevice failure is returned as given, with *device still null.
  auto failure = m_Config->failures.find("CreateDevice");
  if (failure != m_Config->failures.end()) return failure->second;
  *device = new CHNullDevice(m_Config, window, behaviorFlags, *parameters);
  return S_OK;
}

std::shared_ptr<HNullAdapterConfig> InstallNullGraphicsBackend(std::shared_ptr<HNullAdapterConfig> config) {
  if (!config) config = std::make_shared<HNullAdapterConfig>();
  // Each factory the backend makes shares this config, and the caller gets the same pointer back
  // to set failures or caps on.
  SetGraphicsBackend([config]() -> IDirect3D9* { return new CHNullDirect3D(config); });
  return config;
}

// ---------------------------------------------------------------------------
// Device

CHNullDevice::CHNullDevice(std::shared_ptr<HNullAdapterConfig> config, HWND window, DWORD behaviorFlags,
                           const D3DPRESENT_PARAMETERS& parameters)
    : m_Parameters(parameters), m_Window(window), m_BehaviorFlags(behaviorFlags), m_Config(std::move(config)) {
  ++g_Live.devices;
  D3DSURFACE_DESC desc;
  // An unknown back-buffer format is taken as X8R8G8B8.
  desc.Format = parameters.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : parameters.BackBufferFormat;
  desc.Usage = D3DUSAGE_RENDERTARGET;
  desc.Width = parameters.BackBufferWidth;
  desc.Height = parameters.BackBufferHeight;
  desc.MultiSampleType = parameters.MultiSampleType;
  desc.MultiSampleQuality = parameters.MultiSampleQuality;
  // The back buffer has texels for clears and read-back. The depth surface below gets none, so
  // clearing or reading it touches no pixels.
  m_BackBuffer =
      new CHNullSurface(desc, std::make_shared<CHNullPixels>(size_t(desc.Width) * desc.Height), nullptr);
  desc.Format = parameters.AutoDepthStencilFormat;
  desc.Usage = 0;
  m_DepthSurface = new CHNullSurface(desc, nullptr, nullptr);
  // Binds the device's own target and depth surfaces, taking the references that ResetStates and
  // the destructor later release.
  ResetStates();
}

CHNullDevice::~CHNullDevice() {
  // Drops every binding the device holds, then its own references to the back buffer and depth
  // surface.
  for (auto*& t : m_Textures)
    if (t) t->Release(), t = nullptr;
  if (m_Stream) m_Stream->Release();
  if (m_Indices) m_Indices->Release();
  if (m_RenderTarget) m_RenderTarget->Release();
  if (m_CurrentDepth) m_CurrentDepth->Release();
  m_BackBuffer->Release();
  m_DepthSurface->Release();
  --g_Live.devices;
}

// The states a freshly made or reset device starts with.
void CHNullDevice::ResetStates() {
  HDefaultDeviceStates(m_RenderStates, m_SamplerStates, m_StageStates);
  // A texture bound only here is freed by this release.
  for (UINT s = 0; s < HMAX_STAGES; ++s) {
    if (m_Textures[s]) m_Textures[s]->Release(), m_Textures[s] = nullptr;
  }
  // Each transform becomes the identity matrix.
  for (auto& m : m_Transforms) {
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
  }
  // Lights go back to zero-filled and disabled.
  for (UINT i = 0; i < HMAX_LIGHTS; ++i) {
    m_Lights[i] = D3DLIGHT9{};
    m_LightEnabled[i] = 0;
  }
  m_Material = D3DMATERIAL9{};
  m_FVF = 0;
  if (m_Stream) m_Stream->Release(), m_Stream = nullptr;
  if (m_Indices) m_Indices->Release(), m_Indices = nullptr;
  // The old bindings are released before the device's own surfaces are bound and referenced again,
  // so each binding holds exactly one reference.
  if (m_RenderTarget) m_RenderTarget->Release();
  if (m_CurrentDepth) m_CurrentDepth->Release();
  m_RenderTarget = m_BackBuffer;
  m_RenderTarget->AddRef();
  m_CurrentDepth = m_DepthSurface;
  m_CurrentDepth->AddRef();
}

// Returns the index of the first logged call equal to call, at or after from, or -1. Searching
// again from a found index + 1 checks that calls came in order.
int CHNullDevice::FindCall(const std::string& call, size_t from) const {
  for (size_t i = from; i < m_Calls.size(); ++i)
    if (m_Calls[i] == call) return static_cast<int>(i);
  return -1;
}

// Returns S_OK unless the config lists a failure for this call name; the map is looked up on every
// call.
HRESULT CHNullDevice::Failure(const char* call) const {
  auto found = m_Config->failures.find(call);
  return found == m_Config->failures.end() ? S_OK : found->second;
}

HRESULT CHNullDevice::TestCooperativeLevel() {
  Record("TestCooperativeLevel");
  // Whatever the config holds is returned, so a test can report any cooperative level.
  return m_Config->cooperativeLevel;
}

HRESULT CHNullDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  Record("Reset");
  if (!parameters) return D3DERR_INVALIDCALL;
  // A configured failure is returned before any of the resource checks below.
  if (HRESULT hr = Failure("Reset"); FAILED(hr)) return hr;
  // As on a real device, every default-pool resource and every extra
  // reference to the back buffer must be gone before a reset.
  if (*m_DefaultPoolAlive > 0 || m_BackBuffer->RefCount() > 1 + (m_RenderTarget == m_BackBuffer ? 1u : 0u) ||
      m_DepthSurface->RefCount() > 1 + (m_CurrentDepth == m_DepthSurface ? 1u : 0u))
    return D3DERR_INVALIDCALL;
  // Reset is also refused while a scene is open. The check above lets the back buffer and the
  // depth surface each hold the device's own reference, plus one more only while bound. So a
  // caller still holding the back buffer from GetRenderTarget makes Reset fail.
  if (m_SceneDepth) return D3DERR_INVALIDCALL;
  // Only after every check passes are the parameters stored, the reset counted and every state and
  // binding put back to defaults.
  m_Parameters = *parameters;
  ++m_Resets;
  ResetStates();
  return S_OK;
}

HRESULT CHNullDevice::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = m_Config->caps;
  return S_OK;
}

HRESULT CHNullDevice::BeginScene() {
  Record("BeginScene");
  if (HRESULT hr = Failure("BeginScene"); FAILED(hr)) return hr;
  // Scenes do not nest: m_SceneDepth is 0 or 1, and a second BeginScene fails.
  if (m_SceneDepth) return D3DERR_INVALIDCALL;
  m_SceneDepth = 1;
  return S_OK;
}

HRESULT CHNullDevice::EndScene() {
  Record("EndScene");
  if (!m_SceneDepth) return D3DERR_INVALIDCALL;
  // The scene ends before the configured failure is checked, so even a failing EndScene leaves no
  // scene open.
  m_SceneDepth = 0;
  if (HRESULT hr = Failure("EndScene"); FAILED(hr)) return hr;
  return S_OK;
}

HRESULT CHNullDevice::Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  // Logged before any check, so refused clears appear in the log too.
  if (!CountOnly()) RecordFormatted("Clear 0x%X 0x%08X %g %u", flags, color, z, stencil);
  if (HRESULT hr = Failure("Clear"); FAILED(hr)) return hr;
  // Only whole-target clears are accepted; a rectangle list is refused.
  if (count || rects) return D3DERR_INVALIDCALL;
  // Only the colour is stored, as a pending fill; depth and stencil values are logged but kept
  // nowhere.
  if (flags & D3DCLEAR_TARGET) {
    auto* target = static_cast<CHNullSurface*>(m_RenderTarget);
    if (target->m_Pixels) target->m_Pixels->Fill(color);
  }
  return S_OK;
}

HRESULT CHNullDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  Record("Present");
  // Presenting inside a scene fails. Otherwise the present is counted before the configured result
  // is returned, so a failed present still counts.
  if (m_SceneDepth) return D3DERR_INVALIDCALL;
  ++m_Presents;
  return Failure("Present");
}

HRESULT CHNullDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Out-of-range states are refused before logging, unlike SetLight and LightEnable, which log
  // first.
  if (state >= HRS_COUNT) return D3DERR_INVALIDCALL;
  if (!CountOnly()) RecordFormatted("SetRenderState %s 0x%X", HRenderStateName(state), value);
  m_RenderStates[state] = value;
  return S_OK;
}

HRESULT CHNullDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state >= HRS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = m_RenderStates[state];
  return S_OK;
}

HRESULT CHNullDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= HMAX_STAGES || type >= HSAMP_COUNT) return D3DERR_INVALIDCALL;
  if (!CountOnly()) RecordFormatted("SetSamplerState %u %s 0x%X", sampler, HSamplerStateName(type), value);
  m_SamplerStates[sampler][type] = value;
  return S_OK;
}

HRESULT CHNullDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (sampler >= HMAX_STAGES || type >= HSAMP_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = m_SamplerStates[sampler][type];
  return S_OK;
}

HRESULT CHNullDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= HMAX_STAGES || type >= HTSS_COUNT) return D3DERR_INVALIDCALL;
  if (!CountOnly()) RecordFormatted("SetTextureStageState %u %s 0x%X", stage, HStageStateName(type), value);
  m_StageStates[stage][type] = value;
  return S_OK;
}

HRESULT CHNullDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (stage >= HMAX_STAGES || type >= HTSS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = m_StageStates[stage][type];
  return S_OK;
}

HRESULT CHNullDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  if (stage >= HMAX_STAGES) return D3DERR_INVALIDCALL;
  if (!CountOnly()) RecordFormatted("SetTexture %u %s", stage, texture ? "texture" : "null");
  // AddRef before Release, so setting the texture that is already bound does not drop it to zero
  // between the two calls.
  if (texture) texture->AddRef();
  if (m_Textures[stage]) m_Textures[stage]->Release();
  m_Textures[stage] = texture;
  return S_OK;
}

HRESULT CHNullDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  if (stage >= HMAX_STAGES || !texture) return D3DERR_INVALIDCALL;
  *texture = m_Textures[stage];
  // Returns a new reference that the caller must release, or null when nothing is bound.
  if (*texture) (*texture)->AddRef();
  return S_OK;
}

HRESULT CHNullDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (state >= HTS_COUNT || !matrix) return D3DERR_INVALIDCALL;
  static const char* names[HTS_COUNT] = {"D3DTS_VIEW", "D3DTS_PROJECTION", "D3DTS_WORLD"};
  if (!CountOnly()) RecordFormatted("SetTransform %s", names[state]);
  m_Transforms[state] = *matrix;
  return S_OK;
}

HRESULT CHNullDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (state >= HTS_COUNT || !matrix) return D3DERR_INVALIDCALL;
  *matrix = m_Transforms[state];
  return S_OK;
}

HRESULT CHNullDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
  // Logged before validation, so out-of-range or failed calls still show in the log.
  if (!CountOnly()) RecordFormatted("SetLight %u", index);
  if (index >= HMAX_LIGHTS || !light) return D3DERR_INVALIDCALL;
  if (HRESULT hr = Failure("SetLight"); FAILED(hr)) return hr;
  m_Lights[index] = *light;
  return S_OK;
}

HRESULT CHNullDevice::GetLight(DWORD index, D3DLIGHT9* light) {
  if (index >= HMAX_LIGHTS || !light) return D3DERR_INVALIDCALL;
  *light = m_Lights[index];
  return S_OK;
}

HRESULT CHNullDevice::LightEnable(DWORD index, BOOL enable) {
  if (!CountOnly()) RecordFormatted("LightEnable %u %d", index, enable ? 1 : 0);
  if (index >= HMAX_LIGHTS) return D3DERR_INVALIDCALL;
  if (HRESULT hr = Failure("LightEnable"); FAILED(hr)) return hr;
  // Stored as 0 or 1, whatever nonzero BOOL was passed.
  m_LightEnabled[index] = enable ? 1 : 0;
  return S_OK;
}

HRESULT CHNullDevice::GetLightEnable(DWORD index, BOOL* enable) {
  if (index >= HMAX_LIGHTS || !enable) return D3DERR_INVALIDCALL;
  *enable = m_LightEnabled[index];
  return S_OK;
}

HRESULT CHNullDevice::SetMaterial(const D3DMATERIAL9* material) {
  Record("SetMaterial");
  if (!material) return D3DERR_INVALIDCALL;
  m_Material = *material;
  return S_OK;
}

HRESULT CHNullDevice::GetMaterial(D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  *material = m_Material;
  return S_OK;
}

HRESULT CHNullDevice::SetFVF(DWORD fvf) {
  if (!CountOnly()) RecordFormatted("SetFVF 0x%X", fvf);
  m_FVF = fvf;
  return S_OK;
}

HRESULT CHNullDevice::GetFVF(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = m_FVF;
  return S_OK;
}

HRESULT CHNullDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                         IDirect3DVertexBuffer9** buffer, void*) {
  // Calls RecordFormatted directly: it counts the call in either mode and logs it only while
  // recording.
  RecordFormatted("CreateVertexBuffer %u 0x%X 0x%X %u", length, usage, fvf, pool);
  if (buffer) *buffer = nullptr;
  if (!buffer || length == 0) return D3DERR_INVALIDCALL;
  if (HRESULT hr = Failure("CreateVertexBuffer"); FAILED(hr)) return hr;
  D3DVERTEXBUFFER_DESC desc;
  desc.Usage = usage;
  desc.FVF = fvf;
  desc.Pool = pool;
  desc.Size = length;
  *buffer = new CHNullVertexBuffer(desc, m_DefaultPoolAlive, this);
  return S_OK;
}

HRESULT CHNullDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DIndexBuffer9** buffer, void*) {
  RecordFormatted("CreateIndexBuffer %u 0x%X %s %u", length, usage, FormatName(format), pool);
  if (buffer) *buffer = nullptr;
  // Only 16-bit index buffers can be made.
  if (!buffer || length == 0 || format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
  if (HRESULT hr = Failure("CreateIndexBuffer"); FAILED(hr)) return hr;
  D3DINDEXBUFFER_DESC desc;
  desc.Format = format;
  desc.Usage = usage;
  desc.Pool = pool;
  desc.Size = length;
  *buffer = new CHNullIndexBuffer(desc, m_DefaultPoolAlive, this);
  return S_OK;
}

HRESULT CHNullDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  if (!CountOnly()) RecordFormatted("SetStreamSource %u %u %u", stream, offset, stride);
  // Only stream 0 exists; the call is logged before this check.
  if (stream != 0) return D3DERR_INVALIDCALL;
  if (buffer) buffer->AddRef();
  if (m_Stream) m_Stream->Release();
  m_Stream = buffer;
  return S_OK;
}

HRESULT CHNullDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
  Record("SetIndices");
  if (buffer) buffer->AddRef();
  if (m_Indices) m_Indices->Release();
  m_Indices = buffer;
  return S_OK;
}

// The device draws exactly the two vertex layouts.
bool CHNullDevice::DrawableLayout(UINT stride) const {
  // Stride 0 comes from the stream draws, where no stride is given, and passes for both layouts;
  // any other FVF draws nothing.
  if (m_FVF == HFVF_VERTEX48) return stride == 0 || stride == 48;
  if (m_FVF == HFVF_VERTEX28) return stride == 0 || stride == 28;
  return false;
}

void CHNullDevice::RecordFormatted(const char* format, ...) {
  // Counts the call in both modes; the text is built only while recording and is cut at 511
  // characters.
  ++m_CallCount;
  if (!m_Recording) return;
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  m_Calls.push_back(buffer);
}

bool CHNullDevice::CountOnly() {
  // When recording, returns false and leaves the counting to RecordFormatted, so each call is
  // counted exactly once in either mode.
  if (m_Recording) return false;
  ++m_CallCount;
  return true;
}

// Same as CountOnly but also counts a draw; when recording, RecordDraw counts the draw instead.
bool CHNullDevice::CountDrawOnly() {
  if (m_Recording) return false;
  ++m_CallCount;
  ++m_DrawCount;
  return true;
}

// Keeps a draw; only called while recording.
void CHNullDevice::RecordDraw(HNullDraw draw) {
  ++m_DrawCount;
  // Fills in the state at draw time: the layout, the stage-0 texture and whether a scene is open.
  draw.fvf = m_FVF;
  draw.texture0 = m_Textures[0];
  draw.inScene = m_SceneDepth > 0;
  RecordFormatted("%s %u %u", draw.call.c_str(), draw.numVertices, draw.primitiveCount);
  m_Draws.push_back(std::move(draw));
}

HRESULT CHNullDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT, UINT primitiveCount) {
  if (!m_Stream || !DrawableLayout(0)) return D3DERR_INVALIDCALL;
  // A draw outside a scene is still counted or recorded, with inScene false, but returns
  // D3DERR_INVALIDCALL.
  if (CountDrawOnly()) return m_SceneDepth ? S_OK : D3DERR_INVALIDCALL;
  HNullDraw draw;
  draw.call = "DrawPrimitive";
  draw.type = type;
  draw.primitiveCount = primitiveCount;
  RecordDraw(std::move(draw));
  return m_SceneDepth ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT CHNullDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int, UINT, UINT numVertices, UINT,
                                           UINT primitiveCount) {
  if (!m_Stream || !m_Indices || !DrawableLayout(0)) return D3DERR_INVALIDCALL;
  if (CountDrawOnly()) return m_SceneDepth ? S_OK : D3DERR_INVALIDCALL;
  HNullDraw draw;
  draw.call = "DrawIndexedPrimitive";
  draw.type = type;
  draw.numVertices = numVertices;
  draw.primitiveCount = primitiveCount;
  RecordDraw(std::move(draw));
  return m_SceneDepth ? S_OK : D3DERR_INVALIDCALL;
}

namespace {
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitives) {
  // Gives the vertex count for a primitive count: a strip of 4 triangles has 6, and 0 gives 0.
  // Every other type is counted as a list, so 4 gives 12.
  return type == D3DPT_TRIANGLESTRIP ? (primitives ? primitives + 2 : 0) : primitives * 3;
}
}  // namespace

HRESULT CHNullDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  if (!vertices || stride == 0 || !DrawableLayout(stride)) return D3DERR_INVALIDCALL;
  if (CountDrawOnly()) return m_SceneDepth ? S_OK : D3DERR_INVALIDCALL;
  HNullDraw draw;
  draw.call = "DrawPrimitiveUP";
  draw.type = type;
  draw.numVertices = VertexCountOf(type, primitiveCount);
  draw.primitiveCount = primitiveCount;
  draw.stride = stride;
  auto* bytes = static_cast<const uint8_t*>(vertices);
  // Copies exactly the vertices the primitives use, numVertices × stride bytes, so the record
  // stays readable after the caller's memory changes.
  draw.vertices.assign(bytes, bytes + size_t(draw.numVertices) * stride);
  RecordDraw(std::move(draw));
  return m_SceneDepth ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT CHNullDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                             UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                             const void* vertices, UINT stride) {
  if (!indices || !vertices || stride == 0 || indexFormat != D3DFMT_INDEX16 || !DrawableLayout(stride))
    return D3DERR_INVALIDCALL;
  UINT indexCount = VertexCountOf(type, primitiveCount);
  auto* index = static_cast<const uint16_t*>(indices);
  // Every index must lie in minIndex .. minIndex + numVertices - 1, and this is checked even when
  // only counting: with minIndex 4 and 3 vertices, 4 to 6 pass and 7 fails.
  for (UINT k = 0; k < indexCount; ++k)
    if (index[k] < minIndex || index[k] >= minIndex + numVertices) return D3DERR_INVALIDCALL;
  if (CountDrawOnly()) return m_SceneDepth ? S_OK : D3DERR_INVALIDCALL;
  HNullDraw draw;
  draw.call = "DrawIndexedPrimitiveUP";
  draw.type = type;
  draw.numVertices = numVertices;
  draw.primitiveCount = primitiveCount;
  draw.stride = stride;
  draw.indices.assign(index, index + indexCount);
  auto* bytes = static_cast<const uint8_t*>(vertices);
  // Copies from vertex 0 up to the last one the range can reach, so minIndex 4 with 3 vertices
  // copies 7 × stride bytes.
  draw.vertices.assign(bytes, bytes + size_t(minIndex + numVertices) * stride);
  RecordDraw(std::move(draw));
  return m_SceneDepth ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT CHNullDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DTexture9** texture, void*) {
  RecordFormatted("CreateTexture %u %u %u 0x%X %s %u", width, height, levels, usage, FormatName(format), pool);
  if (texture) *texture = nullptr;
  if (!texture || width == 0 || height == 0) return D3DERR_INVALIDCALL;
  // Render-target textures must be in the default pool with exactly one level; a levels of 0 would
  // mean a full chain.
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || levels != 1)) return D3DERR_INVALIDCALL;
  if (HRESULT hr = Failure("CreateTexture"); FAILED(hr)) return hr;
  *texture = new CHNullTexture(width, height, levels, usage, format, pool, m_DefaultPoolAlive);
  return S_OK;
}

HRESULT CHNullDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (!surface || index != 0) return D3DERR_INVALIDCALL;
  *surface = m_RenderTarget;
  m_RenderTarget->AddRef();
  return S_OK;
}

HRESULT CHNullDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  if (!CountOnly()) RecordFormatted("SetRenderTarget %u %s", index, surface == m_BackBuffer ? "backbuffer" : "surface");
  // The new target is referenced before the old one is released, so setting the current target
  // again keeps it alive.
  if (!surface || index != 0) return D3DERR_INVALIDCALL;
  surface->AddRef();
  m_RenderTarget->Release();
  m_RenderTarget = surface;
  return S_OK;
}

HRESULT CHNullDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = m_CurrentDepth;
  m_CurrentDepth->AddRef();
  return S_OK;
}

HRESULT CHNullDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  Record("SetDepthStencilSurface");
  // A null depth surface is refused, so m_CurrentDepth is never null.
  if (!surface) return D3DERR_INVALIDCALL;
  surface->AddRef();
  m_CurrentDepth->Release();
  m_CurrentDepth = surface;
  return S_OK;
}

HRESULT CHNullDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                  const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  RecordFormatted("StretchRect %u", filter);
  // Only whole-surface copies between two different surfaces are accepted; the filter is logged
  // and otherwise ignored.
  if (!source || !dest || source == dest || sourceRect || destRect) return D3DERR_INVALIDCALL;
  // A nearest-texel copy of the whole surface, enough for tests to follow data.
  auto* from = static_cast<CHNullSurface*>(source);
  auto* to = static_cast<CHNullSurface*>(dest);
  // Surfaces without texels, such as the depth surface, and zero-sized targets are skipped while
  // still returning S_OK.
  if (from->m_Pixels && to->m_Pixels && to->m_Desc.Width && to->m_Desc.Height) {
    const UINT fw = from->m_Desc.Width, fh = from->m_Desc.Height, tw = to->m_Desc.Width, th = to->m_Desc.Height;
    uint32_t colour = 0;
    if (from->m_Pixels->Uniform(&colour)) {
      // A copy of a filled surface, at any size, is the same fill.
      to->m_Pixels->Fill(colour);
      return S_OK;
    }
    const uint32_t* src = from->m_Pixels->Data();
    // Overwrite rather than Data, since every target texel is written below and a pending fill
    // there need not be written out first.
    uint32_t* dst = to->m_Pixels->Overwrite();
    if (fw == tw && fh == th) {
      std::copy(src, src + size_t(fw) * fh, dst);
    } else {
      // The source column of every target column, worked out once.
      std::vector<UINT> columns(tw);
      // Picks the nearest source column by integer scaling: a 4-wide source copied into 3 columns
      // reads columns 0, 1 and 2 (0, 4/3 and 8/3 rounded down).
      for (UINT x = 0; x < tw; ++x) columns[x] = x * fw / tw;
      for (UINT y = 0; y < th; ++y) {
        // Rows are picked the same way, y × fh / th.
        const uint32_t* row = src + size_t(y * fh / th) * fw;
        uint32_t* out = dst + size_t(y) * tw;
        for (UINT x = 0; x < tw; ++x) out[x] = row[columns[x]];
      }
    }
  }
  return S_OK;
}

HRESULT CHNullDevice::CreateEffect(const CHEffectSource& source, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                   std::string* messages) {
  Record("CreateEffect");
  if (effect) *effect = nullptr;
  if (!effect) return D3DERR_INVALIDCALL;
  if (HRESULT hr = Failure("CreateEffect"); FAILED(hr)) {
    // A configured failure returns its code with this message, leaving *effect null.
    if (messages) *messages = "the null device was told to refuse this effect";
    return hr;
  }
  *effect = new CHNullEffect(this, source, pool);
  return S_OK;
}

HRESULT CHNullDevice::GetRenderTargetPixels(IDirect3DSurface9* surface, std::vector<uint32_t>* pixels, UINT* width,
                                            UINT* height) {
  auto* s = static_cast<CHNullSurface*>(surface);
  // Surfaces with no texels, such as the depth surface, are refused.
  if (!s || !pixels || !s->m_Pixels) return D3DERR_INVALIDCALL;
  // Data writes out a pending clear first, so the pixels read back are the cleared colour.
  const uint32_t* texels = s->m_Pixels->Data();
  pixels->assign(texels, texels + s->m_Pixels->Size());
  if (width) *width = s->m_Desc.Width;
  if (height) *height = s->m_Desc.Height;
  return S_OK;
}
