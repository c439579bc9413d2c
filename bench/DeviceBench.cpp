// Drawing 2,000 small meshes through the OpenGL device, against a bare
// OpenGL loop that draws the same geometry with the same number of buffer
// binds, matrix uploads and draw calls. The ratio of the two times is the
// device's overhead. Needs a display (Xvfb will do).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/HGraphicsDevice.h"
#include "platform/HMath.h"
#include "Halvo/render/HVertex.h"
#include "platform/gl/HGLDevice.h"
#include "support/BareGL.h"
#include "support/GLGraphicsSession.h"

namespace {

// 2,000 meshes fill the 50 × 40 grid that WorldOf lays out.
constexpr int kMeshes = 2000;
// Both benchmarks draw into a square 256 × 256 target, which matches the aspect ratio of 1 in the
// projections.
constexpr UINT kSize = 256;

// A small box: 24 vertices, 12 triangles.
void BoxGeometry(std::vector<Vertex48>* vertices, std::vector<uint16_t>* indices) {
  const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (int f = 0; f < 6; ++f) {
    float nx = n[f][0], ny = n[f][1], nz = n[f][2];
    // Two axes across the face.
    float ax[3] = {std::fabs(nx) > 0 ? 0.0f : 1.0f, std::fabs(nx) > 0 ? 1.0f : 0.0f, 0};
    // bx is n × ax. ax is (0,1,0) on the x faces and (1,0,0) on the others, so it is always
    // perpendicular to n, and ax × bx comes out as n on every face. The corner order below
    // therefore winds every face the same way relative to its outward normal.
    float bx[3] = {ny * ax[2] - nz * ax[1], nz * ax[0] - nx * ax[2], nx * ax[1] - ny * ax[0]};
    uint16_t base = static_cast<uint16_t>(vertices->size());
    for (int c = 0; c < 4; ++c) {
      // Bit 0 of c picks s and bit 1 picks t, giving corners (−,−), (+,−), (−,+), (+,+). On the +z
      // face, corner 3 is (0.5, 0.5, 0.5).
      float s = (c & 1) ? 0.5f : -0.5f, t = (c & 2) ? 0.5f : -0.5f;
      // The two values after 0 are (c & 1) × 1 and (c & 2) × 0.5, so each is 0 or 1 and the
      // corners map to the ends of the unit square.
      vertices->push_back(Vertex48{nx * 0.5f + ax[0] * s + bx[0] * t, ny * 0.5f + ax[1] * s + bx[1] * t,
                                   nz * 0.5f + ax[2] * s + bx[2] * t, nx, ny, nz, 0xFFFFFFFF, 0, (c & 1) * 1.0f,
                                   (c & 2) * 0.5f, 0, 0});
    }
    // The triangles (0,1,2) and (2,1,3) split the quad along the diagonal from corner 1 to corner
    // 2, with the same winding.
    uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                        static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1),
                        static_cast<uint16_t>(base + 3)};
    indices->insert(indices->end(), quad, quad + 6);
  }
}

D3DXMATRIX WorldOf(int i) {
  D3DXMATRIX m;
  // x runs from −25 to 24 with i % 50, and y runs from −20 to 19 with i / 50, all at depth 60. For
  // example, i = 1234 gives (9, 4, 60).
  D3DXMatrixTranslation(&m, static_cast<float>(i % 50) - 25.0f, static_cast<float>(i / 50) - 20.0f, 60.0f);
  return m;
}

