// The graphics device on OpenGL 3.3 core (SDL2 context, libepoxy entry points).
//
// Everything is drawn into framebuffer objects whose rows are stored top row
// first, so that a render target read as a texture, a copy between surfaces and
// a read-back all use the engine's top-left origin unchanged; Present flips the
// back buffer once when it copies it to the window. Clip space is converted in
// the vertex stage (depth 0..1 to -1..1, y flipped, the half-pixel offset of
// the engine's pixel centres).
#include "platform/gl/HGLDevice.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/HEffectFormat.h"
#include "platform/gl/HGLShaders.h"
#include "platform/HLog.h"
#include "platform/HWindowSystem.h"

namespace {

// ---------------------------------------------------------------------------
// Small helpers

using Clock = std::chrono::steady_clock;

// A number no other buffer of the process ever has: the device remembers
// which buffer its attribute pointers read by this number, never by the GL
// name (a deleted buffer's name is handed out again).
uint64_t NextBufferSerial() {
  static uint64_t s_Serial = 0;
  return ++s_Serial;
}

// One GL buffer that static vertex or index buffers of one kind share, each
// in its own slice. Draws from slices of the same shared buffer read through
// the same attribute pointers and element binding, so the driver keeps its
// vertex fetch set up between them; the slice is reached through the base
// vertex and the index offset. Slices start at multiples of `granularity`
// (the vertex size for vertices), so that a slice always begins on a whole
// vertex of the shared buffer.
class CHGLSharedBuffer {
 public:
  CHGLSharedBuffer(GLenum target, size_t granularity, size_t size)
      : m_Target(target), m_Granularity(granularity), m_Serial(NextBufferSerial()) {
    glGenBuffers(1, &m_Name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    m_Free[0] = size;
  }
  ~CHGLSharedBuffer() {
    if (m_Name) glDeleteBuffers(1, &m_Name);
  }
  CHGLSharedBuffer(const CHGLSharedBuffer&) = delete;
  CHGLSharedBuffer& operator=(const CHGLSharedBuffer&) = delete;

  // The byte size a slice of `size` bytes takes.
  size_t Rounded(size_t size) const { return (size + m_Granularity - 1) / m_Granularity * m_Granularity; }

  // A free slice of `size` bytes (first fit): its offset, or false when none is large enough.
  bool Take(size_t size, size_t* offset) {
    size = Rounded(size);
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it) {
      if (it->second < size) continue;
      *offset = it->first;
      const size_t rest = it->second - size;
      m_Free.erase(it);
      if (rest) m_Free[*offset + size] = rest;
      return true;
    }
    return false;
  }

  // Returns a slice; it joins the free neighbours on either side. Draws
  // already made keep reading what they read: GL orders a later write to
  // the reused bytes after them.
  void Give(size_t offset, size_t size) {
    size = Rounded(size);
    auto next = m_Free.lower_bound(offset);
    if (next != m_Free.end() && next->first == offset + size) {
      size += next->second;
      next = m_Free.erase(next);
    }
    if (next != m_Free.begin()) {
      auto prev = std::prev(next);
      if (prev->first + prev->second == offset) {
        prev->second += size;
        return;
      }
    }
    m_Free[offset] = size;
  }

  GLenum Target() const { return m_Target; }
  size_t Granularity() const { return m_Granularity; }
  GLuint Name() const { return m_Name; }
  uint64_t Serial() const { return m_Serial; }

 private:
  GLenum m_Target;
  size_t m_Granularity;
  uint64_t m_Serial;
  GLuint m_Name = 0;
  std::map<size_t, size_t> m_Free;  // offset -> size of each free range
};

// The one GL context, shared by the device and every object it made, so that
// an object released after the device still deletes its GL names with the
// context current.
struct CHGLContext {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool anisotropic = false;
  float maxAnisotropy = 1.0f;
  int maxSamples = 0;
  int maxTextureSize = 2048;
  // The shared buffers of static vertex and index buffers. They live as long
  // as the context: every buffer with a slice holds the context.
  std::vector<std::unique_ptr<CHGLSharedBuffer>> shared;

  // A slice of `size` bytes in a shared buffer of this target and
  // granularity, a new shared buffer made when none has room; null when the
  // buffer should have storage of its own (too large to share).
  CHGLSharedBuffer* TakeShared(GLenum target, size_t granularity, size_t size, size_t* offset) {
    constexpr size_t kSharedSize = 4u << 20;
    if (size == 0 || size > kSharedSize / 4) return nullptr;
    for (auto& b : shared)
      if (b->Target() == target && b->Granularity() == granularity && b->Take(size, offset)) return b.get();
    // A whole number of slice units, so that every offset stays a multiple of the granularity.
    const size_t bytes = kSharedSize / granularity * granularity;
    while (glGetError() != GL_NO_ERROR) {
    }
    auto b = std::make_unique<CHGLSharedBuffer>(target, granularity, bytes);
    if (glGetError() != GL_NO_ERROR || !b->Take(size, offset)) return nullptr;
    shared.push_back(std::move(b));
    return shared.back().get();
  }

  ~CHGLContext() {
    shared.clear();
    if (gl) {
      SDL_GL_MakeCurrent(window, nullptr);
      SDL_GL_DeleteContext(gl);
    }
  }
};
using ContextPtr = std::shared_ptr<CHGLContext>;

// Texture uploads and parameter changes bind on a unit no stage uses, so the
// stages' bindings stay as the device last made them.
constexpr GLenum kScratchUnit = GL_TEXTURE0 + HMAX_STAGES + 1;
void ScratchBind(GLuint texture) {
  glActiveTexture(kScratchUnit);
  glBindTexture(GL_TEXTURE_2D, texture);
}
void ScratchDone() { glActiveTexture(GL_TEXTURE0); }

void Identity(D3DMATRIX* m) {
  std::memset(m, 0, sizeof *m);
  m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// The inverse transpose of the upper 3x3 (for normals), row-major.
void NormalMatrix(const D3DMATRIX& m, float out[9]) {
  float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-30f) {
    for (int k = 0; k < 9; ++k) out[k] = (k % 4 == 0) ? 1.0f : 0.0f;
    return;
  }
  float inv = 1.0f / det;
  // The inverse transpose is the cofactor matrix divided by the determinant.
  out[0] = A * inv;
  out[1] = B * inv;
  out[2] = C * inv;
  out[3] = -(b * i - c * h) * inv;
  out[4] = (a * i - c * g) * inv;
  out[5] = -(a * h - b * g) * inv;
  out[6] = (b * f - c * e) * inv;
  out[7] = -(a * f - c * d) * inv;
  out[8] = (a * e - b * d) * inv;
}

void ColorToFloats(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

GLenum BlendFactor(DWORD v) {
  switch (v) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

GLenum BlendOp(DWORD v) {
  switch (v) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum CompareFunc(DWORD v) {
  switch (v) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

bool IsColorFormat(D3DFORMAT f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 ||
         f == D3DFMT_A1R5G5B5 || f == D3DFMT_DXT5;
}

bool IsOpaqueFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5; }

UINT FvfStride(DWORD fvf) {
  if (fvf == HFVF_VERTEX48) return 48;
  if (fvf == HFVF_VERTEX28) return 28;
  return 0;
}

bool IndexCount(D3DPRIMITIVETYPE type, UINT primitives, UINT* count) {
  if (primitives == 0) return false;
  if (type == D3DPT_TRIANGLELIST) *count = primitives * 3;
  else if (type == D3DPT_TRIANGLESTRIP) *count = primitives + 2;
  else return false;
  return primitives < 0x1000000u;
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type) { return type == D3DPT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP : GL_TRIANGLES; }

// The object as this device's own class `T`, or null when it is another
// device's: an exact type check, cheaper than a dynamic_cast on every
// change of stream, indices or texture.
template <class T, class I>
T* AsOwn(I* object) {
  return object && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
}

// ---------------------------------------------------------------------------
// Objects

class CHGLTexture;

// A colour or depth image that can be attached to a framebuffer: the back
// buffer, the depth buffer, or one level of a texture.
class CHGLSurface : public IDirect3DSurface9 {
 public:
  CHGLSurface(ContextPtr context) : m_Context(std::move(context)) {}
  ~CHGLSurface() override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return S_OK;
  }
  // Attaches the image at the attachment point of the bound draw framebuffer.
  void Attach(GLenum target, GLenum attachment) const {
    if (m_Renderbuffer) glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, m_Renderbuffer);
    else glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, m_TextureName, static_cast<GLint>(m_Level));
  }
  bool IsDepth() const { return m_Desc.Format == D3DFMT_D16 || m_Desc.Format == D3DFMT_D24S8; }
  int Samples() const { return m_Samples; }

  ContextPtr m_Context;
  D3DSURFACE_DESC m_Desc;
  GLuint m_Renderbuffer = 0;  // owned
  GLuint m_OwnedTexture = 0;  // owned (the back buffer's colour)
  GLuint m_TextureName = 0;
  UINT m_Level = 0;
  int m_Samples = 0;
  CHGLTexture* m_Texture = nullptr;  // one reference when the surface is a texture level
};

class CHGLTexture : public IDirect3DTexture9 {
 public:
  CHGLTexture(ContextPtr context) : m_Context(std::move(context)) {}
  ~CHGLTexture() override {
    if (m_Name) glDeleteTextures(1, &m_Name);
  }
  DWORD SetLOD(DWORD lod) override {
    DWORD old = m_Lod;
    if (m_Pool != D3DPOOL_MANAGED) return 0;
    m_Lod = std::min<DWORD>(lod, m_Levels - 1);
    ScratchBind(m_Name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(m_Lod));
    ScratchDone();
    ++m_Serial;
    return old;
  }
  DWORD GetLOD() override { return m_Lod; }
  DWORD GetLevelCount() override { return m_Levels; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    if (!desc || level >= m_Levels) return D3DERR_INVALIDCALL;
    desc->Format = m_Format;
    desc->Type = D3DRTYPE_TEXTURE;
    desc->Usage = m_Usage;
    desc->Pool = m_Pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = std::max(1u, m_Width >> level);
    desc->Height = std::max(1u, m_Height >> level);
    return S_OK;
  }
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= m_Levels) return D3DERR_INVALIDCALL;
    auto* s = new CHGLSurface(m_Context);
    GetLevelDesc(level, &s->m_Desc);
    s->m_Desc.Type = D3DRTYPE_SURFACE;
    s->m_TextureName = m_Name;
    s->m_Level = level;
    s->m_Texture = this;
    AddRef();
    *surface = s;
    return S_OK;
  }
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    if (!locked || level >= m_Levels || (m_Usage & D3DUSAGE_RENDERTARGET) || m_LockedLevel >= 0)
      return D3DERR_INVALIDCALL;
    UINT w = std::max(1u, m_Width >> level), h = std::max(1u, m_Height >> level);
    auto& shadow = m_Shadow[level];
    size_t offset = 0;
    if (rect) {
      if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<long>(w) ||
          rect->bottom > static_cast<long>(h) || rect->left >= rect->right || rect->top >= rect->bottom)
        return D3DERR_INVALIDCALL;
      offset = static_cast<size_t>(rect->top) * w + static_cast<size_t>(rect->left);
    }
    locked->Pitch = static_cast<int>(w * 4);
    locked->pBits = shadow.data() + offset;
    m_LockedLevel = static_cast<int>(level);
    m_LockReadOnly = (flags & D3DLOCK_READONLY) != 0;
    return S_OK;
  }
  HRESULT UnlockRect(UINT level) override {
    if (m_LockedLevel != static_cast<int>(level)) return D3DERR_INVALIDCALL;
    m_LockedLevel = -1;
    if (m_LockReadOnly) return S_OK;
    UINT w = std::max(1u, m_Width >> level), h = std::max(1u, m_Height >> level);
    std::vector<uint32_t> upload;
    const uint32_t* pixels = m_Shadow[level].data();
    if (IsOpaqueFormat(m_Format)) {
      upload = m_Shadow[level];
      for (auto& p : upload) p |= 0xFF000000u;
      pixels = upload.data();
    }
    ScratchBind(m_Name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                    GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    ScratchDone();
    return S_OK;
  }

  ContextPtr m_Context;
  GLuint m_Name = 0;
  UINT m_Width = 0, m_Height = 0, m_Levels = 1;
  DWORD m_Usage = 0;
  D3DFORMAT m_Format = D3DFMT_A8R8G8B8;
  D3DPOOL m_Pool = D3DPOOL_MANAGED;
  DWORD m_Lod = 0;
  uint64_t m_Serial = 0;
  std::vector<std::vector<uint32_t>> m_Shadow;  // texels of every level (not for render targets)
  int m_LockedLevel = -1;
  bool m_LockReadOnly = false;
};

