/*
 * Holds the GL function pointers and fills them from the current context, tracks whether they may
 * be used, and builds shader programs through them. load() has to succeed before buildProgram() is
 * called.
 */
#include "engine/platform/Gl.h"

#include <SDL.h>

namespace engine::gl {

#define BR_GL_DEFINE(type, name) type name = nullptr;
BR_GL_FUNCTIONS(BR_GL_DEFINE)
#undef BR_GL_DEFINE

namespace {
bool loaded_ = false;
unsigned generation_ = 0;

// Returns 0 with the stage and the driver's log in error; the failed shader is deleted here.
GLuint compile(GLenum kind, const char* source, std::string& error) {
  GLuint s = CreateShader(kind);
  ShaderSource(s, 1, &source, nullptr);
  CompileShader(s);
  GLint ok = 0;
  GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    GetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log;
    DeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

bool load(std::string& missing) {
  // Cleared first, so a load that stops halfway leaves loaded() false even though some pointers
  // are set.
  loaded_ = false;
#define BR_GL_LOAD(type, name)                                                 \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));            \
  if (!name) {                                                                 \
    missing = "gl" #name;                                                      \
    return false;                                                              \
  }
  BR_GL_FUNCTIONS(BR_GL_LOAD)
#undef BR_GL_LOAD
  loaded_ = true;
  // Only a successful load counts, so the first context is 1 and 0 means none yet.
  ++generation_;
  return true;
}

bool loaded() { return loaded_; }
void contextLost() { loaded_ = false; }
unsigned contextGeneration() { return generation_; }

GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    DeleteShader(vs);
    return 0;
  }
  GLuint p = CreateProgram();
  AttachShader(p, vs);
  AttachShader(p, fs);
  LinkProgram(p);
  // Attached shaders are only marked for deletion and are freed along with the program.
  DeleteShader(vs);
  DeleteShader(fs);
  GLint ok = 0;
  GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    GetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("link: ") + log;
    DeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace engine::gl
