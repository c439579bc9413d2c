// The game idling on the loading picture: one frame every 1/60 s at
// 1024 × 768, as the game shows it until its screens exist, against a lean
// OpenGL program that draws the same picture through an offscreen target and
// copies it to the window at the same pace. The figure is the counter
// "cores": the process's CPU time (every thread, the driver's included) over
// the wall time. Needs a display (Xvfb will do).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "platform/gl/HGLDevice.h"
#include "support/BareGL.h"
#include "support/GLGraphicsSession.h"
#include "support/TestUtil.h"
#include "tools/HLoadingPicture.h"

namespace {

constexpr int kW = 1024;
constexpr int kH = 768;
constexpr int kFrames = 120;  // two seconds a run

using Clock = std::chrono::steady_clock;

double ProcessSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall and CPU time over the benchmark's frames, reported as cores used.
struct CoreMeter {
  Clock::time_point wallStart = Clock::now();
  double cpuStart = ProcessSeconds();
  void Report(benchmark::State& state) const {
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const double cpu = ProcessSeconds() - cpuStart;
    state.counters["cores"] = benchmark::Counter(wall > 0.0 ? cpu / wall : 0.0);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0 / static_cast<double>(state.iterations()));
  }
};

// A working folder holding the shipped loading picture.
SDL_Window* MakeWindow() {
  if (!testsupport::StartVideo(nullptr)) return nullptr;
  return SDL_CreateWindow("idle bench", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

void BM_IdleLoadingScreen(benchmark::State& state) {
  testsupport::GLGraphicsSession session;
  std::string error;
  if (!session.Open("idle bench", kW, kH, &error, true)) {
    state.SkipWithError(("no display: " + error).c_str());
    return;
  }
  const std::vector<uint8_t> picture = MakeLoadingPicture();
  testutil::WriteFile("Halvo/textures/level.tga", std::string(picture.begin(), picture.end()));
  CHGraphics* graphics = session.StartRenderer();
  if (!graphics) {
    state.SkipWithError("no device");
    return;
  }
  for (int i = 0; i < 5; ++i) graphics->DrawLoadingScreen();  // settles the pace
  CoreMeter meter;
  for (auto _ : state) graphics->DrawLoadingScreen();
  meter.Report(state);
}
BENCHMARK(BM_IdleLoadingScreen)->Unit(benchmark::kMillisecond)->Iterations(kFrames)->UseRealTime();

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 p;
out vec2 uv;
void main() {
  uv = vec2(p.x * 0.5 + 0.5, 0.375 - p.y * 0.375);  // the top three quarters, top row first
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
const char* kFragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D picture;
out vec4 o;
void main() { o = texture(picture, uv); }
)";

// The reference: the picture as one texture, drawn over an offscreen colour
// target with a depth buffer, copied to the window with its rows flipped,
// swapped, and held to 1/60 s.
void BM_IdleBareGL(benchmark::State& state) {
  SDL_Window* window = MakeWindow();
  if (!window) {
    state.SkipWithError("no display");
    return;
  }
  auto context = std::make_unique<testsupport::BareGLContext>(window);
  if (!*context) {
    context.reset();
    SDL_DestroyWindow(window);
    state.SkipWithError("no context");
    return;
  }
  SDL_GL_SetSwapInterval(1);
  // The TGA's pixels (24-bit, top row first after the 18-byte header).
  const std::vector<uint8_t> tga = MakeLoadingPicture();
  const int size = tga[12] | (tga[13] << 8);
  const GLuint program = testsupport::UseBareProgram(kVertex, kFragment);
  GLuint vao, vbo, texture, fbo, color, depth;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGR, GL_UNSIGNED_BYTE, tga.data() + 18);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kW, kH);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  glBindTexture(GL_TEXTURE_2D, texture);
  glViewport(0, 0, kW, kH);

  auto frame = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, kW, kH, 0, kH, kW, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
  };
  const auto period = std::chrono::microseconds(16667);
  Clock::time_point last = Clock::now();
  auto paced = [&] {
    frame();
    const auto target = last + period;
    if (Clock::now() < target) std::this_thread::sleep_until(target);
    last = std::max(target, Clock::now() - period);
  };
  for (int i = 0; i < 5; ++i) paced();
  CoreMeter meter;
  for (auto _ : state) paced();
  meter.Report(state);

  glDeleteBuffers(1, &vbo);
  glDeleteTextures(1, &texture);
  glDeleteTextures(1, &color);
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &fbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  context.reset();
  SDL_DestroyWindow(window);
}
BENCHMARK(BM_IdleBareGL)->Unit(benchmark::kMillisecond)->Iterations(kFrames)->UseRealTime();

}  // namespace