CHGLSurface::~CHGLSurface() {
  if (m_Renderbuffer) glDeleteRenderbuffers(1, &m_Renderbuffer);
  if (m_OwnedTexture) glDeleteTextures(1, &m_OwnedTexture);
  if (m_Texture) m_Texture->Release();
}

// Vertex and index buffers keep a copy of their bytes: Lock hands out that
// copy, Unlock uploads the locked range, and draws check indices against it.
// A static buffer (`granularity` above 0) lives in a slice of a shared GL
// buffer when one has room; a dynamic or large one has a GL buffer of its own.
template <class Interface, class Desc>
class CHGLBuffer : public Interface {
 public:
  CHGLBuffer(ContextPtr context, GLenum target, UINT size, size_t granularity = 0)
      : m_Context(std::move(context)), m_Target(target), m_Serial(NextBufferSerial()) {
    m_Bytes.assign(size, 0);
    if (granularity) m_Shared = m_Context->TakeShared(target, granularity, size, &m_Offset);
    if (m_Shared) {
      m_Name = m_Shared->Name();
      m_Serial = m_Shared->Serial();
      glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
      glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(m_Offset), size, m_Bytes.data());
      glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
      return;
    }
    m_Offset = 0;
    glGenBuffers(1, &m_Name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
    glBufferData(GL_COPY_WRITE_BUFFER, size, m_Bytes.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  }
  ~CHGLBuffer() override {
    if (m_Shared) m_Shared->Give(m_Offset, m_Bytes.size());
    else if (m_Name) glDeleteBuffers(1, &m_Name);
  }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    if (!data || m_Locked) return D3DERR_INVALIDCALL;
    *data = nullptr;
    UINT total = static_cast<UINT>(m_Bytes.size());
    if (size == 0 && offset == 0) size = total;
    if (offset > total || size > total - offset || size == 0) return D3DERR_INVALIDCALL;
    m_Locked = true;
    m_LockOffset = offset;
    m_LockSize = size;
    m_Discard = (flags & D3DLOCK_DISCARD) != 0;
    m_ReadOnly = (flags & D3DLOCK_READONLY) != 0;
    *data = m_Bytes.data() + offset;
    return S_OK;
  }
  HRESULT Unlock() override {
    if (!m_Locked) return D3DERR_INVALIDCALL;
    m_Locked = false;
    if (m_ReadOnly) return S_OK;
    m_MaxIndexValid = false;
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_Name);
    if (m_Discard && !m_Shared) {
      // A new store, so the driver never waits for draws still reading the old one.
      glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_Bytes.size()), nullptr, GL_DYNAMIC_DRAW);
      glBufferSubData(GL_COPY_WRITE_BUFFER, m_LockOffset, m_LockSize, m_Bytes.data() + m_LockOffset);
    } else {
      // (A shared buffer is never given new storage: other slices live in it.)
      glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(m_Offset + m_LockOffset), m_LockSize,
                      m_Bytes.data() + m_LockOffset);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return S_OK;
  }
  HRESULT GetDesc(Desc* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return S_OK;
  }

  // The greatest 16-bit index among `count` indices from `start` (bounds
  // checked by the caller); the last answer is kept until the bytes change.
  uint16_t MaxIndex(UINT start, UINT count) {
    if (m_MaxIndexValid && m_MaxIndexStart == start && m_MaxIndexCount == count) return m_MaxIndex;
    uint16_t maxIndex = 0;
    const uint8_t* ib = m_Bytes.data() + static_cast<size_t>(start) * 2;
    for (UINT i = 0; i < count; ++i) {
      uint16_t v;
      std::memcpy(&v, ib + static_cast<size_t>(i) * 2, 2);
      maxIndex = std::max(maxIndex, v);
    }
    m_MaxIndexValid = true;
    m_MaxIndexStart = start;
    m_MaxIndexCount = count;
    m_MaxIndex = maxIndex;
    return maxIndex;
  }

  ContextPtr m_Context;
  GLenum m_Target;
  uint64_t m_Serial;  // the shared buffer's when in a slice
  GLuint m_Name = 0;  // the shared buffer's when in a slice
  CHGLSharedBuffer* m_Shared = nullptr;
  size_t m_Offset = 0;  // of the bytes in the GL buffer
  bool m_MaxIndexValid = false;
  UINT m_MaxIndexStart = 0, m_MaxIndexCount = 0;
  uint16_t m_MaxIndex = 0;
  std::vector<uint8_t> m_Bytes;
  Desc m_Desc;
  bool m_Locked = false, m_Discard = false, m_ReadOnly = false;
  UINT m_LockOffset = 0, m_LockSize = 0;
};
using CHGLVertexBuffer = CHGLBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using CHGLIndexBuffer = CHGLBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

// ---------------------------------------------------------------------------
// Programs

enum UniformGroup { GroupTransform = 0, GroupLighting, GroupStages, GroupCount };

// Vertex attribute locations: position, normal, diffuse, specular, texture
// coordinates 0 and 1.
constexpr GLuint kAttributes = 6;

// Binding points of the uniform buffers shared by every program.
constexpr GLuint kLightBinding = 0;
constexpr GLuint kStageBinding = 1;

// The uniform block HLightState as std140 lays it out.
struct CHLightBlock {
  float globalAmbient[4];
  float matDiffuse[4];
  float matAmbient[4];
  float matSpecular[4];
  float matEmissive[4];
  int32_t materialSource[4];
  int32_t lighting, localViewer, normalizeNormals, specularEnable;
  float matPower;
  int32_t lightCount;
  int32_t pad[2];
  int32_t lightType[HMAX_LIGHTS][4];  // arrays of scalars and vec3 take 16 bytes an element
  float lightPos[HMAX_LIGHTS][4];
  float lightDir[HMAX_LIGHTS][4];
  float lightDiffuse[HMAX_LIGHTS][4];
  float lightSpecular[HMAX_LIGHTS][4];
  float lightAmbient[HMAX_LIGHTS][4];
  float lightAtten[HMAX_LIGHTS][4];
};
static_assert(sizeof(CHLightBlock) == 128 + 7 * 16 * HMAX_LIGHTS, "std140 layout of HLightState");

// The uniform block HStageState as std140 lays it out.
struct CHStageBlock {
  int32_t colorStage[2][4];
  int32_t alphaStage[2][4];
  int32_t texCoordIndex[2][4];
  int32_t fragSpecular, alphaFunc;
  float alphaRef;
  int32_t pad;
};
static_assert(sizeof(CHStageBlock) == 112, "std140 layout of HStageState");

struct CHGLProgram {
  GLuint id = 0;
  GLint world = -1, view = -1, projection = -1, worldView = -1, worldViewProj = -1, normalMatrix = -1;
  GLint pretransformed = -1, targetSize = -1;
  std::vector<GLint> params;  // effect parameters by index
  bool builtIn = false;       // a variant of the built-in program
  unsigned attributes = 0;    // bit n: the program reads attribute location n
  uint64_t transformSerial = 0;
  int lastPretransformed = -1;
  float lastTarget[2] = {-1, -1};

  ~CHGLProgram() {
    if (id) glDeleteProgram(id);
  }
};

bool CompileShader(GLenum type, const std::string& source, GLuint* out, std::string* log) {
  GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
    std::string text2(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(s, length, nullptr, text2.data());
    if (log) *log += text2;
    glDeleteShader(s);
    return false;
  }
  *out = s;
  return true;
}

