// The heaviest level of the game, run through the real game application
// (CHGame with the parts of RegisterGameParts) on the built data set:
//  - BM_HeaviestWaveFrameNull: the CPU cost of one frame of the busiest wave
//    of the heaviest mission on the null device: every ship of the wave in
//    flight with its batteries firing, the player's guns firing, explosions
//    and effects, the sky and the display. Counters: the median and the 90th
//    percentile of the frame's CPU time (ms) and the ships still flying.
//  - BM_HeaviestLevelBuild: the frame that builds that level (its mission,
//    ship, guns, sky and effect managers), on the null device.
//  - BM_LevelPeakMemory: the peak resident set over the level build and ten
//    seconds of frames of the busiest wave, above the resident set before.
//  - BM_HeaviestWaveFrameGL: the same frame on the OpenGL device at
//    1024 x 768, bloom on, unpaced (needs a display; Xvfb will do).
//  - BM_DataBuild: the data builder on the default data set into a
//    temporary folder.
// The heaviest level is the mission whose busiest wave has the most ships.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HGlobals.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/mission/HArcadeMission.h"
#include "game/shell/HFactories.h"
#include "game/shell/HGame.h"
#include "game/shell/HGameInterface.h"
#include "game/shell/HGameState.h"
#include "game/ship/HWeaponState.h"
#include "platform/HClock.h"
#include "platform/HInputDevice.h"
#include "platform/HWindowSystem.h"
#include "platform/gl/HGLDevice.h"
#include "platform/null/HNullDevice.h"
#include "platform/sdl/HSdlWindowSystem.h"
#include "tools/HDataBuilder.h"
#include "tools/HMissionData.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 600;  // ten seconds of game time a run

// Every effect the options can turn on, the bloom among them, and a ship
// that cannot die, so the wave goes on for as long as the benchmark runs.
const char* const kSettings =
    "ScreenWidth 1024\nScreenHeight 768\nSoundVolume 0.8\nMusicVolume 0.5\nBloom 1\nTails 1\nGibs 1\n"
    "Rocket 1\nLens 1\nSmoke 1\nSparks 1\nRadial 1\nGodMode 1\n";

// A private working folder holding links to the built data set and the
// benchmark's settings file.
struct RunFolder {
  RunFolder() {
    m_Previous = fs::current_path();
    m_Path = fs::temp_directory_path() / ("halvo-level-bench-" + std::to_string(::getpid()));
    fs::remove_all(m_Path);
    fs::create_directories(m_Path / "Halvo");
    const fs::path run = fs::path(HALVO_BUILD_DIR) / "run" / "Halvo";
    std::error_code ec;
    fs::create_symlink(run / "halvo.dat", m_Path / "Halvo" / "halvo.dat", ec);
    fs::create_directory_symlink(run / "Music", m_Path / "Halvo" / "Music", ec);
    fs::create_directory_symlink(run / "Sounds", m_Path / "Halvo" / "Sounds", ec);
    std::ofstream(m_Path / "Halvo.cfg") << kSettings;
    fs::current_path(m_Path);
  }
  ~RunFolder() {
    std::error_code ec;
    fs::current_path(m_Previous, ec);
    fs::remove_all(m_Path, ec);
  }
  fs::path m_Path, m_Previous;
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of the calling thread, in milliseconds: the null device runs on
// it alone, and it is steadier than wall time on a shared machine.
double ThreadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The peak resident set of the process (kB), and its reset to the present
// resident set, so that a measurement sees no earlier peak.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The level whose busiest wave has the most ships (the first of equals),
// read from the missions of the data set; with the game's globals in place.
int HeaviestLevel() {
  int best = 0, most = -1;
  for (int level = 0; level < HMISSION_COUNT; ++level) {
    CHArcadeMission mission(level);
    if (FAILED(mission.Load())) continue;
    for (const CHMissionWave& wave : mission.m_Waves)
      if (wave.m_LiveCount > most) {
        most = wave.m_LiveCount;
        best = level;
      }
  }
  return best;
}

// The game started on the chosen backends, past its intro, in the menus.
class LevelGame {
 public:
  explicit LevelGame(bool gl) : m_GL(gl) {
    if (gl) {
      m_Sdl = std::make_unique<CHSdlWindowSystem>();
      SetWindowSystem(m_Sdl.get());
      HGLOptions options;
      options.pacing = false;
      HInstallGLGraphics(options);
    } else {
      SetWindowSystem(&m_NullWindows);
      InstallNullGraphicsBackend();
    }
    SetClock(&m_Clock);
    SetInputBackend(&m_Input);
    ResetSettings();
    CreateEngineGlobals();
    CHArchive::Reset();
    CHArchive::Init();
    g_StringTable.clear();
    CHLoader().LoadStringTable();
    RegisterGameParts();
    g_AppActive = 1;
    g_GameSpeed = 1.0f;
    m_Game = std::make_unique<CHGame>();
    m_Ok = SUCCEEDED(m_Game->Init(nullptr, "level bench"));
    // The null device only counts its calls: the benchmark measures the game.
    if (auto* device = m_Ok && !gl ? dynamic_cast<CHNullDevice*>(g_Graphics->m_pDevice) : nullptr)
      device->m_Recording = false;
    for (int i = 0; m_Ok && i < 3000 && m_Game->Interface()->IntroStateValue() != CHGameInterface::kIntroDone; ++i) {
      g_CommandManager->Post("keyboard", "fire", "1", 0);
      Frame();
    }
    for (int i = 0; m_Ok && i < 60; ++i) Frame();
  }
  ~LevelGame() {
    if (m_Game) m_Game->Close();
    m_Game.reset();
    DestroyEngineGlobals();
    SetGraphicsBackend(nullptr);
    CHArchive::Reset();
    SetInputBackend(nullptr);
    SetClock(nullptr);
    SetWindowSystem(nullptr);
    ResetSettings();
  }
  bool Ok() const { return m_Ok; }