// One hidden window serves both GL benchmarks. window stays null when video cannot start, and each
// benchmark then skips.
struct Window {
  SDL_Window* window = nullptr;
  Window() {
    if (testsupport::StartVideo(nullptr))
      window = SDL_CreateWindow("bench", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  }
};

Window& TheWindow() {
  // The function-local static creates the window on first use only.
  static Window w;
  return w;
}

void BM_DeviceDraws2000Meshes(benchmark::State& state) {
  if (!TheWindow().window) {
    state.SkipWithError("no display");
    return;
  }
  HGLOptions options;
  options.window = TheWindow().window;
  options.pacing = false;
  IDirect3D9* d3d = HCreateGLDirect3D(options);
  D3DPRESENT_PARAMETERS pp;
  pp.BackBufferWidth = kSize;
  pp.BackBufferHeight = kSize;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  IDirect3DDevice9* device = nullptr;
  // On failure the IDirect3D9 object is released before skipping, since no device exists to clean
  // up.
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device))) {
    d3d->Release();
    state.SkipWithError("no device");
    return;
  }
  std::vector<Vertex48> vertices;
  std::vector<uint16_t> indices;
  BoxGeometry(&vertices, &indices);
  // Each mesh gets its own vertex and index buffer, so every draw rebinds both, just as the bare
  // loop does.
  std::vector<IDirect3DVertexBuffer9*> vbs(kMeshes);
  std::vector<IDirect3DIndexBuffer9*> ibs(kMeshes);
  for (int i = 0; i < kMeshes; ++i) {
    void* data = nullptr;
    // 24 vertices × 48 bytes makes 1,152 bytes. The index buffer below holds 36 × 2 = 72 bytes.
    device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * 48), D3DUSAGE_WRITEONLY, HFVF_VERTEX48,
                               D3DPOOL_MANAGED, &vbs[i], nullptr);
    vbs[i]->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size() * 48);
    vbs[i]->Unlock();
    device->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                              D3DPOOL_MANAGED, &ibs[i], nullptr);
    ibs[i]->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ibs[i]->Unlock();
  }
  D3DXMATRIX view, projection;
  D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // The field of view is 1.2 radians, the aspect is 1, and the depth range runs from 1 to 200,
  // which holds the grid at depth 60.
  D3DXMatrixPerspectiveFovLH(&projection, 1.2f, 1.0f, 1.0f, 200.0f);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  D3DLIGHT9 sun;
  sun.Type = D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {1, 1, 1, 1};
  // This is the reverse of the bare shader's (−0.3, 0.5, −1) toward the light, so both paths shade
  // the boxes alike.
  sun.Direction = {0.3f, -0.5f, 1};
  device->SetLight(0, &sun);
  device->LightEnable(0, TRUE);
  D3DMATERIAL9 material;
  material.Diffuse = {1, 1, 1, 1};
  // This ambient of 0.3 matches the 0.3 that the bare shader adds before the diffuse term.
  material.Ambient = {0.3f, 0.3f, 0.3f, 1};
  device->SetMaterial(&material);
  device->SetFVF(HFVF_VERTEX48);
  std::vector<D3DXMATRIX> worlds;
  // The world matrices are computed once, so the timed loop measures only the device's work.
  for (int i = 0; i < kMeshes; ++i) worlds.push_back(WorldOf(i));

  for (auto _ : state) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    for (int i = 0; i < kMeshes; ++i) {
      device->SetTransform(D3DTS_WORLD, &worlds[i]);
      device->SetStreamSource(0, vbs[i], 0, 48);
      device->SetIndices(ibs[i]);
      // Each call draws 24 vertices as 12 triangles.
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(vertices.size()), 0,
                                   static_cast<UINT>(indices.size() / 3));
    }
    device->EndScene();
    // glFinish waits until the GPU has finished, so the time covers execution and not just the
    // queued commands.
    glFinish();
  }
  state.counters["meshes"] = kMeshes;
  // This drops the last stream and index bindings before the buffers themselves are released.
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
  for (int i = 0; i < kMeshes; ++i) {
    vbs[i]->Release();
    ibs[i]->Release();
  }
  device->Release();
  d3d->Release();
}
BENCHMARK(BM_DeviceDraws2000Meshes)->Unit(benchmark::kMillisecond);