std::unique_ptr<CHGLProgram> BuildProgram(const std::string& vertex, const std::string& fragment,
                                          const std::vector<CHEffectParameter>* params, std::string* log) {
  GLuint vs = 0, fs = 0;
  if (!CompileShader(GL_VERTEX_SHADER, vertex, &vs, log)) return nullptr;
  if (!CompileShader(GL_FRAGMENT_SHADER, fragment, &fs, log)) {
    glDeleteShader(vs);
    return nullptr;
  }
  auto p = std::make_unique<CHGLProgram>();
  p->id = glCreateProgram();
  glAttachShader(p->id, vs);
  glAttachShader(p->id, fs);
  glLinkProgram(p->id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p->id, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(p->id, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(p->id, length, nullptr, text.data());
    if (log) *log += text;
    return nullptr;
  }
  auto loc = [&](const char* name) { return glGetUniformLocation(p->id, name); };
  p->world = loc("hu_World");
  p->view = loc("hu_View");
  p->projection = loc("hu_Projection");
  p->worldView = loc("hu_WorldView");
  p->worldViewProj = loc("hu_WorldViewProj");
  p->normalMatrix = loc("hu_NormalMatrix");
  p->pretransformed = loc("hu_Pretransformed");
  p->targetSize = loc("hu_TargetSize");
  GLint activeAttributes = 0;
  glGetProgramiv(p->id, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
  for (GLint i = 0; i < activeAttributes; ++i) {
    char name[64];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(p->id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    GLint location = glGetAttribLocation(p->id, name);
    if (location >= 0 && location < static_cast<GLint>(kAttributes)) p->attributes |= 1u << location;
  }
  // The uniform buffers of the fixed state, at the binding points the device fills.
  GLuint lightBlock = glGetUniformBlockIndex(p->id, "HLightState");
  if (lightBlock != GL_INVALID_INDEX) glUniformBlockBinding(p->id, lightBlock, kLightBinding);
  GLuint stageBlock = glGetUniformBlockIndex(p->id, "HStageState");
  if (stageBlock != GL_INVALID_INDEX) glUniformBlockBinding(p->id, stageBlock, kStageBinding);
  glUseProgram(p->id);
  GLint s0 = loc("hs_Stage0"), s1 = loc("hs_Stage1");
  if (s0 >= 0) glUniform1i(s0, 0);
  if (s1 >= 0) glUniform1i(s1, 1);
  if (params)
    for (auto& param : *params) p->params.push_back(loc(param.name.c_str()));
  return p;
}

std::string ParameterDeclarations(const std::vector<CHEffectParameter>& params, bool fragment) {
  std::string out;
  for (auto& p : params) {
    if (p.type == D3DXPT_TEXTURE) {
      if (fragment) out += "uniform sampler2D " + p.name + ";\n";
    } else {
      static const char* kTypes[] = {"float", "float", "vec2", "vec3", "vec4"};
      out += std::string("uniform ") + kTypes[std::min(p.elements, 4u)] + " " + p.name + ";\n";
    }
  }
  return out;
}

constexpr const char* kVersion = "#version 330 core\n";

// The fixed-function state a variant of the built-in program is made for,
// packed into 64 bits. Values the shaders treat alike are stored alike, so
// that they share a variant.
struct CHFixedKey {
  bool pretransformed;
  bool lighting;
  int lights;          // enabled lights
  int directional;     // bit i: light i (of the enabled ones) is directional
  bool localViewer, normalize, specular;
  int source[4];       // material sources: 0 material, 1 diffuse, 2 specular colour
  int color[2][3];     // per stage: op (1 disable, 2 arg 1, 3 arg 2, 4 modulate), arg 1, arg 2
  int alpha[2][3];     // the same for alpha
  int uv[2];           // texture coordinate set of each stage
  bool texture[2];     // a texture is bound (else the stage reads white)
  int alphaFunc;       // 0 no test, 1..8 the comparison

  uint64_t Pack() const {
    uint64_t k = 0;
    auto put = [&k](uint64_t value, int bits) { k = (k << bits) | (value & ((1u << bits) - 1)); };
    put(pretransformed, 1);
    put(lighting, 1);
    put(static_cast<uint64_t>(lights), 4);
    put(static_cast<uint64_t>(directional), 8);
    put(localViewer, 1);
    put(normalize, 1);
    put(specular, 1);
    for (int v : source) put(static_cast<uint64_t>(v), 2);
    for (int s = 0; s < 2; ++s) {
      put(static_cast<uint64_t>(color[s][0]), 3);
      put(static_cast<uint64_t>(color[s][1]), 2);
      put(static_cast<uint64_t>(color[s][2]), 2);
      put(static_cast<uint64_t>(alpha[s][0]), 3);
      put(static_cast<uint64_t>(alpha[s][1]), 2);
      put(static_cast<uint64_t>(alpha[s][2]), 2);
      put(static_cast<uint64_t>(uv[s]), 1);
      put(texture[s], 1);
    }
    put(static_cast<uint64_t>(alphaFunc), 4);
    return k;
  }

  // The macros the specialised stage bodies read.
  std::string Defines() const {
    std::string d;
    auto def = [&d](const char* name, int value) {
      d += "#define ";
      d += name;
      d += ' ';
      d += std::to_string(value);
      d += '\n';
    };
    def("HK_PRETRANSFORMED", pretransformed);
    def("HK_LIGHTING", lighting);
    def("HK_LIGHTS", lights);
    def("HK_DIRECTIONAL", directional);
    // One call per enabled light, by kind, and whether any light has a position.
    std::string calls;
    bool point = false;
    for (int i = 0; i < lights; ++i) {
      const std::string n = std::to_string(i);
      if ((directional >> i) & 1) {
        calls += "hDirectionalK(" + n + ", N, V, ambient, diffuse, specular); ";
      } else {
        calls += "hPointK(" + n + ", P, N, V, ambient, diffuse, specular); ";
        point = true;
      }
    }
    d += "#define HK_LIGHT_CALLS " + calls + "\n";
    def("HK_POINT_LIGHTS", point);
    def("HK_LOCAL_VIEWER", localViewer);
    def("HK_NORMALIZE", normalize);
    def("HK_SPECULAR", specular);
    def("HK_SOURCE_DIFFUSE", source[0]);
    def("HK_SOURCE_AMBIENT", source[1]);
    def("HK_SOURCE_SPECULAR", source[2]);
    def("HK_SOURCE_EMISSIVE", source[3]);
    const char* names[2][9] = {{"HK_STAGE0_COLOR", "HK_STAGE0_COLOR1", "HK_STAGE0_COLOR2", "HK_STAGE0_ALPHA",
                                "HK_STAGE0_ALPHA1", "HK_STAGE0_ALPHA2", "HK_STAGE0_UV", "HK_STAGE0_TEXTURE", ""},
                               {"HK_STAGE1_COLOR", "HK_STAGE1_COLOR1", "HK_STAGE1_COLOR2", "HK_STAGE1_ALPHA",
                                "HK_STAGE1_ALPHA1", "HK_STAGE1_ALPHA2", "HK_STAGE1_UV", "HK_STAGE1_TEXTURE", ""}};
    for (int s = 0; s < 2; ++s) {
      for (int i = 0; i < 3; ++i) def(names[s][i], color[s][i]);
      for (int i = 0; i < 3; ++i) def(names[s][3 + i], alpha[s][i]);
      def(names[s][6], uv[s]);
      def(names[s][7], texture[s]);
    }
    def("HK_ALPHA_FUNC", alphaFunc);
    return d;
  }
};

// A stage operation as the combiners treat it.
int StageOp(DWORD op) { return (op == 1 || op == 2 || op == 3) ? static_cast<int>(op) : 4; }
// A stage argument as the combiners treat it: 2 texture, 1 current, 0 diffuse.
int StageArg(DWORD arg) { return (arg == 1 || arg == 2) ? static_cast<int>(arg) : 0; }

class CHGLDevice;

// An effect whose passes may carry their own GLSL.
class CHGLEffect : public CHEffectBase {
 public:
  CHGLEffect(CHGLDevice* device, const CHEffectSource& source, ID3DXEffectPool* pool);
  bool Build(std::string* log);

 protected:
  HRESULT OnApplyPass(const CHEffectPass& pass) override;
  void OnEndPass() override;

 private:
  CHGLDevice* m_GLDevice;
  ContextPtr m_Context;  // kept until the programs are deleted
  std::vector<std::vector<std::shared_ptr<CHGLProgram>>> m_Programs;  // [technique][pass]; null: built-in
};

// ---------------------------------------------------------------------------
// The device

class CHGLDevice : public IDirect3DDevice9 {
 public:
  CHGLDevice(ContextPtr context, const HGLOptions& options) : m_Context(std::move(context)), m_Options(options) {}
  ~CHGLDevice() override;

  HRESULT Init(const D3DPRESENT_PARAMETERS& pp);

  // A GL context is never lost; only a reset that could not make the new back
  // buffer leaves the device waiting for another reset.
  HRESULT TestCooperativeLevel() override { return m_BackBuffer ? S_OK : D3DERR_DEVICENOTRESET; }
  HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    if (state >= HRS_COUNT) return D3DERR_INVALIDCALL;
    if (m_RS[state] != value) {
      m_RS[state] = value;
      m_StateDirty = true;
      if (state == D3DRS_AMBIENT || state == D3DRS_LIGHTING || state == D3DRS_LOCALVIEWER ||
          state == D3DRS_NORMALIZENORMALS || state == D3DRS_SPECULARENABLE || state >= D3DRS_DIFFUSEMATERIALSOURCE)
        ++m_Serial[GroupLighting];
      if (state == D3DRS_SPECULARENABLE || state == D3DRS_ALPHATESTENABLE || state == D3DRS_ALPHAFUNC ||
          state == D3DRS_ALPHAREF)
        ++m_Serial[GroupStages];
    }
    return S_OK;
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    if (state >= HRS_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = m_RS[state];
    return S_OK;
  }
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    if (sampler >= HMAX_STAGES || type >= HSAMP_COUNT) return D3DERR_INVALIDCALL;
    if (m_Samp[sampler][type] != value) {
      m_Samp[sampler][type] = value;
      m_SamplerDirty[sampler] = true;
    }
    return S_OK;
  }
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
    if (sampler >= HMAX_STAGES || type >= HSAMP_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = m_Samp[sampler][type];
    return S_OK;
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    if (stage >= HMAX_STAGES || type >= HTSS_COUNT) return D3DERR_INVALIDCALL;
    if (m_TSS[stage][type] != value) {
      m_TSS[stage][type] = value;
      ++m_Serial[GroupStages];
    }
    return S_OK;
  }
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    if (stage >= HMAX_STAGES || type >= HTSS_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = m_TSS[stage][type];
    return S_OK;
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
    if (stage >= HMAX_STAGES) return D3DERR_INVALIDCALL;
    auto* t = AsOwn<CHGLTexture>(texture);
    if (texture && !t) return D3DERR_INVALIDCALL;
    if (t) t->AddRef();
    if (m_Textures[stage]) m_Textures[stage]->Release();
    m_Textures[stage] = t;
    m_TextureDirty[stage] = true;
    return S_OK;
  }
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override {
    if (stage >= HMAX_STAGES || !texture) return D3DERR_INVALIDCALL;
    *texture = m_Textures[stage];
    if (*texture) (*texture)->AddRef();
    return S_OK;
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    if (state >= HTS_COUNT || !matrix) return D3DERR_INVALIDCALL;
    m_Transform[state] = *matrix;
    ++m_Serial[GroupTransform];
    if (state == D3DTS_VIEW) ++m_Serial[GroupLighting];  // lights live in view space
    return S_OK;
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
    if (state >= HTS_COUNT || !matrix) return D3DERR_INVALIDCALL;
    *matrix = m_Transform[state];
    return S_OK;
  }
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override {
    if (index >= HMAX_LIGHTS || !light) return D3DERR_INVALIDCALL;
    if (light->Type != D3DLIGHT_POINT && light->Type != D3DLIGHT_SPOT && light->Type != D3DLIGHT_DIRECTIONAL)
      return D3DERR_INVALIDCALL;
    m_Lights[index] = *light;
    ++m_Serial[GroupLighting];
    return S_OK;
  }
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override {
    if (index >= HMAX_LIGHTS || !light) return D3DERR_INVALIDCALL;
    *light = m_Lights[index];
    return S_OK;
  }
  HRESULT LightEnable(DWORD index, BOOL enable) override {
    if (index >= HMAX_LIGHTS) return D3DERR_INVALIDCALL;
    m_LightOn[index] = enable != 0;
    ++m_Serial[GroupLighting];
    return S_OK;
  }
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override {
    if (index >= HMAX_LIGHTS || !enable) return D3DERR_INVALIDCALL;
    *enable = m_LightOn[index] ? 1 : 0;
    return S_OK;
  }
  HRESULT SetMaterial(const D3DMATERIAL9* material) override {
    if (!material) return D3DERR_INVALIDCALL;
    m_Material = *material;
    ++m_Serial[GroupLighting];
    return S_OK;
  }
  HRESULT GetMaterial(D3DMATERIAL9* material) override {
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_Material;
    return S_OK;
  }
  HRESULT SetFVF(DWORD fvf) override {
    m_FVF = fvf;
    return S_OK;
  }
  HRESULT GetFVF(DWORD* fvf) override {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = m_FVF;
    return S_OK;
  }
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             void*) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                            void*) override;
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
                        IDirect3DTexture9** texture, void*) override;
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

  // Used by the effects.
  const ContextPtr& Context() const { return m_Context; }
  void UseEffectProgram(CHGLProgram* program) { m_EffectProgram = program; }
  void UploadEffectParameters(CHGLProgram* program, const CHEffectBase& effect, const CHEffectPass& pass);

 private:
  void SetDefaultState();
  HRESULT CreateBackBuffer(const D3DPRESENT_PARAMETERS& pp);
  void ReleaseBackBuffer();
  void BindTarget();
  void ApplyState();
  void ApplyTextures();
  void UploadUniforms(CHGLProgram* p);
  // `covers`: the draw's triangles cover the whole target (see CoversTarget).
  HRESULT PrepareDraw(UINT stride, bool covers = false);
  // Whether two triangles of screen vertices (a strip of four, or a list
  // of six read through `indices` when given) cover every pixel of the target.
  bool CoversTarget(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride,
                    const void* indices) const;
  // Makes the pending clears among `flags` (D3DCLEAR_ bits).
  void FlushClears(DWORD flags);
  void ClearNow(DWORD flags, D3DCOLOR color, float z, DWORD stencil);
  void SetAttributes(uint64_t buffer, GLuint name, uintptr_t base);
  // Points the attributes at the bound vertex buffer (stream 0, offset and
  // stride as set) and returns the number of vertices to add to the draw's
  // first or base vertex.
  size_t BindStream();
  void BindIndices(uint64_t buffer, GLuint name);
  // Copies `size` bytes into a streaming buffer at a multiple of `align` and
  // returns that offset; the buffer gets new storage when it is full.
  size_t Stream(GLenum target, GLuint name, size_t* capacity, size_t* position, const void* data, size_t size,
                size_t align);
  CHGLSurface* Resolve(CHGLSurface* surface);

  ContextPtr m_Context;
  HGLOptions m_Options;
  D3DPRESENT_PARAMETERS m_PP;

  DWORD m_RS[HRS_COUNT] = {};
  DWORD m_Samp[HMAX_STAGES][HSAMP_COUNT] = {};
  DWORD m_TSS[HMAX_STAGES][HTSS_COUNT] = {};
  bool m_SamplerDirty[HMAX_STAGES] = {};
  bool m_TextureDirty[HMAX_STAGES] = {};
  CHGLTexture* m_Textures[HMAX_STAGES] = {};
  uint64_t m_BoundTextureSerial[HMAX_STAGES] = {};
  D3DMATRIX m_Transform[HTS_COUNT];
  D3DLIGHT9 m_Lights[HMAX_LIGHTS];
  bool m_LightOn[HMAX_LIGHTS] = {};
  D3DMATERIAL9 m_Material;
  DWORD m_FVF = 0;
  bool m_StateDirty = true;
  uint64_t m_Serial[GroupCount] = {1, 1, 1};
  uint64_t m_UploadedSerial[GroupCount] = {0, 0, 0};  // of the uniform buffers
  uint64_t m_ProductSerial = 0;                       // of the products below
  D3DMATRIX m_WorldView, m_WorldViewProj;
  float m_NormalMatrix[9] = {};
  // What the vertex array's attributes and element buffer read: buffer serial
  // (0: none yet), byte offset, vertex format.
  uint64_t m_AttribBuffer = 0, m_IndexBinding = 0;
  uintptr_t m_AttribBase = 0;
  DWORD m_AttribFvf = 0;
  unsigned m_AttribReads = 0;
  // Each attribute location: switched on, and where its pointer reads.
  struct CHAttribute {
    bool enabled = false;
    uint64_t buffer = 0;
    uintptr_t base = 0;
    DWORD fvf = 0;
  };
  CHAttribute m_Attributes[kAttributes];
  // The streaming buffers of the drawn-from-memory calls.
  size_t m_StreamVboCapacity = 0, m_StreamVboPosition = 0, m_StreamIboCapacity = 0, m_StreamIboPosition = 0;
  const uint64_t m_StreamVboSerial = NextBufferSerial(), m_StreamIboSerial = NextBufferSerial();

  CHGLVertexBuffer* m_Stream = nullptr;
  UINT m_StreamOffset = 0, m_StreamStride = 0;
  CHGLIndexBuffer* m_IndexBuffer = nullptr;

  CHGLSurface* m_BackBuffer = nullptr;
  CHGLSurface* m_DepthBuffer = nullptr;
  CHGLSurface* m_Target = nullptr;  // one reference
  CHGLSurface* m_Depth = nullptr;   // one reference (may be null)
  bool m_TargetDirty = true;
  // Clears asked for and not yet made, for the current target and depth
  // surface: what a later clear replaces, or a draw over the whole target
  // overwrites, is never made (a software rasteriser writes every pixel of
  // a clear). D3DCLEAR_ bits, and the values.
  DWORD m_PendingClear = 0;
  D3DCOLOR m_PendingColor = 0;
  float m_PendingZ = 1.0f;
  DWORD m_PendingStencil = 0;
  UINT m_TargetWidth = 1, m_TargetHeight = 1;

  GLuint m_Vao = 0, m_DrawFbo = 0, m_ReadFbo = 0, m_StreamVbo = 0, m_StreamIbo = 0, m_White = 0;
  GLuint m_LightUbo = 0, m_StageUbo = 0;
  GLuint m_Samplers[HMAX_STAGES] = {};
  GLuint m_ResolveTexture = 0;
  UINT m_ResolveWidth = 0, m_ResolveHeight = 0;
  CHGLProgram* FixedProgram();
  CHFixedKey FixedKey() const;

  std::unique_ptr<CHGLProgram> m_FixedProgram;  // the uniform-driven program (the effects' default)
  // Variants of the built-in program by packed state, and the one the last
  // draw used (valid while the serials and bindings below are unchanged).
  std::unordered_map<uint64_t, std::unique_ptr<CHGLProgram>> m_FixedVariants;
  CHGLProgram* m_FixedVariant = nullptr;
  uint64_t m_VariantSerial[GroupCount] = {0, 0, 0};
  DWORD m_VariantFvf = 0;
  bool m_VariantTexture[2] = {};
  CHGLProgram* m_EffectProgram = nullptr;
  CHGLProgram* m_CurrentProgram = nullptr;
  CHGLSurface m_ResolveSurface{nullptr};

  bool m_InScene = false;
  Clock::time_point m_LastFrame{};
};