  void Frame(double dt = 1.0 / 60.0) {
    m_Clock.Advance(dt);
    if (FAILED(m_Game->Frame())) m_Ok = false;
  }

  // Asks for the level with a fully equipped ship; true once it is built.
  // *buildMs is the time of the frame that built it.
  bool BuildLevel(int level, double* buildMs, double* buildCpuMs = nullptr) {
    g_LevelIndex = level;
    g_Difficulty = 4;
    for (int word : {HWS_LASER_COUNT, HWS_BEAM_COUNT, HWS_PLASMA_COUNT, HWS_LIGHTNING_COUNT, HWS_ROCKET_COUNT,
                     HWS_ROCKET2_COUNT})
      g_WeaponState[word] = 4;
    g_WeaponState[HWS_ROCKET_AMMO] = g_WeaponState[HWS_ROCKET2_AMMO] = 99;
    g_WeaponState[HWS_SHIELD_KIND] = 2;
    g_WeaponState[HWS_SHIELD_LEVEL0 + 2] = 5;
    g_CommandManager->Post("change_interface", "loading", "0,0", 0);
    for (int i = 0; m_Ok && i < 2000 && !m_Game->LevelLoaded(); ++i) {
      const auto start = Clock::now();
      const double cpuStart = ThreadMs();
      Frame();
      if (m_Game->LevelLoaded() && buildMs) *buildMs = Milliseconds(Clock::now() - start);
      if (m_Game->LevelLoaded() && buildCpuMs) *buildCpuMs = ThreadMs() - cpuStart;
    }
    return m_Ok && m_Game->LevelLoaded();
  }

  // Starts play and brings the mission straight into its busiest wave, on
  // until every ship of that wave is out; the player's trigger held down.
  bool EnterBusiestWave() {
    g_CommandManager->Post("change_game_mode", "start_game", "", 0);
    for (int i = 0; m_Ok && i < 2000 && !m_Game->Interface()->Playing(); ++i) Frame();
    m_Mission = dynamic_cast<CHArcadeMission*>(m_Game->Mission());
    if (!m_Ok || !m_Mission || m_Mission->m_Waves.empty()) return false;
    size_t busiest = 0;
    for (size_t i = 0; i < m_Mission->m_Waves.size(); ++i)
      if (m_Mission->m_Waves[i].m_LiveCount > m_Mission->m_Waves[busiest].m_LiveCount) busiest = i;
    m_Mission->m_StartDelay = CHArcadeMission::kStartDelay;
    m_Mission->m_ReadyPosted = true;
    m_Mission->m_WaveIndex = static_cast<int32_t>(busiest);
    m_Wave = &m_Mission->m_Waves[busiest];
    for (int i = 0; m_Ok && i < 3000 && !AllOut(); ++i) PlayFrame(1.0 / 20.0);
    // Into the heart of the fight: the wave's ships close in and fire.
    for (int i = 0; m_Ok && i < 120; ++i) PlayFrame();
    return m_Ok;
  }

