// Plain OpenGL 3.3 core for the reference benchmarks that measure the device
// against the bare GPU work it wraps: a context made current on a window for
// as long as it lives, and a shader program built from two sources.
#pragma once
#include <SDL.h>
#include <epoxy/gl.h>

namespace testsupport {

class BareGLContext {
 public:
  explicit BareGLContext(SDL_Window* window) : m_Window(window) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_Context = SDL_GL_CreateContext(window);
    if (m_Context) SDL_GL_MakeCurrent(window, m_Context);
  }
  BareGLContext(const BareGLContext&) = delete;
  BareGLContext& operator=(const BareGLContext&) = delete;
  ~BareGLContext() {
    if (!m_Context) return;
    SDL_GL_MakeCurrent(m_Window, nullptr);
    SDL_GL_DeleteContext(m_Context);
  }
  explicit operator bool() const { return m_Context != nullptr; }

 private:
  SDL_Window* m_Window;
  SDL_GLContext m_Context = nullptr;
};

// A program linked from a vertex and a fragment shader and put in use; its
// shaders go with it when it is deleted.
inline GLuint UseBareProgram(const char* vertex, const char* fragment) {
  auto compile = [](GLenum type, const char* text) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
  };
  const GLuint program = glCreateProgram();
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glUseProgram(program);
  return program;
}

}  // namespace testsupport