CHGLDevice::~CHGLDevice() {
  for (auto& t : m_Textures)
    if (t) t->Release();
  if (m_Stream) m_Stream->Release();
  if (m_IndexBuffer) m_IndexBuffer->Release();
  if (m_Target) m_Target->Release();
  if (m_Depth) m_Depth->Release();
  ReleaseBackBuffer();
  m_FixedVariants.clear();
  m_FixedProgram.reset();
  glDeleteSamplers(HMAX_STAGES, m_Samplers);
  GLuint buffers[4] = {m_StreamVbo, m_StreamIbo, m_LightUbo, m_StageUbo};
  glDeleteBuffers(4, buffers);
  GLuint fbos[2] = {m_DrawFbo, m_ReadFbo};
  glDeleteFramebuffers(2, fbos);
  glDeleteVertexArrays(1, &m_Vao);
  glDeleteTextures(1, &m_White);
  if (m_ResolveTexture) glDeleteTextures(1, &m_ResolveTexture);
}

void CHGLDevice::SetDefaultState() {
  HDefaultDeviceStates(m_RS, m_Samp, m_TSS);
  for (UINT s = 0; s < HMAX_STAGES; ++s) {
    m_SamplerDirty[s] = true;
    m_TextureDirty[s] = true;
  }
  for (auto& t : m_Transform) Identity(&t);
  for (auto& l : m_Lights) {
    l = D3DLIGHT9();
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 0};
    l.Direction = {0, 0, 1};
  }
  for (auto& on : m_LightOn) on = false;
  m_Material = D3DMATERIAL9();
  m_StateDirty = true;
  for (auto& s : m_Serial) ++s;
}

HRESULT CHGLDevice::CreateBackBuffer(const D3DPRESENT_PARAMETERS& pp) {
  UINT w = pp.BackBufferWidth, h = pp.BackBufferHeight;
  if (w == 0 || h == 0) {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m_Context->window, &dw, &dh);
    w = dw > 0 ? static_cast<UINT>(dw) : 640;
    h = dh > 0 ? static_cast<UINT>(dh) : 480;
  }
  if (w > static_cast<UINT>(m_Context->maxTextureSize) || h > static_cast<UINT>(m_Context->maxTextureSize))
    return D3DERR_INVALIDCALL;
  int samples = 0;
  if (pp.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE) {
    samples = 2 << std::min<DWORD>(pp.MultiSampleQuality, 4);
    if (samples > m_Context->maxSamples) samples = m_Context->maxSamples >= 2 ? m_Context->maxSamples : 0;
  }
  D3DFORMAT colorFormat = pp.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : pp.BackBufferFormat;
  while (glGetError() != GL_NO_ERROR) {
  }
  auto* color = new CHGLSurface(m_Context);
  color->m_Desc.Format = colorFormat;
  color->m_Desc.Usage = D3DUSAGE_RENDERTARGET;
  color->m_Desc.Width = w;
  color->m_Desc.Height = h;
  color->m_Desc.MultiSampleType = samples ? D3DMULTISAMPLE_NONMASKABLE : D3DMULTISAMPLE_NONE;
  color->m_Desc.MultiSampleQuality = samples ? pp.MultiSampleQuality : 0;
  color->m_Samples = samples;
  if (samples) {
    glGenRenderbuffers(1, &color->m_Renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, color->m_Renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, static_cast<GLsizei>(w),
                                     static_cast<GLsizei>(h));
  } else {
    glGenTextures(1, &color->m_OwnedTexture);
    color->m_TextureName = color->m_OwnedTexture;
    ScratchBind(color->m_OwnedTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    ScratchDone();
  }
  auto* depth = new CHGLSurface(m_Context);
  depth->m_Desc.Format = D3DFMT_D24S8;
  depth->m_Desc.Usage = 0;
  depth->m_Desc.Width = w;
  depth->m_Desc.Height = h;
  depth->m_Desc.MultiSampleType = color->m_Desc.MultiSampleType;
  depth->m_Samples = samples;
  glGenRenderbuffers(1, &depth->m_Renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, depth->m_Renderbuffer);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(w),
                                   static_cast<GLsizei>(h));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (glGetError() != GL_NO_ERROR) {
    color->Release();
    depth->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  m_BackBuffer = color;
  m_DepthBuffer = depth;
  if (m_Target) m_Target->Release();
  if (m_Depth) m_Depth->Release();
  m_Target = color;
  m_Target->AddRef();
  m_Depth = pp.EnableAutoDepthStencil ? depth : nullptr;
  if (m_Depth) m_Depth->AddRef();
  m_TargetDirty = true;
  return S_OK;
}

void CHGLDevice::ReleaseBackBuffer() {
  if (m_BackBuffer) m_BackBuffer->Release();
  if (m_DepthBuffer) m_DepthBuffer->Release();
  m_BackBuffer = m_DepthBuffer = nullptr;
}

HRESULT CHGLDevice::Init(const D3DPRESENT_PARAMETERS& pp) {
  m_PP = pp;
  glGenVertexArrays(1, &m_Vao);
  glBindVertexArray(m_Vao);
  // What screen-space vertices lack: no normal, no specular colour, no second
  // set of texture coordinates. Attributes without an array read these.
  glVertexAttrib3f(1, 0, 0, 0);
  glVertexAttrib4f(3, 0, 0, 0, 0);
  glVertexAttrib2f(5, 0, 0);
  glGenFramebuffers(1, &m_DrawFbo);
  glGenFramebuffers(1, &m_ReadFbo);
  glGenBuffers(1, &m_StreamVbo);
  glGenBuffers(1, &m_StreamIbo);
  glGenBuffers(1, &m_LightUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, m_LightUbo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(CHLightBlock), nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, kLightBinding, m_LightUbo);
  glGenBuffers(1, &m_StageUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, m_StageUbo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(CHStageBlock), nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, kStageBinding, m_StageUbo);
  glGenSamplers(HMAX_STAGES, m_Samplers);
  for (UINT s = 0; s < HMAX_STAGES; ++s) glBindSampler(s, m_Samplers[s]);
  glGenTextures(1, &m_White);
  uint32_t white = 0xFFFFFFFFu;
  ScratchBind(m_White);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  ScratchDone();
  // Unit HMAX_STAGES holds white for effect samplers that no pass binds.
  glActiveTexture(GL_TEXTURE0 + HMAX_STAGES);
  glBindTexture(GL_TEXTURE_2D, m_White);
  glActiveTexture(GL_TEXTURE0);

  std::string log;
  m_FixedProgram = BuildProgram(std::string(kVersion) + kHGLVertexPrelude + kHGLVertexMain,
                                std::string(kVersion) + kHGLFragmentPrelude + kHGLFragmentMain, nullptr, &log);
  if (!m_FixedProgram) {
    HLog("OpenGL: the built-in shader does not compile:\n%s\n", log.c_str());
    return E_FAIL;
  }
  m_FixedProgram->builtIn = true;
  SetDefaultState();
  HRESULT hr = CreateBackBuffer(pp);
  if (FAILED(hr)) return hr;
  SDL_GL_SetSwapInterval(1);
  m_LastFrame = Clock::now();
  return S_OK;
}

HRESULT CHGLDevice::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  m_PendingClear = 0;  // the surfaces they were for are made anew
  if (m_Target) m_Target->Release();
  if (m_Depth) m_Depth->Release();
  m_Target = m_Depth = nullptr;
  ReleaseBackBuffer();
  HRESULT hr = CreateBackBuffer(*pp);
  if (FAILED(hr)) return hr;
  m_PP = *pp;
  for (auto& t : m_Textures) {
    if (t) t->Release();
    t = nullptr;
  }
  if (m_Stream) m_Stream->Release();
  if (m_IndexBuffer) m_IndexBuffer->Release();
  m_Stream = nullptr;
  m_IndexBuffer = nullptr;
  m_EffectProgram = nullptr;
  SetDefaultState();
  return S_OK;
}

HRESULT CHGLDevice::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
  caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
  caps->MaxAnisotropy = m_Context->anisotropic ? static_cast<DWORD>(m_Context->maxAnisotropy) : 1;
  caps->MaxTextureWidth = caps->MaxTextureHeight = static_cast<DWORD>(m_Context->maxTextureSize);
  caps->MaxActiveLights = HMAX_LIGHTS;
  return S_OK;
}

HRESULT CHGLDevice::BeginScene() {
  if (m_InScene) return D3DERR_INVALIDCALL;
  m_InScene = true;
  return S_OK;
}

HRESULT CHGLDevice::EndScene() {
  if (!m_InScene) return D3DERR_INVALIDCALL;
  m_InScene = false;
  return S_OK;
}