  // One frame of the fight: the wave does not time out, the trigger stays
  // down and the guns cycle through the groups, a group a second.
  void PlayFrame(double dt = 1.0 / 60.0) {
    static const char* const kGroups[] = {"lasers", "beamlasers", "plasma", "lightning", "rockets", "rockets2"};
    m_Mission->m_WaveTimer = 0.0f;
    g_CommandManager->Post("keyboard", "fire", "1", 0);
    if (m_PlayFrames % 60 == 0) g_CommandManager->Post("keyboard", kGroups[(m_PlayFrames / 60) % 6], "1", 0);
    ++m_PlayFrames;
    Frame(dt);
  }

  // The wave's ships still flying.
  int Flying() const {
    int count = 0;
    for (const CHEnemy* e : g_Enemies)
      if (e->IsVisible() && !e->m_Done) ++count;
    return count;
  }

  int WaveShips() const { return m_Wave ? m_Wave->m_LiveCount : 0; }

 private:
  bool AllOut() const {
    for (auto* groups : {&m_Wave->m_FighterGroups, &m_Wave->m_DestroyerGroups})
      for (const CHEnemyGroup& g : *groups)
        for (const auto& e : g.m_Enemies)
          if (!e->IsVisible()) return false;
    return true;
  }

  bool m_GL;
  std::unique_ptr<CHSdlWindowSystem> m_Sdl;
  CHNullWindowSystem m_NullWindows;
  CHManualClock m_Clock;
  CHNullInputBackend m_Input;
  std::unique_ptr<CHGame> m_Game;
  CHArcadeMission* m_Mission = nullptr;
  CHMissionWave* m_Wave = nullptr;
  int m_PlayFrames = 0;
  bool m_Ok = false;
};

// The heaviest level, found once per process on the null backends.
int TheHeaviestLevel() {
  static const int level = [] {
    RunFolder folder;
    LevelGame game(false);
    return game.Ok() ? HeaviestLevel() : HMISSION_COUNT - 1;
  }();
  return level;
}

// What one frame asks of OpenGL: draw calls, vertices (or indices) drawn,
// fragments that reached a target, clears, blits and target switches. The
// drawing calls are counted through the loader's entry points; the fragments
// through an occlusion query around the frame.
struct GLFrameLoad {
  double draws = 0, vertices = 0, fragments = 0, clears = 0, blits = 0, binds = 0;
};
GLFrameLoad* g_Counting = nullptr;
decltype(epoxy_glDrawArrays) g_RealDrawArrays;
decltype(epoxy_glDrawElementsBaseVertex) g_RealDrawElementsBaseVertex;
decltype(epoxy_glDrawRangeElementsBaseVertex) g_RealDrawRangeElementsBaseVertex;
decltype(epoxy_glClear) g_RealClear;
decltype(epoxy_glBlitFramebuffer) g_RealBlitFramebuffer;
decltype(epoxy_glBindFramebuffer) g_RealBindFramebuffer;

void CountDrawArrays(GLenum mode, GLint first, GLsizei count) {
  g_Counting->draws += 1;
  g_Counting->vertices += count;
  g_RealDrawArrays(mode, first, count);
}
void CountDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint base) {
  g_Counting->draws += 1;
  g_Counting->vertices += count;
  g_RealDrawElementsBaseVertex(mode, count, type, indices, base);
}
void CountDrawRangeElementsBaseVertex(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                      const void* indices, GLint base) {
  g_Counting->draws += 1;
  g_Counting->vertices += count;
  g_RealDrawRangeElementsBaseVertex(mode, start, end, count, type, indices, base);
}
void CountClear(GLbitfield mask) {
  g_Counting->clears += 1;
  g_RealClear(mask);
}
void CountBlitFramebuffer(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield mask,
                          GLenum filter) {
  g_Counting->blits += 1;
  g_RealBlitFramebuffer(a, b, c, d, e, f, g, h, mask, filter);
}
void CountBindFramebuffer(GLenum target, GLuint framebuffer) {
  g_Counting->binds += 1;
  g_RealBindFramebuffer(target, framebuffer);
}