// The shader lights with a fixed direction and a 0.3 base term, the same as the device's sun and
// material, so both benchmarks produce comparable pictures.
const char* kBareVertex = R"(#version 330 core
layout(location = 0) in vec3 p;
layout(location = 1) in vec3 n;
uniform mat4 wvp;
uniform mat3 nm;
out vec4 c;
void main() {
  gl_Position = wvp * vec4(p, 1.0);
  float d = max(dot(normalize(nm * n), normalize(vec3(-0.3, 0.5, -1.0))), 0.0);
  c = vec4(vec3(0.3 + d), 1.0);
}
)";
const char* kBareFragment = R"(#version 330 core
in vec4 c;
out vec4 o;
void main() { o = c; }
)";

void BM_BareGLDraws2000Meshes(benchmark::State& state) {
  if (!TheWindow().window) {
    state.SkipWithError("no display");
    return;
  }
  testsupport::BareGLContext context(TheWindow().window);
  if (!context) {
    state.SkipWithError("no context");
    return;
  }
  std::vector<Vertex48> vertices;
  std::vector<uint16_t> indices;
  BoxGeometry(&vertices, &indices);
  const GLuint program = testsupport::UseBareProgram(kBareVertex, kBareFragment);
  GLint wvpLoc = glGetUniformLocation(program, "wvp"), nmLoc = glGetUniformLocation(program, "nm");
  // The bare loop draws into its own framebuffer with a 256 × 256 colour texture and a
  // depth-stencil buffer, not into the window.
  GLuint vao, fbo, color, depth;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  glViewport(0, 0, kSize, kSize);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  std::vector<GLuint> vbs(kMeshes), ibs(kMeshes);
  glGenBuffers(kMeshes, vbs.data());
  glGenBuffers(kMeshes, ibs.data());
  for (int i = 0; i < kMeshes; ++i) {
    glBindBuffer(GL_ARRAY_BUFFER, vbs[i]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * 48), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibs[i]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                 GL_STATIC_DRAW);
  }
  D3DXMATRIX view, projection, viewProjection;
  D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&projection, 1.2f, 1.0f, 1.0f, 200.0f);
  // View × projection is formed once; each mesh then needs only one world × viewProjection product
  // per draw.
  D3DXMatrixMultiply(&viewProjection, &view, &projection);
  std::vector<D3DXMATRIX> worlds;
  for (int i = 0; i < kMeshes; ++i) worlds.push_back(WorldOf(i));
  // The worlds are pure translations, so the identity serves as the normal matrix.
  const float normal[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  for (auto _ : state) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < kMeshes; ++i) {
      D3DXMATRIX wvp;
      D3DXMatrixMultiply(&wvp, &worlds[i], &viewProjection);
      // The D3DX matrix is row-major for row vectors. Passing it untransposed makes GL read its
      // transpose, which is the column-vector form the shader's wvp * vec4 needs.
      glUniformMatrix4fv(wvpLoc, 1, GL_FALSE, &wvp._11);
      glUniformMatrix3fv(nmLoc, 1, GL_FALSE, normal);
      glBindBuffer(GL_ARRAY_BUFFER, vbs[i]);
      // Attributes are set up again for every mesh: positions at offset 0, normals at offset 12,
      // with a stride of 48. This matches the per-draw rebinding on the device side.
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 48, nullptr);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<const void*>(12));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibs[i]);
      // 36 indices draw the box's 12 triangles.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
    }
    // As on the device side, glFinish makes the timing include the GPU's work.
    glFinish();
  }
  state.counters["meshes"] = kMeshes;
  glDeleteBuffers(kMeshes, vbs.data());
  glDeleteBuffers(kMeshes, ibs.data());
  glDeleteProgram(program);
  glDeleteVertexArrays(1, &vao);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &color);
  glDeleteRenderbuffers(1, &depth);
}
BENCHMARK(BM_BareGLDraws2000Meshes)->Unit(benchmark::kMillisecond);

}  // namespace