void CHGLDevice::BindTarget() {
  if (!m_TargetDirty) return;
  m_TargetDirty = false;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_DrawFbo);
  if (m_Target) m_Target->Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
  else glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  bool depthOk = m_Depth && m_Target && m_Depth->Samples() == m_Target->Samples();
  if (depthOk) m_Depth->Attach(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT);
  else glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  if (depthOk && glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  m_TargetWidth = m_Target ? m_Target->m_Desc.Width : 1;
  m_TargetHeight = m_Target ? m_Target->m_Desc.Height : 1;
  glViewport(0, 0, static_cast<GLsizei>(m_TargetWidth), static_cast<GLsizei>(m_TargetHeight));
}

HRESULT CHGLDevice::Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if (count != 0 || rects) return D3DERR_INVALIDCALL;
  if (!m_Target) return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_Depth) return D3DERR_INVALIDCALL;
  // Made when something first needs the pixels (FlushClears).
  if (flags & D3DCLEAR_TARGET) m_PendingColor = color;
  if (flags & D3DCLEAR_ZBUFFER) m_PendingZ = z;
  if (flags & D3DCLEAR_STENCIL) m_PendingStencil = stencil;
  m_PendingClear |= flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
  return S_OK;
}

void CHGLDevice::FlushClears(DWORD flags) {
  const DWORD due = m_PendingClear & flags;
  if (!due) return;
  m_PendingClear &= ~due;
  ClearNow(due, m_PendingColor, m_PendingZ, m_PendingStencil);
}

void CHGLDevice::ClearNow(DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  BindTarget();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ColorToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    glClearStencil(static_cast<GLint>(stencil));
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // Nothing ever reads the stencil bits (the device has no stencil test), so a
  // depth clear takes them along: clearing the depth alone would make the
  // driver keep them, a read and write of every depth value.
  if (mask & GL_DEPTH_BUFFER_BIT) mask |= GL_STENCIL_BUFFER_BIT;
  glDisable(GL_SCISSOR_TEST);
  glClear(mask);
  m_StateDirty = true;  // colour and depth masks are set again before the next draw
}