// Counts the calls of `frames` runs of `frame` (the entry points are resolved
// by then: the game has drawn before) and gives the mean of a frame.
template <class Frame>
GLFrameLoad MeasureGLLoad(int frames, Frame frame) {
  GLFrameLoad total;
  g_Counting = &total;
  g_RealDrawArrays = epoxy_glDrawArrays;
  g_RealDrawElementsBaseVertex = epoxy_glDrawElementsBaseVertex;
  g_RealDrawRangeElementsBaseVertex = epoxy_glDrawRangeElementsBaseVertex;
  g_RealClear = epoxy_glClear;
  g_RealBlitFramebuffer = epoxy_glBlitFramebuffer;
  g_RealBindFramebuffer = epoxy_glBindFramebuffer;
  epoxy_glDrawArrays = CountDrawArrays;
  epoxy_glDrawElementsBaseVertex = CountDrawElementsBaseVertex;
  epoxy_glDrawRangeElementsBaseVertex = CountDrawRangeElementsBaseVertex;
  epoxy_glClear = CountClear;
  epoxy_glBlitFramebuffer = CountBlitFramebuffer;
  epoxy_glBindFramebuffer = CountBindFramebuffer;
  GLuint query = 0;
  glGenQueries(1, &query);
  for (int i = 0; i < frames; ++i) {
    glBeginQuery(GL_SAMPLES_PASSED, query);
    frame();
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 samples = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
    total.fragments += static_cast<double>(samples);
  }
  glDeleteQueries(1, &query);
  epoxy_glDrawArrays = g_RealDrawArrays;
  epoxy_glDrawElementsBaseVertex = g_RealDrawElementsBaseVertex;
  epoxy_glDrawRangeElementsBaseVertex = g_RealDrawRangeElementsBaseVertex;
  epoxy_glClear = g_RealClear;
  epoxy_glBlitFramebuffer = g_RealBlitFramebuffer;
  epoxy_glBindFramebuffer = g_RealBindFramebuffer;
  g_Counting = nullptr;
  for (double* v : {&total.draws, &total.vertices, &total.fragments, &total.clears, &total.blits, &total.binds})
    *v /= frames;
  return total;
}

const char* kBareVertex = R"(#version 330 core
layout(location = 0) in vec3 p;
layout(location = 1) in vec2 t;
layout(location = 2) in vec4 c;
uniform mat4 m;
out vec2 uv;
out vec4 colour;
void main() {
  uv = t;
  colour = c;
  gl_Position = m * vec4(p, 1.0);
}
)";
const char* kBareFragment = R"(#version 330 core
in vec2 uv;
in vec4 colour;
uniform sampler2D picture;
out vec4 o;
void main() { o = texture(picture, uv) * colour; }
)";

GLuint CompileBare(GLenum type, const char* text) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

// The reference: a lean OpenGL program that asks the same of the driver as
// the measured frame: as many draw calls, each of its share of the vertices
// as textured, tinted, blended triangles whose areas add up to the frame's
// fragments, a matrix upload per draw, into an offscreen colour and depth
// target, the same number of clears and target switches, the blits, then the
// copy to the window and the swap. Wall time per frame, median.
double BareFrameMedianMs(const GLFrameLoad& load, int frames) {
  constexpr int kW = 1024, kH = 768;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("bare", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return 0.0;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    SDL_DestroyWindow(window);
    return 0.0;
  }
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(0);

  const int draws = std::max(1, static_cast<int>(std::lround(load.draws)));
  const int triangles = std::max(1, static_cast<int>(std::lround(load.vertices / draws / 3.0)));
  // Each triangle is half of a square of twice its share of the fragments.
  const double area = load.fragments / draws / triangles;
  const float side = static_cast<float>(std::min(2.0, std::sqrt(2.0 * area / (kW * kH)) * 2.0));
  struct V {
    float x, y, z, u, v;
    uint8_t c[4];
  };
  std::vector<V> vertices;
  for (int t = 0; t < triangles; ++t) {
    // Spread over the screen, as a scene's objects are.
    const float room = std::max(0.0f, 2.0f - side);
    const float x0 = -1.0f + room * std::fmod(static_cast<float>(t) * 0.6180340f, 1.0f);
    const float y0 = -1.0f + room * std::fmod(static_cast<float>(t) * 0.7548777f, 1.0f);
    const float x1 = x0 + side, y1 = y0 + side;
    if (t % 2 == 0) {
      vertices.push_back({x0, y0, 0.5f, 0, 0, {255, 200, 160, 160}});
      vertices.push_back({x1, y0, 0.5f, 1, 0, {255, 200, 160, 160}});
      vertices.push_back({x0, y1, 0.5f, 0, 1, {255, 200, 160, 160}});
    } else {
      vertices.push_back({x1, y0, 0.5f, 1, 0, {160, 200, 255, 160}});
      vertices.push_back({x1, y1, 0.5f, 1, 1, {160, 200, 255, 160}});
      vertices.push_back({x0, y1, 0.5f, 0, 1, {160, 200, 255, 160}});
    }
  }
  GLuint program = glCreateProgram();
  GLuint vs = CompileBare(GL_VERTEX_SHADER, kBareVertex), fs = CompileBare(GL_FRAGMENT_SHADER, kBareFragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glUseProgram(program);
  const GLint matrix = glGetUniformLocation(program, "m");
  GLuint vao, vbo, texture, fbo[2], color[2], depth;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(20));
  std::vector<uint32_t> pixels(256 * 256);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenFramebuffers(2, fbo);
  glGenTextures(2, color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kW, kH);
  for (int i = 0; i < 2; ++i) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo[i]);
    glBindTexture(GL_TEXTURE_2D, color[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color[i], 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  glViewport(0, 0, kW, kH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);

  const int clears = static_cast<int>(std::lround(load.clears));
  const int binds = std::max(1, static_cast<int>(std::lround(load.binds)));
  const int blits = std::max(1, static_cast<int>(std::lround(load.blits)));
  const int drawsPerBind = std::max(1, draws / binds);
  auto frame = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
    for (int c = 0; c < clears; ++c) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    int bound = 0;
    for (int d = 0; d < draws; ++d) {
      if (d % drawsPerBind == 0 && bound < binds) glBindFramebuffer(GL_FRAMEBUFFER, fbo[bound++ % 2]);
      float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      m[12] = std::fmod(static_cast<float>(d) * 0.5698403f, 1.0f) * 0.5f - 0.25f;
      m[13] = std::fmod(static_cast<float>(d) * 0.3247180f, 1.0f) * 0.5f - 0.25f;
      glUniformMatrix4fv(matrix, 1, GL_FALSE, m);
      glDrawArrays(GL_TRIANGLES, 0, triangles * 3);
    }
    for (int b = 0; b + 1 < blits; ++b) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[b % 2]);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo[(b + 1) % 2]);
      glBlitFramebuffer(0, 0, kW, kH, 0, 0, kW, kH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, kW, kH, 0, kH, kW, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
  };
  for (int i = 0; i < 5; ++i) frame();
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    const auto start = Clock::now();
    frame();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());

  glDeleteBuffers(1, &vbo);
  glDeleteTextures(1, &texture);
  glDeleteTextures(2, color);
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(2, fbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  return times[times.size() / 2];
}