// A multisampled surface resolved into a single-sample copy (the device's own
// resolve texture); other surfaces come back unchanged.
CHGLSurface* CHGLDevice::Resolve(CHGLSurface* surface) {
  if (surface->Samples() == 0) return surface;
  UINT w = surface->m_Desc.Width, h = surface->m_Desc.Height;
  if (!m_ResolveTexture || m_ResolveWidth != w || m_ResolveHeight != h) {
    if (!m_ResolveTexture) glGenTextures(1, &m_ResolveTexture);
    ScratchBind(m_ResolveTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    ScratchDone();
    m_ResolveWidth = w;
    m_ResolveHeight = h;
  }
  m_ResolveSurface.m_TextureName = m_ResolveTexture;
  m_ResolveSurface.m_Level = 0;
  m_ResolveSurface.m_Desc = surface->m_Desc;
  m_ResolveSurface.m_Desc.MultiSampleType = D3DMULTISAMPLE_NONE;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
  surface->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_ResolveTexture, 0);
  glBlitFramebuffer(0, 0, static_cast<GLint>(w), static_cast<GLint>(h), 0, 0, static_cast<GLint>(w),
                    static_cast<GLint>(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glDeleteFramebuffers(1, &fbo);
  m_TargetDirty = true;
  return &m_ResolveSurface;
}

HRESULT CHGLDevice::Present(const RECT* source, const RECT* dest, HWND, const void*) {
  if (source || dest || !m_BackBuffer) return D3DERR_INVALIDCALL;
  FlushClears(D3DCLEAR_TARGET);
  CHGLSurface* back = Resolve(m_BackBuffer);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(m_Context->window, &dw, &dh);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
  back->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Rows are stored top first; the window's are bottom first. At the same
  // size the copy covers the window pixel for pixel. A window of another size
  // (a full-screen window at the desktop's size) shows the whole picture
  // scaled to fit and centred, its aspect kept, with black bars beside it.
  const int bw = static_cast<int>(back->m_Desc.Width), bh = static_cast<int>(back->m_Desc.Height);
  const bool sameSize = bw == dw && bh == dh;
  int x0 = 0, y0 = 0, x1 = dw, y1 = dh;
  if (!sameSize) {
    const double scale = std::min(static_cast<double>(dw) / bw, static_cast<double>(dh) / bh);
    const int w = std::clamp(static_cast<int>(std::lround(bw * scale)), 1, std::max(dw, 1));
    const int h = std::clamp(static_cast<int>(std::lround(bh * scale)), 1, std::max(dh, 1));
    x0 = (dw - w) / 2;
    y0 = (dh - h) / 2;
    x1 = x0 + w;
    y1 = y0 + h;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBlitFramebuffer(0, 0, bw, bh, x0, y1, x1, y0, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(m_Context->window);
  m_TargetDirty = true;
  m_StateDirty = true;
  if (m_Options.pacing) {
    // Frames at least 1/60 s apart whatever the display's refresh or the
    // driver's swap interval. A swap that already waited for a 60 Hz display
    // returns about one period after the last frame and is not delayed (so the
    // timer never fights the vertical sync); a faster display or none at all is
    // held back to the period. A late frame does not make the next ones hurry.
    const auto period = std::chrono::microseconds(16667);
    const auto slack = std::chrono::milliseconds(2);
    auto now = Clock::now();
    auto target = m_LastFrame + period;
    if (now + slack < target) {
      std::this_thread::sleep_until(target);
      m_LastFrame = target;
    } else {
      m_LastFrame = now;
    }
  }
  return S_OK;
}

void CHGLDevice::ApplyState() {
  BindTarget();
  if (!m_StateDirty) return;
  m_StateDirty = false;
  if (m_RS[D3DRS_ZENABLE] && m_Depth) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glDepthFunc(CompareFunc(m_RS[D3DRS_ZFUNC]));
  glDepthMask(m_RS[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  if (m_RS[D3DRS_ALPHABLENDENABLE]) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
  glBlendFunc(BlendFactor(m_RS[D3DRS_SRCBLEND]), BlendFactor(m_RS[D3DRS_DESTBLEND]));
  glBlendEquation(BlendOp(m_RS[D3DRS_BLENDOP]));
  // Front faces are clockwise on the engine's screen, which is counter-clockwise
  // in the top-first rows the device draws into.
  glFrontFace(GL_CCW);
  switch (m_RS[D3DRS_CULLMODE]) {
    case D3DCULL_CCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    case D3DCULL_CW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    default: glDisable(GL_CULL_FACE); break;
  }
  DWORD mask = m_RS[D3DRS_COLORWRITEENABLE];
  glColorMask((mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0, (mask & 8) != 0);
  if (m_RS[D3DRS_MULTISAMPLEANTIALIAS]) glEnable(GL_MULTISAMPLE);
  else glDisable(GL_MULTISAMPLE);
}

void CHGLDevice::ApplyTextures() {
  bool unitChanged = false;
  for (UINT s = 0; s < HMAX_STAGES; ++s) {
    CHGLTexture* t = m_Textures[s];
    uint64_t serial = t ? t->m_Serial : 0;
    if (m_TextureDirty[s] || (t && m_BoundTextureSerial[s] != serial)) {
      glActiveTexture(GL_TEXTURE0 + s);
      unitChanged = true;
      glBindTexture(GL_TEXTURE_2D, t ? t->m_Name : m_White);
      m_TextureDirty[s] = false;
      m_BoundTextureSerial[s] = serial;
      m_SamplerDirty[s] = true;
    }
    if (m_SamplerDirty[s]) {
      m_SamplerDirty[s] = false;
      GLuint sm = m_Samplers[s];
      auto wrap = [](DWORD v) {
        return v == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : v == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT;
      };
      glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, wrap(m_Samp[s][D3DSAMP_ADDRESSU]));
      glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, wrap(m_Samp[s][D3DSAMP_ADDRESSV]));
      DWORD mag = m_Samp[s][D3DSAMP_MAGFILTER], min = m_Samp[s][D3DSAMP_MINFILTER];
      DWORD mip = m_Samp[s][D3DSAMP_MIPFILTER];
      bool hasMips = t && t->m_Levels > 1;
      glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, mag == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
      bool minLinear = min != D3DTEXF_POINT;
      GLint minFilter;
      if (mip == D3DTEXF_NONE || !hasMips) minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
      else if (mip == D3DTEXF_POINT) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      else minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, minFilter);
      if (m_Context->anisotropic) {
        float aniso = 1.0f;
        if (min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC)
          aniso = std::clamp(static_cast<float>(m_Samp[s][D3DSAMP_MAXANISOTROPY]), 1.0f, m_Context->maxAnisotropy);
        glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
      }
    }
  }
  // Texture uploads expect unit 0 active (ScratchDone).
  if (unitChanged) glActiveTexture(GL_TEXTURE0);
}

void CHGLDevice::UploadUniforms(CHGLProgram* p) {
  int pre = m_FVF == HFVF_VERTEX28 ? 1 : 0;
  if (p->lastPretransformed != pre) {
    glUniform1i(p->pretransformed, pre);
    p->lastPretransformed = pre;
  }
  if (p->lastTarget[0] != m_TargetWidth || p->lastTarget[1] != m_TargetHeight) {
    p->lastTarget[0] = static_cast<float>(m_TargetWidth);
    p->lastTarget[1] = static_cast<float>(m_TargetHeight);
    glUniform2f(p->targetSize, p->lastTarget[0], p->lastTarget[1]);
  }
  // The built-in program's screen-space draws never read the matrices; they
  // are brought up to date by its next draw in 3-D.
  const bool matricesUnused = pre && p->builtIn;
  if (!matricesUnused && p->transformSerial != m_Serial[GroupTransform]) {
    p->transformSerial = m_Serial[GroupTransform];
    // Row-major matrices uploaded as they are read as their transposes, so the
    // shaders compute M * v where the engine computes v * M. Only what the
    // program reads is uploaded.
    if (m_ProductSerial != m_Serial[GroupTransform]) {
      m_ProductSerial = m_Serial[GroupTransform];
      m_WorldView = Multiply(m_Transform[D3DTS_WORLD], m_Transform[D3DTS_VIEW]);
      m_WorldViewProj = Multiply(m_WorldView, m_Transform[D3DTS_PROJECTION]);
      NormalMatrix(m_WorldView, m_NormalMatrix);
    }
    if (p->world >= 0) glUniformMatrix4fv(p->world, 1, GL_FALSE, &m_Transform[D3DTS_WORLD]._11);
    if (p->view >= 0) glUniformMatrix4fv(p->view, 1, GL_FALSE, &m_Transform[D3DTS_VIEW]._11);
    if (p->projection >= 0) glUniformMatrix4fv(p->projection, 1, GL_FALSE, &m_Transform[D3DTS_PROJECTION]._11);
    if (p->worldView >= 0) glUniformMatrix4fv(p->worldView, 1, GL_FALSE, &m_WorldView._11);
    if (p->worldViewProj >= 0) glUniformMatrix4fv(p->worldViewProj, 1, GL_FALSE, &m_WorldViewProj._11);
    if (p->normalMatrix >= 0) glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, m_NormalMatrix);
  }
  if (m_UploadedSerial[GroupLighting] != m_Serial[GroupLighting]) {
    m_UploadedSerial[GroupLighting] = m_Serial[GroupLighting];
    CHLightBlock b{};
    b.lighting = m_RS[D3DRS_LIGHTING] ? 1 : 0;
    b.localViewer = m_RS[D3DRS_LOCALVIEWER] ? 1 : 0;
    b.normalizeNormals = m_RS[D3DRS_NORMALIZENORMALS] ? 1 : 0;
    b.specularEnable = m_RS[D3DRS_SPECULARENABLE] ? 1 : 0;
    ColorToFloats(m_RS[D3DRS_AMBIENT], b.globalAmbient);
    std::memcpy(b.matDiffuse, &m_Material.Diffuse, 16);
    std::memcpy(b.matAmbient, &m_Material.Ambient, 16);
    std::memcpy(b.matSpecular, &m_Material.Specular, 16);
    std::memcpy(b.matEmissive, &m_Material.Emissive, 16);
    b.matPower = m_Material.Power;
    b.materialSource[0] = static_cast<int32_t>(m_RS[D3DRS_DIFFUSEMATERIALSOURCE]);
    b.materialSource[1] = static_cast<int32_t>(m_RS[D3DRS_AMBIENTMATERIALSOURCE]);
    b.materialSource[2] = static_cast<int32_t>(m_RS[D3DRS_SPECULARMATERIALSOURCE]);
    b.materialSource[3] = static_cast<int32_t>(m_RS[D3DRS_EMISSIVEMATERIALSOURCE]);
    const D3DMATRIX& v = m_Transform[D3DTS_VIEW];
    // Enabled lights only, in index order, so the shader loops over those.
    int n = 0;
    for (UINT i = 0; i < HMAX_LIGHTS; ++i) {
      if (!m_LightOn[i]) continue;
      const D3DLIGHT9& l = m_Lights[i];
      b.lightType[n][0] = l.Type == D3DLIGHT_DIRECTIONAL ? 3 : 1;  // a spot light shines as a point light
      const D3DVECTOR& P = l.Position;
      b.lightPos[n][0] = P.x * v._11 + P.y * v._21 + P.z * v._31 + v._41;
      b.lightPos[n][1] = P.x * v._12 + P.y * v._22 + P.z * v._32 + v._42;
      b.lightPos[n][2] = P.x * v._13 + P.y * v._23 + P.z * v._33 + v._43;
      const D3DVECTOR& D = l.Direction;
      float dx = -(D.x * v._11 + D.y * v._21 + D.z * v._31);
      float dy = -(D.x * v._12 + D.y * v._22 + D.z * v._32);
      float dz = -(D.x * v._13 + D.y * v._23 + D.z * v._33);
      float len = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (len > 0.0f) {
        dx /= len;
        dy /= len;
        dz /= len;
      }
      b.lightDir[n][0] = dx;
      b.lightDir[n][1] = dy;
      b.lightDir[n][2] = dz;
      std::memcpy(b.lightDiffuse[n], &l.Diffuse, 16);
      std::memcpy(b.lightSpecular[n], &l.Specular, 16);
      std::memcpy(b.lightAmbient[n], &l.Ambient, 16);
      b.lightAtten[n][0] = l.Attenuation0;
      b.lightAtten[n][1] = l.Attenuation1;
      b.lightAtten[n][2] = l.Attenuation2;
      b.lightAtten[n][3] = l.Range;
      ++n;
    }
    b.lightCount = n;
    glBindBuffer(GL_UNIFORM_BUFFER, m_LightUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof b, &b);
  }
  if (m_UploadedSerial[GroupStages] != m_Serial[GroupStages]) {
    m_UploadedSerial[GroupStages] = m_Serial[GroupStages];
    CHStageBlock b{};
    for (int s = 0; s < 2; ++s) {
      b.colorStage[s][0] = static_cast<int32_t>(m_TSS[s][D3DTSS_COLOROP]);
      b.colorStage[s][1] = static_cast<int32_t>(m_TSS[s][D3DTSS_COLORARG1]);
      b.colorStage[s][2] = static_cast<int32_t>(m_TSS[s][D3DTSS_COLORARG2]);
      b.alphaStage[s][0] = static_cast<int32_t>(m_TSS[s][D3DTSS_ALPHAOP]);
      b.alphaStage[s][1] = static_cast<int32_t>(m_TSS[s][D3DTSS_ALPHAARG1]);
      b.alphaStage[s][2] = static_cast<int32_t>(m_TSS[s][D3DTSS_ALPHAARG2]);
      b.texCoordIndex[s][0] = static_cast<int32_t>(m_TSS[s][D3DTSS_TEXCOORDINDEX]);
    }
    b.fragSpecular = m_RS[D3DRS_SPECULARENABLE] ? 1 : 0;
    b.alphaFunc = m_RS[D3DRS_ALPHATESTENABLE] ? static_cast<int32_t>(m_RS[D3DRS_ALPHAFUNC]) : 0;
    b.alphaRef = static_cast<float>(m_RS[D3DRS_ALPHAREF] & 0xFF);
    glBindBuffer(GL_UNIFORM_BUFFER, m_StageUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof b, &b);
  }
}

CHFixedKey CHGLDevice::FixedKey() const {
  CHFixedKey k{};
  k.pretransformed = m_FVF == HFVF_VERTEX28;
  k.specular = m_RS[D3DRS_SPECULARENABLE] != 0;
  // Screen-space vertices are never lit.
  if (!k.pretransformed && m_RS[D3DRS_LIGHTING]) {
    k.lighting = true;
    for (UINT i = 0; i < HMAX_LIGHTS; ++i) {
      if (!m_LightOn[i]) continue;
      if (m_Lights[i].Type == D3DLIGHT_DIRECTIONAL) k.directional |= 1 << k.lights;
      ++k.lights;
    }
    k.localViewer = m_RS[D3DRS_LOCALVIEWER] != 0;
    k.normalize = m_RS[D3DRS_NORMALIZENORMALS] != 0;
    const D3DRENDERSTATETYPE sources[4] = {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                                           D3DRS_SPECULARMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE};
    for (int i = 0; i < 4; ++i) {
      DWORD v = m_RS[sources[i]];
      k.source[i] = (v == 1 || v == 2) ? static_cast<int>(v) : 0;
    }
  }
  for (int s = 0; s < 2; ++s) {
    k.color[s][0] = StageOp(m_TSS[s][D3DTSS_COLOROP]);
    k.color[s][1] = StageArg(m_TSS[s][D3DTSS_COLORARG1]);
    k.color[s][2] = StageArg(m_TSS[s][D3DTSS_COLORARG2]);
    k.alpha[s][0] = StageOp(m_TSS[s][D3DTSS_ALPHAOP]);
    k.alpha[s][1] = StageArg(m_TSS[s][D3DTSS_ALPHAARG1]);
    k.alpha[s][2] = StageArg(m_TSS[s][D3DTSS_ALPHAARG2]);
    k.uv[s] = m_TSS[s][D3DTSS_TEXCOORDINDEX] == 1 ? 1 : 0;
    k.texture[s] = m_Textures[s] != nullptr;
  }
  if (m_RS[D3DRS_ALPHATESTENABLE]) {
    DWORD f = m_RS[D3DRS_ALPHAFUNC];
    k.alphaFunc = (f >= 1 && f <= 8) ? static_cast<int>(f) : 1;  // an unknown comparison never passes
  }
  return k;
}

CHGLProgram* CHGLDevice::FixedProgram() {
  const bool texture[2] = {m_Textures[0] != nullptr, m_Textures[1] != nullptr};
  if (m_FixedVariant && m_VariantSerial[GroupLighting] == m_Serial[GroupLighting] &&
      m_VariantSerial[GroupStages] == m_Serial[GroupStages] && m_VariantFvf == m_FVF &&
      m_VariantTexture[0] == texture[0] && m_VariantTexture[1] == texture[1])
    return m_FixedVariant;
  m_VariantSerial[GroupLighting] = m_Serial[GroupLighting];
  m_VariantSerial[GroupStages] = m_Serial[GroupStages];
  m_VariantFvf = m_FVF;
  m_VariantTexture[0] = texture[0];
  m_VariantTexture[1] = texture[1];
  const CHFixedKey key = FixedKey();
  auto& slot = m_FixedVariants[key.Pack()];
  if (!slot) {
    const std::string defines = key.Defines();
    std::string log;
    slot = BuildProgram(std::string(kVersion) + defines + kHGLVertexPrelude + kHGLFixedVertexMain,
                        std::string(kVersion) + defines + kHGLFragmentPrelude + kHGLFixedFragmentMain, nullptr, &log);
    if (slot) {
      slot->builtIn = true;
      m_CurrentProgram = slot.get();  // building made it current
    } else {
      // Never expected (the generic program compiled); that state then draws
      // with the generic program.
      HLog("OpenGL: a variant of the built-in shader does not compile:\n%s\n", log.c_str());
      m_CurrentProgram = nullptr;
      m_FixedVariants.erase(key.Pack());
      m_FixedVariant = m_FixedProgram.get();
      return m_FixedVariant;
    }
  }
  m_FixedVariant = slot.get();
  return m_FixedVariant;
}

HRESULT CHGLDevice::PrepareDraw(UINT stride, bool covers) {
  UINT expected = FvfStride(m_FVF);
  if (expected == 0 || stride != expected || !m_Target) return D3DERR_INVALIDCALL;
  CHGLProgram* p = m_EffectProgram ? m_EffectProgram : FixedProgram();
  if (!p) return D3DERR_INVALIDCALL;
  if (m_PendingClear) {
    // A pending colour clear is skipped when this draw replaces every pixel
    // whatever was there: the built-in program without alpha test, no
    // blending, every channel written, nothing culled, no depth test.
    const bool depth = m_RS[D3DRS_ZENABLE] && m_Depth;
    const bool overwrites = covers && !m_EffectProgram && !m_RS[D3DRS_ALPHABLENDENABLE] &&
                            !m_RS[D3DRS_ALPHATESTENABLE] && (m_RS[D3DRS_COLORWRITEENABLE] & 0xF) == 0xF &&
                            m_RS[D3DRS_CULLMODE] == D3DCULL_NONE && !depth;
    if (overwrites) m_PendingClear &= ~static_cast<DWORD>(D3DCLEAR_TARGET);
    FlushClears(D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL : 0));
  }
  ApplyState();
  ApplyTextures();
  if (p != m_CurrentProgram) {
    glUseProgram(p->id);
    m_CurrentProgram = p;
  }
  UploadUniforms(p);
  return S_OK;
}

bool CHGLDevice::CoversTarget(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride,
                              const void* indices) const {
  if (m_FVF != HFVF_VERTEX28 || stride != 28 || primitiveCount != 2 || !m_Target) return false;
  int order[6] = {0, 1, 2, 2, 1, 3};  // a strip's two triangles
  if (indices) {
    if (type != D3DPT_TRIANGLELIST) return false;
    for (int i = 0; i < 6; ++i) {
      uint16_t v;
      std::memcpy(&v, static_cast<const uint8_t*>(indices) + i * 2, 2);
      order[i] = v;
    }
  } else if (type == D3DPT_TRIANGLELIST) {
    for (int i = 0; i < 6; ++i) order[i] = i;
  } else if (type != D3DPT_TRIANGLESTRIP) {
    return false;
  }
  // x, y, z, rhw of each corner; drawn unclipped when z is in 0..1 and rhw above 0.
  float x[6], y[6];
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 6; ++i) {
    float v[4];
    std::memcpy(v, static_cast<const uint8_t*>(vertices) + static_cast<size_t>(order[i]) * stride, sizeof v);
    if (!(v[2] >= 0.0f && v[2] <= 1.0f && v[3] > 0.0f)) return false;
    x[i] = v[0];
    y[i] = v[1];
    minX = i ? std::min(minX, x[i]) : x[i];
    maxX = i ? std::max(maxX, x[i]) : x[i];
    minY = i ? std::min(minY, y[i]) : y[i];
    maxY = i ? std::max(maxY, y[i]) : y[i];
  }
  // Pixel centres lie on whole numbers: the rectangle must reach half a
  // pixel past the first and last of them.
  const float w = static_cast<float>(m_Target->m_Desc.Width), h = static_cast<float>(m_Target->m_Desc.Height);
  if (!(minX <= -0.5f && minY <= -0.5f && maxX >= w - 0.5f && maxY >= h - 0.5f)) return false;
  // Every vertex a corner of that rectangle, each triangle three different
  // corners, and the corners the two leave out opposite: the two halves of
  // the rectangle either side of a diagonal.
  int missing[2];
  for (int t = 0; t < 2; ++t) {
    int seen = 0;
    for (int i = 3 * t; i < 3 * t + 3; ++i) {
      if ((x[i] != minX && x[i] != maxX) || (y[i] != minY && y[i] != maxY)) return false;
      seen |= 1 << ((x[i] == maxX ? 1 : 0) | (y[i] == maxY ? 2 : 0));
    }
    if (seen == 0xF || __builtin_popcount(static_cast<unsigned>(seen)) != 3) return false;
    missing[t] = __builtin_ctz(static_cast<unsigned>(~seen & 0xF));
  }
  return (missing[0] ^ missing[1]) == 3;
}

// Attribute pointers for the current layout at `base` in the buffer; kept
// as they are when they already read there (re-specifying them makes the
// driver rebuild its vertex fetch at the next draw).
void CHGLDevice::SetAttributes(uint64_t buffer, GLuint name, uintptr_t base) {
  const unsigned reads = m_CurrentProgram ? m_CurrentProgram->attributes : 0x3Fu;
  if (m_AttribBuffer == buffer && m_AttribBase == base && m_AttribFvf == m_FVF && m_AttribReads == reads) return;
  m_AttribBuffer = buffer;
  m_AttribBase = base;
  m_AttribFvf = m_FVF;
  m_AttribReads = reads;
  // Location: components, type, normalised, offset in a 48-byte and in a
  // 28-byte vertex (-1: not in that layout; the attribute keeps the constant
  // value Init gave it).
  struct Layout {
    GLint size;
    GLenum type;
    GLboolean normalized;
    int offset48, offset28;
  };
  static const Layout kLayouts[kAttributes] = {{0, GL_FLOAT, GL_FALSE, 0, 0},  // size by layout: 3 or 4
                                               {3, GL_FLOAT, GL_FALSE, 12, -1},
                                               {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 24, 16},
                                               {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 28, -1},
                                               {2, GL_FLOAT, GL_FALSE, 32, 20},
                                               {2, GL_FLOAT, GL_FALSE, 40, -1}};
  const bool wide = m_FVF == HFVF_VERTEX48;
  const GLsizei stride = wide ? 48 : 28;
  bool bound = false;
  for (GLuint loc = 0; loc < kAttributes; ++loc) {
    const Layout& l = kLayouts[loc];
    const int offset = wide ? l.offset48 : l.offset28;
    CHAttribute& a = m_Attributes[loc];
    // Only what the program reads is fetched; the rest is switched off.
    if (offset < 0 || !((reads >> loc) & 1u)) {
      if (a.enabled) glDisableVertexAttribArray(loc);
      a.enabled = false;
      continue;
    }
    if (!a.enabled) glEnableVertexAttribArray(loc);
    a.enabled = true;
    if (a.buffer == buffer && a.base == base && a.fvf == m_FVF) continue;
    a.buffer = buffer;
    a.base = base;
    a.fvf = m_FVF;
    if (!bound) glBindBuffer(GL_ARRAY_BUFFER, name);
    bound = true;
    const GLint size = loc == 0 ? (wide ? 3 : 4) : l.size;
    glVertexAttribPointer(loc, size, l.type, l.normalized, stride,
                          reinterpret_cast<const void*>(base + static_cast<uintptr_t>(offset)));
  }
}

void CHGLDevice::BindIndices(uint64_t buffer, GLuint name) {
  if (m_IndexBinding == buffer) return;
  m_IndexBinding = buffer;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

size_t CHGLDevice::Stream(GLenum target, GLuint name, size_t* capacity, size_t* position, const void* data,
                          size_t size, size_t align) {
  glBindBuffer(target, name);
  size_t offset = (*position + align - 1) / align * align;
  if (offset + size > *capacity) {
    // New storage: draws already made keep reading the old one.
    *capacity = std::max<size_t>({*capacity, size, 256u << 10});
    glBufferData(target, static_cast<GLsizeiptr>(*capacity), nullptr, GL_STREAM_DRAW);
    offset = 0;
  }
  glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
  *position = offset + size;
  return offset;
}

HRESULT CHGLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, void*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || length > (256u << 20)) return D3DERR_INVALIDCALL;
  while (glGetError() != GL_NO_ERROR) {
  }
  // Static buffers of a known vertex layout share GL buffers, sliced by whole vertices.
  const size_t granularity = (usage & D3DUSAGE_DYNAMIC) ? 0 : FvfStride(fvf);
  auto* b = new CHGLVertexBuffer(m_Context, GL_ARRAY_BUFFER, length, granularity);
  if (glGetError() != GL_NO_ERROR) {
    b->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  b->m_Desc.Usage = usage;
  b->m_Desc.FVF = fvf;
  b->m_Desc.Pool = pool;
  b->m_Desc.Size = length;
  *buffer = b;
  return S_OK;
}

HRESULT CHGLDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, void*) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || length > (256u << 20) || format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
  while (glGetError() != GL_NO_ERROR) {
  }
  auto* b = new CHGLIndexBuffer(m_Context, GL_ELEMENT_ARRAY_BUFFER, length, (usage & D3DUSAGE_DYNAMIC) ? 0 : 4);
  if (glGetError() != GL_NO_ERROR) {
    b->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  b->m_Desc.Format = format;
  b->m_Desc.Usage = usage;
  b->m_Desc.Pool = pool;
  b->m_Desc.Size = length;
  *buffer = b;
  return S_OK;
}