// Frames of the busiest wave, each timed; the median and the 90th percentile
// become counters. On OpenGL the same frames' load is measured and drawn
// again by the lean program (counters bare_median_ms and ratio).
void RunWaveFrames(benchmark::State& state, bool gl, GLFrameLoad* glLoad = nullptr) {
  const int level = TheHeaviestLevel();
  RunFolder folder;
  LevelGame game(gl);
  if (!game.Ok() || !game.BuildLevel(level, nullptr) || !game.EnterBusiestWave()) {
    state.SkipWithError("the level did not start");
    return;
  }
  if (gl && !g_Graphics->m_PostEffects.BloomReady()) {
    state.SkipWithError("no bloom");
    return;
  }
  std::vector<double> times;
  double flying = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpuStart = ThreadMs();
    game.PlayFrame();
    // On the null device the figure is the frame's CPU time; on OpenGL the
    // wall time (the driver draws on threads of its own).
    const double ms = gl ? Milliseconds(Clock::now() - start) : ThreadMs() - cpuStart;
    state.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
    flying += game.Flying();
  }
  GLFrameLoad load;
  if (gl && glLoad) load = MeasureGLLoad(30, [&game] { game.PlayFrame(); });
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  state.counters["median_ms"] = median;
  state.counters["p90_ms"] = times[times.size() * 9 / 10];
  state.counters["level"] = level + 1;
  state.counters["wave_ships"] = game.WaveShips();
  state.counters["mean_flying"] = flying / static_cast<double>(times.size());
  if (gl) {
    state.counters["draws"] = load.draws;
    state.counters["fragments"] = load.fragments;
    state.counters["vertices"] = load.vertices;
    *glLoad = load;
  }
}

void BM_HeaviestWaveFrameNull(benchmark::State& state) { RunWaveFrames(state, false); }
BENCHMARK(BM_HeaviestWaveFrameNull)->Unit(benchmark::kMillisecond)->Iterations(kFrames)->UseManualTime();

void BM_HeaviestWaveFrameGL(benchmark::State& state) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no display");
    return;
  }
  GLFrameLoad load;
  RunWaveFrames(state, true, &load);
  if (load.draws <= 0.0) return;
  // The lean program's turn, on a window of its own once the game's is gone.
  const double bare = BareFrameMedianMs(load, 300);
  state.counters["bare_median_ms"] = bare;
  if (bare > 0.0) state.counters["ratio"] = state.counters["median_ms"] / bare;
}
BENCHMARK(BM_HeaviestWaveFrameGL)->Unit(benchmark::kMillisecond)->Iterations(300)->UseManualTime();

void BM_HeaviestLevelBuild(benchmark::State& state) {
  const int level = TheHeaviestLevel();
  double cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    double ms = 0.0, cpuMs = 0.0;
    {
      RunFolder folder;
      LevelGame game(false);
      if (!game.Ok() || !game.BuildLevel(level, &ms, &cpuMs)) {
        state.SkipWithError("the level was not built");
        return;
      }
    }
    state.SetIterationTime(ms / 1000.0);
    cpu += cpuMs;
    state.ResumeTiming();
  }
  state.counters["level"] = level + 1;
  // The thread's CPU time of the build, steadier than the wall time on a busy machine.
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeaviestLevelBuild)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The peak is reset when the game is in its menus, just before the build.
void BM_LevelPeakMemory(benchmark::State& state) {
  const int level = TheHeaviestLevel();
  long before = 0, after = 0;
  for (auto _ : state) {
    RunFolder folder;
    LevelGame game(false);
    ResetPeakResident();
    before = ResidentKb();
    if (!game.Ok() || !game.BuildLevel(level, nullptr) || !game.EnterBusiestWave()) {
      state.SkipWithError("the level did not start");
      return;
    }
    for (int i = 0; i < kFrames; ++i) game.PlayFrame();
    after = PeakResidentKb();
  }
  state.counters["peak_growth_mb"] = static_cast<double>(after - before) / 1024.0;
  state.counters["peak_rss_mb"] = static_cast<double>(after) / 1024.0;
}
BENCHMARK(BM_LevelPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DataBuild(benchmark::State& state) {
  const fs::path out = fs::temp_directory_path() / ("halvo-data-bench-" + std::to_string(::getpid()));
  const std::string data = std::string(HALVO_SOURCE_DIR) + "/data";
  int status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    const std::string outText = out.string();
    std::vector<std::string> args = {"halvo_build", "--data", data, "--out", outText};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    state.ResumeTiming();
    status = RunDataBuilder(static_cast<int>(argv.size()), argv.data());
  }
  std::error_code ec;
  fs::remove_all(out, ec);
  if (status != 0) state.SkipWithError("the data build failed");
}
BENCHMARK(BM_DataBuild)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