HRESULT CHGLDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  if (stream != 0) return D3DERR_INVALIDCALL;
  auto* b = AsOwn<CHGLVertexBuffer>(buffer);
  if (buffer && !b) return D3DERR_INVALIDCALL;
  if (b) b->AddRef();
  if (m_Stream) m_Stream->Release();
  m_Stream = b;
  m_StreamOffset = offset;
  m_StreamStride = stride;
  return S_OK;
}

HRESULT CHGLDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
  auto* b = AsOwn<CHGLIndexBuffer>(buffer);
  if (buffer && !b) return D3DERR_INVALIDCALL;
  if (b) b->AddRef();
  if (m_IndexBuffer) m_IndexBuffer->Release();
  m_IndexBuffer = b;
  return S_OK;
}

HRESULT CHGLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  UINT count;
  if (!IndexCount(type, primitiveCount, &count) || !m_Stream || m_Stream->m_Locked) return D3DERR_INVALIDCALL;
  if (m_StreamStride == 0) return D3DERR_INVALIDCALL;
  size_t available = m_Stream->m_Bytes.size() > m_StreamOffset ? m_Stream->m_Bytes.size() - m_StreamOffset : 0;
  if ((static_cast<size_t>(startVertex) + count) * m_StreamStride > available) return D3DERR_INVALIDCALL;
  HRESULT hr = PrepareDraw(m_StreamStride);
  if (FAILED(hr)) return hr;
  const size_t first = BindStream() + startVertex;
  glDrawArrays(PrimitiveMode(type), static_cast<GLint>(first), static_cast<GLsizei>(count));
  return S_OK;
}

HRESULT CHGLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int baseVertex, UINT minIndex, UINT numVertices,
                                         UINT startIndex, UINT primitiveCount) {
  UINT count;
  if (!IndexCount(type, primitiveCount, &count) || !m_Stream || !m_IndexBuffer || m_Stream->m_Locked ||
      m_IndexBuffer->m_Locked || m_StreamStride == 0 || baseVertex < 0)
    return D3DERR_INVALIDCALL;
  size_t indexTotal = m_IndexBuffer->m_Bytes.size() / 2;
  if (static_cast<size_t>(startIndex) + count > indexTotal) return D3DERR_INVALIDCALL;
  // Every index must name a vertex inside the bound buffer.
  size_t available = m_Stream->m_Bytes.size() > m_StreamOffset ? m_Stream->m_Bytes.size() - m_StreamOffset : 0;
  size_t vertices = available / m_StreamStride;
  uint16_t maxIndex = m_IndexBuffer->MaxIndex(startIndex, count);
  if (static_cast<size_t>(baseVertex) + maxIndex >= vertices) return D3DERR_INVALIDCALL;
  HRESULT hr = PrepareDraw(m_StreamStride);
  if (FAILED(hr)) return hr;
  const size_t base = BindStream() + static_cast<size_t>(baseVertex);
  BindIndices(m_IndexBuffer->m_Serial, m_IndexBuffer->m_Name);
  const uintptr_t indexOffset = m_IndexBuffer->m_Offset + static_cast<uintptr_t>(startIndex) * 2;
  // The range of vertices the indices reach lets the driver fetch only those.
  glDrawRangeElementsBaseVertex(PrimitiveMode(type), 0, maxIndex, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(indexOffset), static_cast<GLint>(base));
  return S_OK;
}

size_t CHGLDevice::BindStream() {
  const size_t offset = m_Stream->m_Offset + m_StreamOffset;
  // A slice of a shared buffer that starts on a whole vertex is reached
  // through the first vertex, the pointers staying at the buffer's start.
  if (m_Stream->m_Shared && offset % m_StreamStride == 0) {
    SetAttributes(m_Stream->m_Serial, m_Stream->m_Name, 0);
    return offset / m_StreamStride;
  }
  SetAttributes(m_Stream->m_Serial, m_Stream->m_Name, offset);
  return 0;
}

HRESULT CHGLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  UINT count;
  if (!IndexCount(type, primitiveCount, &count) || !vertices) return D3DERR_INVALIDCALL;
  HRESULT hr = PrepareDraw(stride, m_PendingClear && CoversTarget(type, primitiveCount, vertices, stride, nullptr));
  if (FAILED(hr)) return hr;
  // The vertices go to the streaming buffer at a whole number of vertices,
  // so the attribute pointers stay at its start and the draw starts there.
  size_t offset = Stream(GL_ARRAY_BUFFER, m_StreamVbo, &m_StreamVboCapacity, &m_StreamVboPosition, vertices,
                         static_cast<size_t>(count) * stride, stride);
  SetAttributes(m_StreamVboSerial, m_StreamVbo, 0);
  glDrawArrays(PrimitiveMode(type), static_cast<GLint>(offset / stride), static_cast<GLsizei>(count));
  // Like the original call, the up-drawn data replaces the bound stream.
  if (m_Stream) m_Stream->Release();
  m_Stream = nullptr;
  return S_OK;
}

HRESULT CHGLDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                           UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, UINT stride) {
  UINT count;
  if (!IndexCount(type, primitiveCount, &count) || !indices || !vertices || indexFormat != D3DFMT_INDEX16 ||
      numVertices == 0)
    return D3DERR_INVALIDCALL;
  // The caller states how many vertices it has; an index outside them is refused.
  size_t limit = static_cast<size_t>(minIndex) + numVertices;
  const auto* idx = static_cast<const uint8_t*>(indices);
  for (UINT i = 0; i < count; ++i) {
    uint16_t v;
    std::memcpy(&v, idx + static_cast<size_t>(i) * 2, 2);
    if (v < minIndex || v >= limit) return D3DERR_INVALIDCALL;
  }
  HRESULT hr = PrepareDraw(stride, m_PendingClear && CoversTarget(type, primitiveCount, vertices, stride, indices));
  if (FAILED(hr)) return hr;
  size_t offset = Stream(GL_ARRAY_BUFFER, m_StreamVbo, &m_StreamVboCapacity, &m_StreamVboPosition, vertices,
                         limit * stride, stride);
  SetAttributes(m_StreamVboSerial, m_StreamVbo, 0);
  BindIndices(m_StreamIboSerial, m_StreamIbo);
  size_t indexOffset = Stream(GL_ELEMENT_ARRAY_BUFFER, m_StreamIbo, &m_StreamIboCapacity, &m_StreamIboPosition,
                              indices, static_cast<size_t>(count) * 2, 2);
  glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(indexOffset), static_cast<GLint>(offset / stride));
  if (m_Stream) m_Stream->Release();
  m_Stream = nullptr;
  if (m_IndexBuffer) m_IndexBuffer->Release();
  m_IndexBuffer = nullptr;
  return S_OK;
}

HRESULT CHGLDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, void*) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  UINT maxSize = static_cast<UINT>(m_Context->maxTextureSize);
  if (width == 0 || height == 0 || width > maxSize || height > maxSize || !IsColorFormat(format))
    return D3DERR_INVALIDCALL;
  bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
  if (target && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  UINT full = 1;
  for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++full;
  if (levels == 0 || levels > full) levels = full;
  if (target) levels = 1;
  while (glGetError() != GL_NO_ERROR) {
  }
  auto* t = new CHGLTexture(m_Context);
  t->m_Width = width;
  t->m_Height = height;
  t->m_Levels = levels;
  t->m_Usage = usage;
  t->m_Format = format;
  t->m_Pool = pool;
  glGenTextures(1, &t->m_Name);
  ScratchBind(t->m_Name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  if (IsOpaqueFormat(format)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  if (!target) t->m_Shadow.resize(levels);
  for (UINT l = 0; l < levels; ++l) {
    UINT w = std::max(1u, width >> l), h = std::max(1u, height >> l);
    if (!target) t->m_Shadow[l].assign(static_cast<size_t>(w) * h, IsOpaqueFormat(format) ? 0xFF000000u : 0u);
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                 GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, target ? nullptr : t->m_Shadow[l].data());
  }
  ScratchDone();
  if (glGetError() != GL_NO_ERROR) {
    t->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *texture = t;
  return S_OK;
}

HRESULT CHGLDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (index != 0 || !surface) return D3DERR_INVALIDCALL;
  *surface = m_Target;
  if (m_Target) m_Target->AddRef();
  return m_Target ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CHGLDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  auto* s = dynamic_cast<CHGLSurface*>(surface);
  if (index != 0 || !s || s->IsDepth() || !(s->m_Desc.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  // Pending clears are made on the surfaces they were asked for.
  if (s != m_Target) FlushClears(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
  s->AddRef();
  if (m_Target) m_Target->Release();
  m_Target = s;
  m_TargetDirty = true;
  return S_OK;
}

HRESULT CHGLDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = m_Depth;
  if (m_Depth) m_Depth->AddRef();
  return m_Depth ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CHGLDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  auto* s = dynamic_cast<CHGLSurface*>(surface);
  if (surface && (!s || !s->IsDepth())) return D3DERR_INVALIDCALL;
  if (s != m_Depth) FlushClears(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
  if (s) s->AddRef();
  if (m_Depth) m_Depth->Release();
  m_Depth = s;
  m_TargetDirty = true;
  m_StateDirty = true;
  return S_OK;
}

HRESULT CHGLDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  auto* src = dynamic_cast<CHGLSurface*>(source);
  auto* dst = dynamic_cast<CHGLSurface*>(dest);
  if (!src || !dst || src == dst || src->IsDepth() || dst->IsDepth() || !(dst->m_Desc.Usage & D3DUSAGE_RENDERTARGET))
    return D3DERR_INVALIDCALL;
  auto checkRect = [](const RECT* r, const D3DSURFACE_DESC& d, RECT* out) {
    if (!r) {
      *out = {0, 0, static_cast<long>(d.Width), static_cast<long>(d.Height)};
      return true;
    }
    if (r->left < 0 || r->top < 0 || r->right > static_cast<long>(d.Width) ||
        r->bottom > static_cast<long>(d.Height) || r->left >= r->right || r->top >= r->bottom)
      return false;
    *out = *r;
    return true;
  };
  RECT s, d;
  if (!checkRect(sourceRect, src->m_Desc, &s) || !checkRect(destRect, dst->m_Desc, &d)) return D3DERR_INVALIDCALL;
  FlushClears(D3DCLEAR_TARGET);
  CHGLSurface* readable = Resolve(src);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
  readable->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  dst->Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  bool same = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
  glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                    (filter == D3DTEXF_POINT || filter == D3DTEXF_NONE || same) ? GL_NEAREST : GL_LINEAR);
  glDeleteFramebuffers(1, &fbo);
  m_TargetDirty = true;
  m_StateDirty = true;
  return S_OK;
}

HRESULT CHGLDevice::GetRenderTargetPixels(IDirect3DSurface9* surface, std::vector<uint32_t>* pixels, UINT* width,
                                          UINT* height) {
  auto* s = dynamic_cast<CHGLSurface*>(surface);
  if (!s || s->IsDepth() || !pixels) return D3DERR_INVALIDCALL;
  FlushClears(D3DCLEAR_TARGET);
  CHGLSurface* readable = Resolve(s);
  UINT w = s->m_Desc.Width, h = s->m_Desc.Height;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
  readable->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
  pixels->assign(static_cast<size_t>(w) * h, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               pixels->data());
  if (width) *width = w;
  if (height) *height = h;
  return S_OK;
}

HRESULT CHGLDevice::CreateEffect(const CHEffectSource& source, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                 std::string* messages) {
  if (!effect) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  auto* fx = new CHGLEffect(this, source, pool);
  std::string log;
  if (!fx->Build(&log)) {
    if (messages) *messages = log;
    fx->Release();
    m_CurrentProgram = nullptr;
    return E_FAIL;
  }
  m_CurrentProgram = nullptr;  // building used other programs
  *effect = fx;
  return S_OK;
}

void CHGLDevice::UploadEffectParameters(CHGLProgram* program, const CHEffectBase& effect, const CHEffectPass& pass) {
  if (program != m_CurrentProgram) {
    glUseProgram(program->id);
    m_CurrentProgram = program;
  }
  const auto& params = effect.Source().parameters;
  for (size_t i = 0; i < params.size() && i < program->params.size(); ++i) {
    GLint loc = program->params[i];
    if (loc < 0) continue;
    if (params[i].type == D3DXPT_TEXTURE) {
      GLint unit = static_cast<GLint>(HMAX_STAGES);  // white
      for (auto& a : pass.states)
        if (a.kind == CHStateAssignment::Texture && a.value == i) unit = static_cast<GLint>(a.stage);
      glUniform1i(loc, unit);
    } else {
      const float* f = effect.ParameterFloats(i);
      switch (params[i].elements) {
        case 1: glUniform1f(loc, f[0]); break;
        case 2: glUniform2fv(loc, 1, f); break;
        case 3: glUniform3fv(loc, 1, f); break;
        default: glUniform4fv(loc, 1, f); break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Effects

CHGLEffect::CHGLEffect(CHGLDevice* device, const CHEffectSource& source, ID3DXEffectPool* pool)
    : CHEffectBase(device, source, pool), m_GLDevice(device), m_Context(device->Context()) {}

bool CHGLEffect::Build(std::string* log) {
  const CHEffectSource& src = Source();
  std::string vertexDecl = ParameterDeclarations(src.parameters, false);
  std::string fragmentDecl = ParameterDeclarations(src.parameters, true);
  for (auto& t : src.techniques) {
    m_Programs.emplace_back();
    for (auto& pass : t.passes) {
      if (pass.vertexShader.empty() && pass.pixelShader.empty()) {
        m_Programs.back().push_back(nullptr);
        continue;
      }
      std::string vs = std::string(kVersion) + kHGLVertexPrelude + vertexDecl + "#line 1\n" +
                       (pass.vertexShader.empty() ? std::string(kHGLVertexMain) : src.code.at(pass.vertexShader));
      std::string fs = std::string(kVersion) + kHGLFragmentPrelude + fragmentDecl + "#line 1\n" +
                       (pass.pixelShader.empty() ? std::string(kHGLFragmentMain) : src.code.at(pass.pixelShader));
      std::string passLog;
      auto program = BuildProgram(vs, fs, &src.parameters, &passLog);
      if (!program) {
        if (log) *log += "technique " + t.name + ", pass " + pass.name + ":\n" + passLog;
        return false;
      }
      m_Programs.back().push_back(std::shared_ptr<CHGLProgram>(std::move(program)));
    }
  }
  return true;
}

HRESULT CHGLEffect::OnApplyPass(const CHEffectPass& pass) {
  int technique = 0;
  for (size_t t = 0; t < Source().techniques.size(); ++t)
    if (Source().techniques[t].name.c_str() == GetCurrentTechnique()) technique = static_cast<int>(t);
  CHGLProgram* program = m_Programs[technique][ActivePass()].get();
  m_GLDevice->UseEffectProgram(program);
  if (program) m_GLDevice->UploadEffectParameters(program, *this, pass);
  return S_OK;
}

void CHGLEffect::OnEndPass() { m_GLDevice->UseEffectProgram(nullptr); }

// ---------------------------------------------------------------------------
// The factory

// The GL driver modules stay loaded until the process ends, even after the
// window system closes its display: their process-wide allocations then stay
// attributable to them (the leak checker of the sanitizer builds reports
// allocations of unloaded modules as the program's own), and a later context
// does not reload them.
void PinDriverModules() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                     std::strstr(name, "libGLX_mesa") || std::strstr(name, "libLLVM"))) {
          // A reference of our own that is never dropped.
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

class CHGLDirect3D : public IDirect3D9 {
 public:
  explicit CHGLDirect3D(const HGLOptions& options) : m_Options(options) {}

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
    if (!EnsureContext()) return D3DERR_NOTAVAILABLE;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->MaxAnisotropy = m_Context->anisotropic ? static_cast<DWORD>(m_Context->maxAnisotropy) : 1;
    caps->MaxTextureWidth = caps->MaxTextureHeight = static_cast<DWORD>(m_Context->maxTextureSize);
    caps->MaxActiveLights = HMAX_LIGHTS;
    return S_OK;
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (!EnsureContext()) return D3DERR_NOTAVAILABLE;
    if (displayFormat != backBufferFormat && !(displayFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8))
      return D3DERR_NOTAVAILABLE;
    // The device always draws in 32 bits; a 16-bit format is offered only when
    // the desktop itself runs at 16 bits per pixel.
    if (displayFormat == D3DFMT_A8R8G8B8 || displayFormat == D3DFMT_X8R8G8B8) return S_OK;
    if (displayFormat == D3DFMT_R5G6B5 || displayFormat == D3DFMT_X1R5G5B5 || displayFormat == D3DFMT_A1R5G5B5) {
      SDL_DisplayMode mode;
      int display = SDL_GetWindowDisplayIndex(m_Context->window);
      if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 &&
          SDL_BITSPERPIXEL(mode.format) == 16)
        return S_OK;
    }
    return D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (!EnsureContext()) return D3DERR_NOTAVAILABLE;
    if (multiSampleType == D3DMULTISAMPLE_NONE) {
      if (qualityLevels) *qualityLevels = 1;
      return S_OK;
    }
    // Quality level q is 2^(q+1) samples, up to what the context offers.
    DWORD levels = 0;
    for (int samples = 2; samples <= m_Context->maxSamples && levels < 5; samples *= 2) ++levels;
    if (levels == 0) return D3DERR_NOTAVAILABLE;
    if (qualityLevels) *qualityLevels = levels;
    return S_OK;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || !parameters) return D3DERR_INVALIDCALL;
    if (!EnsureContext()) return D3DERR_NOTAVAILABLE;
    auto* d = new CHGLDevice(m_Context, m_Options);
    HRESULT hr = d->Init(*parameters);
    if (FAILED(hr)) {
      d->Release();
      return hr;
    }
    *device = d;
    return S_OK;
  }

 private:
  bool EnsureContext() {
    if (m_Context) return true;
    if (m_Failed) return false;
    m_Failed = true;
    SDL_Window* window = m_Options.window ? m_Options.window : static_cast<SDL_Window*>(WindowSystem().NativeWindow());
    if (!window) {
      HLog("OpenGL: no window to draw in\n");
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    PinDriverModules();  // also after a failed attempt: the driver was loaded for it
    if (!gl) {
      HLog("OpenGL: can't create a 3.3 core context: %s\n", SDL_GetError());
      return false;
    }
    auto context = std::make_shared<CHGLContext>();
    context->window = window;
    context->gl = gl;
    SDL_GL_MakeCurrent(window, gl);
    if (epoxy_gl_version() < 33) {
      HLog("OpenGL: version 3.3 is needed, the context offers %d.%d\n", epoxy_gl_version() / 10,
           epoxy_gl_version() % 10);
      return false;
    }
    glGetIntegerv(GL_MAX_SAMPLES, &context->maxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &context->maxTextureSize);
    context->maxTextureSize = std::min(context->maxTextureSize, 16384);
    context->anisotropic = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                           epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    if (context->anisotropic) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &context->maxAnisotropy);
    m_Context = std::move(context);
    m_Failed = false;
    return true;
  }

  HGLOptions m_Options;
  ContextPtr m_Context;
  bool m_Failed = false;
};

}  // namespace

IDirect3D9* HCreateGLDirect3D(const HGLOptions& options) { return new CHGLDirect3D(options); }

void HInstallGLGraphics(const HGLOptions& options) {
  SetGraphicsBackend([options]() -> IDirect3D9* { return HCreateGLDirect3D(options); });
}
